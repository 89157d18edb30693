// The page's side of the game (included before the compiled program): the canvas, the
// keys, the waits, the AudioContext and the buttons. The program calls in through
// Module.page; nothing here knows the game.
'use strict';

var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  // The eight pictures sit beside index.html; a missing one is the game's own error.
  const pictures = ['QUIMBLE.SC1', 'quimble.SC2', 'win1.bsv', 'win2.bsv', 'win3.bsv',
                    'win4.bsv', 'win5.bsv', 'win6.bsv'];
  const sampleRate = 48000;
  const $ = (id) => document.getElementById(id);

  const page = {
    width: 0, height: 0,
    frame: null,         // the page at its own size, from the program
    waiter: null,        // resolves the program's wait
    woken: false,        // a wake came while the program was not waiting
    replay: null,        // resolves the wait for "Play again"
    context: null,       // the AudioContext, made on the first key
    gain: null,
    muted: false,
    firstFrameAt: null,  // performance.now() of the first frame shown
    keyAt: null,         // performance.now() of the last key not yet shown
    lastKeyAt: null,     // performance.now() of the last key
    lastFrameAt: null,   // performance.now() of the last frame
    keyToScreen: [],     // ms from a key to the frame that follows it
    frames: 0,
    audio: {buffers: 0, samples: 0, peak: 0, lastEnd: 0},

    setup(width, height) {
      page.width = width;
      page.height = height;
      const canvas = $('screen');
      page.frame = document.createElement('canvas');
      page.frame.width = width;
      page.frame.height = height;
      page.layout();
      canvas.hidden = false;
      $('again').hidden = true;
      page.note('');
    },

    // The largest 4:3 area of the window, the page blown up by whole device pixels in
    // each direction and the browser's smoothing taking only the last, smaller step:
    // sharp at any size.
    layout() {
      if (!page.width) return;
      const canvas = $('screen');
      const box = $('stage').getBoundingClientRect();
      const cssWidth = Math.max(1, Math.min(box.width, box.height * 4 / 3));
      const cssHeight = cssWidth * 3 / 4;
      const ratio = window.devicePixelRatio || 1;
      const sx = Math.max(1, Math.floor(cssWidth * ratio / page.width));
      const sy = Math.max(1, Math.floor(cssHeight * ratio / page.height));
      canvas.style.width = cssWidth + 'px';
      canvas.style.height = cssHeight + 'px';
      if (canvas.width !== page.width * sx || canvas.height !== page.height * sy) {
        canvas.width = page.width * sx;
        canvas.height = page.height * sy;
      }
      page.draw();
    },

    // Pixel rows first .. first + rows - 1 of the page, blown up onto the canvas.
    draw(first = 0, rows = page.height) {
      const canvas = $('screen');
      const ctx = canvas.getContext('2d', {alpha: false});
      const sx = canvas.width / page.width, sy = canvas.height / page.height;
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(page.frame, 0, first, page.width, rows, 0, first * sy, page.width * sx, rows * sy);
    },

    // Pixel rows first .. first + rows - 1 of the page, R G B A each pixel.
    present(rgba, width, first, rows) {
      page.frame.getContext('2d').putImageData(new ImageData(rgba, width, rows), 0, first);
      page.draw(first, rows);
      const now = performance.now();
      if (page.firstFrameAt === null) page.firstFrameAt = now;
      if (page.keyAt !== null) {
        page.keyToScreen.push(now - page.keyAt);
        page.keyAt = null;
      }
      page.frames++;
      page.lastFrameAt = now;
    },

    // Until `ms` have passed or wake() is called. Short waits go by message, which the
    // browser does not stretch to 4 ms as it does nested timers.
    wait(ms) {
      if (page.woken) {
        page.woken = false;
        return Promise.resolve();
      }
      return new Promise((resolve) => {
        let timer = null;
        const done = () => {
          if (timer !== null) clearTimeout(timer);
          page.waiter = null;
          resolve();
        };
        page.waiter = done;
        if (ms < 4) {
          const channel = new MessageChannel();
          channel.port1.onmessage = done;
          channel.port2.postMessage(0);
        } else if (ms !== Infinity) {
          timer = setTimeout(done, Math.ceil(ms));
        }
      });
    },

    wake() {
      if (page.waiter) page.waiter();
      else page.woken = true;
    },

    finished() {
      $('again').hidden = false;
    },

    waitForReplay() {
      return new Promise((resolve) => { page.replay = resolve; });
    },

    note(text) {
      $('note').textContent = text;
    },

    // Sound: 0 no context (no key yet, or muted), 1 running, 2 otherwise.
    audioState() {
      if (!page.context || page.muted) return 0;
      return page.context.state === 'running' ? 1 : 2;
    },
    audioSample() {
      return page.context ? page.context.currentTime * sampleRate : 0;
    },
    audioPlay(samples, atSample) {
      const buffer = page.context.createBuffer(1, samples.length, sampleRate);
      buffer.copyToChannel(samples, 0);
      const source = page.context.createBufferSource();
      source.buffer = buffer;
      source.connect(page.gain);
      source.start(atSample / sampleRate);
      const stats = page.audio;
      stats.buffers++;
      stats.samples += samples.length;
      for (let i = 0; i < samples.length; i++) stats.peak = Math.max(stats.peak, Math.abs(samples[i]));
      stats.lastEnd = (atSample + samples.length) / sampleRate;
    },
    audioSuspend() {
      if (page.context && page.context.state === 'running') page.context.suspend();
    },
    audioResume() {
      if (page.context && page.context.state === 'suspended') page.context.resume();
    },
    // Browsers start sound only in answer to the player: the first key does it.
    startSound() {
      if (page.context || page.muted) return;
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return;
      page.context = new AudioContext({sampleRate: sampleRate, latencyHint: 'interactive'});
      page.gain = page.context.createGain();
      page.gain.connect(page.context.destination);
    },
    toggleMute() {
      page.muted = !page.muted;
      $('mute').textContent = page.muted ? 'Sound off' : 'Sound on';
      $('mute').setAttribute('aria-pressed', String(page.muted));
      if (page.muted) page.audioSuspend();
      else page.startSound();
    },
  };
  Module.page = page;

  function onKey(event) {
    if (event.isComposing) return;
    if (Module.words && Module.words.pageKey(event)) return;  // the buttons' keys (words.js)
    page.startSound();
    page.keyAt = page.lastKeyAt = performance.now();
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0) |
                      (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
    const reads = Module.ccall('quimble_key', 'number', ['string', 'string', 'number'],
                               [event.key, event.code, modifiers]);
    if (reads) event.preventDefault();
  }

  Module.preRun = (Module.preRun || []).concat(() => {
    Module.addRunDependency('pictures');
    Promise.all(pictures.map((name) =>
      fetch(name).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null)
        .then((data) => { if (data) FS.writeFile('/' + name, new Uint8Array(data)); })))
      .then(() => Module.removeRunDependency('pictures'));
  });
  Module.onRuntimeInitialized = () => {
    window.addEventListener('keydown', onKey);
  };

  window.addEventListener('resize', () => page.layout());
  document.addEventListener('visibilitychange', () => page.wake());
  window.addEventListener('DOMContentLoaded', () => {
    const button = (id, action) => $(id).addEventListener('click', (e) => {
      e.currentTarget.blur();  // keys go to the game, not to a focused button
      action();
    });
    button('mute', () => page.toggleMute());
    button('full', () => {
      const stage = $('stage');
      if (document.fullscreenElement) document.exitFullscreen();
      else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    });
    button('again', () => {
      $('again').hidden = true;
      if (page.replay) {
        const resolve = page.replay;
        page.replay = null;
        resolve();
      }
    });
    document.addEventListener('fullscreenchange', () => page.layout());
  });
  Module.printErr = (text) => console.warn(text);
})();
