// The Found pane: what the engine finds worth a second look (a known construction reached by a
// different route, a Workbench candidate that breaks only one rule, a verified entry far from
// everything known), kept on the device until the person saves or dismisses it.
import { element } from '../../views/dom.js';
import { kindWord, placeWord } from '../../views/novelty.js';
import { keptRecord } from '../../stores/set-aside.js';
import { setAsideNote } from '../../views/set-aside.js';
import { text as pageText } from '../../texts/index.js';
import { flagInto, foundRecord, readFound } from './found-state.js';

const FOUND_KEY = 'kiv.velmora.found';
// The file finds set aside are saved as.
const SET_ASIDE_FILE = 'found.damaged.json';
// open (item): puts the item's program up for review; save (name, text, type): where a text
// set aside was saved.
export function foundPane({ open = () => {}, save = async (name) => name, text = pageText, store } = {}) {
  const kept = keptRecord(FOUND_KEY, { store, read: readFound });
  let record = foundRecord(kept.value);
  // Said while finds kept in this browser that did not read are kept aside.
  const aside = setAsideNote({ id: 'vl-found-aside', sentence: 'novelty.found_set_aside', download: 'novelty.found_download_set_aside', file: SET_ASIDE_FILE, save, text });
  aside.show(kept.asides());
  const badge = element('span', { class: 'vl-badge', id: 'vl-found-count' });
  const empty = element('p', { class: 'vl-empty', text: text('novelty.found_empty') });
  const list = element('ul', { class: 'vl-found-list' });
  // Said when the device refused to keep the latest change; the finds stay for the page's life.
  const unkept = element('p', { class: 'vl-note bad', id: 'vl-found-unkept', text: text('novelty.found_not_kept'), hidden: true });
  const node = element(
    'section',
    { id: 'vl-found', class: 'vl-pane vl-found' },
    element('div', { class: 'vl-head' }, element('h2', { text: text('novelty.found_title') }), badge),
    aside.node,
    unkept,
    empty,
    list,
  );

  function change(next) {
    record = next;
    unkept.hidden = kept.write(record);
    draw();
  }

  const replaced = (item, changes) => ({ ...record, items: record.items.map((kept) => (kept === item ? { ...kept, ...changes } : kept)) });

  function entry(item) {
    const actions = [];
    if (typeof item.source === 'string' && item.source !== '') {
      actions.push(element('button', { type: 'button', class: 'vl-btn vl-small', text: text('novelty.open'), onclick: () => open(item) }));
    }
    actions.push(
      element('button', {
        type: 'button',
        class: 'vl-btn vl-small',
        'aria-pressed': String(Boolean(item.saved)),
        text: text(item.saved ? 'novelty.saved' : 'novelty.save'),
        onclick: () => change({ ...replaced(item, { saved: !item.saved }), saved: Math.max(0, record.saved + (item.saved ? -1 : 1)) }),
      }),
      element('button', {
        type: 'button',
        class: 'vl-btn vl-small',
        text: text('novelty.dismiss'),
        onclick: () =>
          change({ ...record, items: record.items.filter((kept) => kept !== item), saved: Math.max(0, record.saved - (item.saved ? 1 : 0)) }),
      }),
    );
    const noteField = element('input', {
      type: 'text',
      class: 'vl-input',
      placeholder: text('novelty.note_placeholder'),
      'aria-label': text('novelty.note_label', { title: item.title }),
    });
    noteField.value = typeof item.note === 'string' ? item.note : '';
    noteField.addEventListener('change', () => change(replaced(item, { note: noteField.value })));
    return element(
      'li',
      { class: ['vl-found-item', item.saved && 'saved'], 'data-kind': item.kind },
      element('span', { class: 'vl-badge find', text: kindWord(item.kind, text) }),
      ' ',
      element('b', { text: String(item.title ?? '') }),
      ' ',
      element('span', { class: 'vl-n', text: placeWord(item.where, text) }),
      element('p', { class: 'vl-why', text: String(item.why ?? '') }),
      element('div', { class: 'vl-actions' }, actions, noteField),
    );
  }

  function draw() {
    badge.textContent = text('novelty.found_count', { flagged: record.flagged, saved: record.saved });
    empty.hidden = record.items.length > 0;
    list.replaceChildren(...record.items.map(entry));
  }

  draw();
  return {
    node,
    // Adds a find unless the same one is kept; answers whether it was added.
    flag(item) {
      const { record: next, added } = flagInto(record, item);
      if (added) change(next);
      return added;
    },
    items: () => record.items.map((item) => ({ ...item })),
  };
}
