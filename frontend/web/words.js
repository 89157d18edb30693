// The page in words (included after page.js): the live region that says the game's
// sentences, the text view of the page for a screen reader's reading keys, the
// canvas's name, the keys that reach the buttons, and the wish for less motion.
// The program calls in through Module.words; page.js asks pageKey() about each key.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const keptSentences = 30;  // the live region's oldest go; a screen reader has said them

  // The keys of the buttons below the page and of the on-screen keys. None of them is a
  // key of the PC (the game never reads them): Ctrl+Down goes to the buttons; there Tab,
  // Shift+Tab and the arrows move, Enter or Space presses, Escape or Ctrl+Up goes back
  // to the game.
  const onlyCtrl = (e) => e.ctrlKey && !e.altKey && !e.shiftKey && !e.metaKey;
  const toButtons = (e) => e.key === 'ArrowDown' && onlyCtrl(e);
  const toGame = (e) => (e.key === 'ArrowUp' && onlyCtrl(e)) ||
                        (e.key === 'Escape' && !e.ctrlKey && !e.altKey && !e.metaKey);

  // The buttons below the page, then the on-screen keys where they are shown.
  function buttons() {
    return Array.from(document.querySelectorAll('#bar button, #keys button'))
      .filter((b) => !b.hidden && !b.disabled && b.getClientRects().length > 0);
  }

  const words = {
    // A sentence for the live region, and the canvas's name when it opens a screen.
    say(sentence, screen) {
      const region = $('said');
      const line = document.createElement('p');
      line.textContent = sentence;
      region.appendChild(line);
      while (region.childElementCount > keptSentences) region.firstElementChild.remove();
      if (screen) $('screen').setAttribute('aria-label', 'QUIMBLE: ' + screen);
    },

    // The page's rows, one a line; the empty ones are left out of the text view.
    page(text) {
      const view = $('words');
      view.replaceChildren(...text.split('\n').filter((row) => row !== '').map((row) => {
        const p = document.createElement('p');
        p.textContent = row;
        return p;
      }));
    },

    reducedMotion() {
      return window.matchMedia('(prefers-reduced-motion: reduce)').matches;
    },

    // Whether a key is the page's own (then the game does not get it).
    pageKey(event) {
      const list = buttons();
      const at = list.indexOf(document.activeElement);
      if (at < 0) {
        if (!toButtons(event) || list.length === 0) return false;
        event.preventDefault();
        list[0].focus();
        return true;
      }
      // On a button: everything stays the page's, the button's own keys included.
      const step = {ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1}[event.key];
      if (toGame(event)) {
        event.preventDefault();
        document.activeElement.blur();
      } else if (step && !event.ctrlKey && !event.altKey && !event.metaKey) {
        event.preventDefault();
        list[(at + step + list.length) % list.length].focus();
      }
      return true;
    },
  };
  Module.words = words;

  window.addEventListener('DOMContentLoaded', () => {
    // What a pressed button did, said, since pressing it hands the keys back to the game.
    $('mute').addEventListener('click', () => words.say($('mute').textContent));
    $('keys-button').addEventListener('click', () => words.say(
      $('keys-button').getAttribute('aria-expanded') === 'true' ? 'Keys shown' : 'Keys put away'));
    document.addEventListener('fullscreenchange', () =>
      words.say(document.fullscreenElement ? 'Full screen' : 'Full screen off'));
  });
})();
