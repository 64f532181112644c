// What the views under the circuit share: their head and body, the stale mark with its note
// first in the body, and the engine's note phrases turned into sentences.
import { element } from './dom.js';

// A view's box: the head (its name, a spacer, then the controls) over a body that is hidden
// while empty. attributes: the box's id and classes.
export function panelBox(attributes, heading, controls) {
  const body = element('div', { class: 'vl-shortcuts-body', 'aria-live': 'polite' });
  const node = element(
    'div',
    attributes,
    element('div', { class: 'vl-shortcuts-head' }, element('span', { class: 'vl-k', text: heading }), element('span', { class: 'vl-grow' }), controls),
    body,
  );
  return { node, body };
}

// Marks the view stale with the sentence first in its body, or, with no sentence, takes the
// mark and any earlier note away. The controls that would apply what the view shows to the
// program (marked `data-applies`) are disabled while it is stale: it was made for another text.
export function markStale(node, body, sentence) {
  node.classList.toggle('stale', Boolean(sentence));
  for (const old of body.querySelectorAll(':scope > .vl-stale-note')) old.remove();
  if (sentence) body.prepend(element('p', { class: 'vl-stale-note vl-why', text: sentence }));
  for (const control of body.querySelectorAll('[data-applies]')) control.disabled = Boolean(sentence);
}

// The engine's note phrase as the start of a sentence: its first letter in capitals.
export function capitalised(phrase) {
  const s = String(phrase ?? '');
  return s.charAt(0).toUpperCase() + s.slice(1);
}

// A message in the body in place of what it held.
export function showMessage(body, message, cls = '') {
  body.replaceChildren(element('p', { class: ['vl-why', cls], text: message }));
}
