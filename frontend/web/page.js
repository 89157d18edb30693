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
  // The build's name (the query of this script's address, "?v=..."), asked of every
  // file it loads, so that one build's files are never mixed with another's.
  const build = document.currentScript ? new URL(document.currentScript.src).search : '';
  Module.locateFile = (path, prefix) => prefix + path + build;

  const page = {
    width: 0, height: 0,
    ready: false,        // the program has started and takes keys
    frame: null,         // the page at its own size, from the program
    enlarged: null,      // the page enlarged by whole pixels, to at least the canvas's size
    waiter: null,        // resolves the program's wait
    woken: false,        // a wake came while the program was not waiting
    replay: null,        // resolves the wait for "Play again"
    context: null,       // the AudioContext, made on the first key or tap
    soundAllowed: false, // the context has run once (the browser allows sound)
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
      page.frame = document.createElement('canvas');
      page.frame.width = width;
      page.frame.height = height;
      page.enlarged = document.createElement('canvas');
      page.layout();
      $('again').hidden = true;
      page.note('');
    },

    // The canvas keeps the 4:3 size the page's style gives it, its backing store in
    // device pixels. The page is enlarged by whole pixels to at least that size, and the
    // browser's linear filtering brings it down to it (sharp bilinear, as the window
    // draws it): each edge between two page pixels gets at most one blended pixel.
    layout() {
      const canvas = $('screen');
      const box = canvas.getBoundingClientRect();
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, Math.round(box.width * ratio));
      const height = Math.max(1, Math.round(box.height * ratio));
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      if (!page.width) return;
      const enlarged = page.enlarged;
      enlarged.width = page.width * Math.ceil(width / page.width);
      enlarged.height = page.height * Math.ceil(height / page.height);
      page.draw();
    },

    // Pixel rows first .. first + rows - 1 of the page, enlarged, then the canvas's
    // rows that show them (and the blended row on either side).
    draw(first = 0, rows = page.height) {
      const canvas = $('screen'), enlarged = page.enlarged;
      const kx = enlarged.width / page.width, ky = enlarged.height / page.height;
      const big = enlarged.getContext('2d', {alpha: false});
      big.imageSmoothingEnabled = false;
      big.drawImage(page.frame, 0, first, page.width, rows, 0, first * ky, page.width * kx, rows * ky);
      const ctx = canvas.getContext('2d', {alpha: false});
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = 'low';  // linear
      const s = enlarged.height / canvas.height;
      const top = Math.max(0, Math.floor(first * ky / s) - 1);
      const bottom = Math.min(canvas.height, Math.ceil((first + rows) * ky / s) + 1);
      ctx.drawImage(enlarged, 0, top * s, enlarged.width, (bottom - top) * s,
                    0, top, canvas.width, bottom - top);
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
    // Browsers start sound only in answer to the player: the first key, tap or click
    // does it. A context made before the browser counts a touch as a gesture (at its
    // start) comes suspended, and is resumed once, at the touch's end; after that the
    // back end suspends and resumes it.
    startSound() {
      if (page.muted) return;
      if (page.context) {
        if (!page.soundAllowed && page.context.state === 'suspended') page.context.resume();
        return;
      }
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return;
      page.context = new AudioContext({sampleRate: sampleRate, latencyHint: 'interactive'});
      page.gain = page.context.createGain();
      page.gain.connect(page.context.destination);
      page.context.addEventListener('statechange', () => {
        if (page.context.state === 'running') page.soundAllowed = true;
      });
    },
    // A PC key pressed on the page, by the keyboard or the on-screen keys: the same
    // rules and the same buffer. Whether the game reads it.
    press(key, code, modifiers) {
      page.startSound();
      page.keyAt = page.lastKeyAt = performance.now();
      return Module.ccall('quimble_key', 'number', ['string', 'string', 'number'],
                          [key, code, modifiers]) !== 0;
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
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0) |
                      (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
    if (page.press(event.key, event.code, modifiers)) event.preventDefault();
  }

  Module.preRun = (Module.preRun || []).concat(() => {
    Module.addRunDependency('pictures');
    Promise.all(pictures.map((name) =>
      fetch(name + build).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null)
        .then((data) => { if (data) FS.writeFile('/' + name, new Uint8Array(data)); })))
      .then(() => Module.removeRunDependency('pictures'));
  });
  Module.onRuntimeInitialized = () => {
    window.addEventListener('keydown', onKey);
    page.ready = true;
  };

  // Sound from the first touch or click anywhere (the gestures browsers accept).
  for (const type of ['pointerdown', 'pointerup', 'touchend'])
    window.addEventListener(type, () => page.startSound(), {capture: true, passive: true});
  window.addEventListener('resize', () => page.layout());
  document.addEventListener('visibilitychange', () => page.wake());
  window.addEventListener('DOMContentLoaded', () => {
    const button = (id, action) => $(id).addEventListener('click', (e) => {
      e.currentTarget.blur();  // keys go to the game, not to a focused button
      action();
    });
    button('mute', () => page.toggleMute());
    button('full', () => {
      // The whole page: the picture, the keys and the buttons.
      const whole = document.documentElement;
      if (document.fullscreenElement) document.exitFullscreen();
      else if (whole.requestFullscreen) whole.requestFullscreen().catch(() => {});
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
    // The canvas's size follows the layout (rotation, the keys shown or not).
    if (window.ResizeObserver) new ResizeObserver(() => page.layout()).observe($('screen'));
    page.layout();
  });
  // Kept for play without a network (sw.js, written by the build).
  if ('serviceWorker' in navigator && build)
    window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
  Module.printErr = (text) => console.warn(text);
})();
