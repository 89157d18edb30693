// The on-screen PC keys: the 26 letters in their three QWERTY rows, Backspace, Enter,
// Esc and F1, labelled as a PC keyboard labels them. Shown from the start where the
// pointer is coarse (a touch screen), and on demand with the Keys button. A tap is a key
// press through Module.page.press, the same path (the PC's key rules, the 15-key
// buffer) as a key of the keyboard, so the game cannot tell them apart.
//
// Loaded in the page's head, so that whether the keys are shown (html[data-keys],
// which the layout in keys.css follows) is known before the page is first drawn.
'use strict';

(function () {
  const root = document.documentElement;
  const coarse = window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches;
  root.dataset.keys = coarse ? 'on' : 'off';

  // Each row: letters, or [label, key, code, width in key widths]; a number is a gap.
  const rows = [
    ['QWERTYUIOP'],
    [0.5, 'ASDFGHJKL', 0.5],
    ['ZXCVBNM', ['Backspace', 'Backspace', 'Backspace', 3]],
    [['Esc', 'Escape', 'Escape', 1.5], ['F1', 'F1', 'F1', 1.5], 4, ['Enter', 'Enter', 'Enter', 3]],
  ];
  const shownFor = 90;  // ms a tapped key stays lit at least, so a quick tap is seen

  function key(label, value, code, width) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.dataset.key = value;
    button.dataset.code = code;
    if (width !== 1) button.style.flexGrow = width;
    if (label.length > 1) button.className = 'name';
    return button;
  }

  function build(panel) {
    for (const row of rows) {
      const line = document.createElement('div');
      line.className = 'row';
      for (const item of row) {
        if (typeof item === 'number') {
          const gap = document.createElement('span');
          gap.style.flexGrow = item;
          line.append(gap);
        } else if (typeof item === 'string') {
          for (const letter of item) line.append(key(letter, letter.toLowerCase(), 'Key' + letter, 1));
        } else {
          line.append(key(...item));
        }
      }
      panel.append(line);
    }
  }

  function press(button) {
    const page = window.Module && Module.page;
    if (page && page.ready) page.press(button.dataset.key, button.dataset.code, 0);
    button.classList.add('down');
    clearTimeout(button.litTimer);
    button.litSince = performance.now();
  }

  function release(button) {
    const left = shownFor - (performance.now() - (button.litSince || 0));
    button.litTimer = setTimeout(() => button.classList.remove('down'), Math.max(0, left));
  }

  function show(on) {
    root.dataset.keys = on ? 'on' : 'off';
    document.getElementById('keys-button').setAttribute('aria-expanded', String(on));
  }

  window.addEventListener('DOMContentLoaded', () => {
    const panel = document.getElementById('keys');
    build(panel);
    show(root.dataset.keys === 'on');
    // Pressed as the finger comes down, as a key is; the default (focus, text
    // selection, the mouse events that follow) is kept from the page.
    panel.addEventListener('pointerdown', (event) => {
      const button = event.target.closest('button');
      if (!button) return;
      event.preventDefault();
      press(button);
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
      panel.addEventListener(type, (event) => {
        const button = event.target.closest('button');
        if (button) release(button);
      });
    }
    // Enter or Space on a focused key, or a screen reader's activation: no pointer.
    panel.addEventListener('click', (event) => {
      const button = event.target.closest('button');
      if (!button || event.detail !== 0) return;
      press(button);
      release(button);
    });
    document.getElementById('keys-button').addEventListener('click', (event) => {
      event.currentTarget.blur();  // keys go to the game, not to a focused button
      show(root.dataset.keys !== 'on');
    });
    // A touch on the picture brings the keys back if they were put away.
    document.getElementById('stage').addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'touch' && root.dataset.keys !== 'on') show(true);
    });
  });
})();
