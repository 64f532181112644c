// The feature switches: eleven features of the interface the person can turn off one by one,
// some of which a study the person joined may fix so that each condition can be compared with
// a control. The store keeps the switches, marks the root element `vl-off-{name}` for every
// feature that is off (the style sheet hides its parts) and answers whether a feature is on.
import { element } from '../views/dom.js';
import { decodeStored, keepAside, readStored, storedText } from './stored.js';
import { keptRecord, setAsideTexts } from './set-aside.js';
import { fields, flag, orNull, readShape } from './record-shape.js';
import { setAsideNote } from '../views/set-aside.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/flags.js';
import zh from '../texts/zh-CN/flags.js';
import { isObject } from '../../engine/answers/reading.js';

addArea('flags', { en, 'zh-CN': zh });

const FLAGS_KEY = 'kiv.velmora.flags';
const PREDICT_KEY = 'kiv.velmora.predict-first';

// The features in the order of the list.
export const FEATURES = [
  'critique',
  'assistant_asks',
  'alternatives',
  'predict_first',
  'workbench',
  'rules',
  'shortcuts',
  'novelty',
  'taste',
  'rewrites',
  'convergence',
];

// The file switches set aside are saved as.
const SET_ASIDE_FILE = 'features.damaged.json';
// The page's other settings kept as one switch or word: what a later page, or anything else,
// left there that this page does not read is set aside as it was (./stored.js) and said in the
// list with the features', with the file a text of them is saved as.
const SMALL_KEYS = [PREDICT_KEY, 'kiv.velmora.course-open', 'kiv.velmora.organic', 'kiv.velmora.locale'];
const SMALL_FILE = 'setting.damaged.txt';

const has = (object, key) => isObject(object) && Object.prototype.hasOwnProperty.call(object, key);

// The switches as kept: the person's choice of each feature named, and those a study fixes.
// A switch of a feature this page does not have is a later page's: kept beside the page's own
// on every write, never used.
const SWITCHES = fields({}, Object.fromEntries(FEATURES.map((name) => [name, flag])));
const FLAGS = fields({}, { set: SWITCHES, locked: orNull(SWITCHES) });

// The stored switches read whole: the switch of every feature this page has true or false
// (those of other names kept beside); {ok: true, value} or {ok: false, fault}.
export const readFlags = (value) => readShape(FLAGS, value);

// Settings of the features this page has, each true or false: what a lock keeps.
const known = (settings) => Object.fromEntries(Object.entries(isObject(settings) ? settings : {}).filter(([name, on]) => FEATURES.includes(name) && typeof on === 'boolean'));

// root: the page's root element; store: the local storage (the page's unless given).
export function featureFlags(root, { store } = {}) {
  // The page's one-switch and one-word settings that do not read are kept aside as the frame
  // starts, so that the list says so before anything is written over them.
  for (const key of SMALL_KEYS) {
    const held = storedText(key, store);
    if (held !== null && !decodeStored(key, held).ok) keepAside(key, held, store);
  }
  // Every text of those settings set aside.
  const settingsAside = () => SMALL_KEYS.flatMap((key) => setAsideTexts(key, store));
  const kept = keptRecord(FLAGS_KEY, { store, read: readFlags });
  let set = { ...kept.value.set };
  let locked = kept.value.locked ? { ...kept.value.locked } : null;
  const listeners = [];
  const save = () => kept.write({ set, locked });

  const held = (name) => has(locked, name);
  // Anything but false counts as on: a feature nobody set is on.
  const on = (name) => (held(name) ? locked[name] : set[name]) !== false;

  function apply() {
    for (const name of FEATURES) root.classList.toggle(`vl-off-${name}`, !on(name));
    for (const listener of listeners) listener();
  }

  return {
    on,
    held,
    locked: () => locked !== null && Object.keys(locked).length > 0,
    set(name, value) {
      if (held(name)) return;
      set = { ...set, [name]: Boolean(value) };
      save();
      apply();
    },
    lock(settings) {
      locked = known(settings);
      save();
      apply();
    },
    unlock() {
      locked = null;
      save();
      apply();
    },
    onChange: (listener) => listeners.push(listener),
    apply,
    // Every text of the switches set aside, in this page's life or before; the kept record.
    asides: () => kept.asides(),
    settingsAside,
    stored: kept,
  };
}

// The switches as the frame starts: the person's own settings applied, nothing fixed. A lock
// is never taken from storage, which anything may write: the frame fixes the switches once the
// engine has checked the study record that asks for it.
export function startFlags(root, { store } = {}) {
  const flags = featureFlags(root, { store });
  flags.unlock();
  return flags;
}

// The folding list "Features": its note, then one tick box per feature, ticked when on and
// disabled when a study fixes it; built again on every change of the store. Switches kept in
// this browser that did not read are said under the note, with their text to download (save
// (name, text, type): where it went).
export function featuresView(flags, { text = pageText, save = async (name) => name } = {}) {
  const node = element('details', { class: 'vl-study-flags', id: 'vl-features' });
  const aside = setAsideNote({ id: 'vl-flags-aside', sentence: 'flags.set_aside', download: 'flags.download_set_aside', file: SET_ASIDE_FILE, save, text, record: flags.stored });
  const asides = flags.asides?.() ?? [];
  aside.show(asides);
  const settingsNote = setAsideNote({ id: 'vl-settings-aside', sentence: 'flags.settings_set_aside', download: 'flags.download_setting', file: SMALL_FILE, save, text });
  const settings = flags.settingsAside?.() ?? [];
  settingsNote.show(settings);
  // Opened when it has something to say.
  node.open = asides.length + settings.length > 0;
  function draw() {
    const boxes = FEATURES.map((name) => {
      const box = element('input', { type: 'checkbox', 'data-flag': name, disabled: flags.held(name) });
      box.checked = flags.on(name);
      box.addEventListener('change', () => flags.set(name, box.checked));
      return element('li', {}, element('label', { class: 'vl-check' }, box, element('span', { text: text(`flags.${name}`) })));
    });
    node.replaceChildren(
      element('summary', { text: text('flags.title') }),
      element('p', { class: 'vl-note', text: text(flags.locked() ? 'flags.note_locked' : 'flags.note') }),
      aside.node,
      settingsNote.node,
      element('ul', { class: 'vl-flags' }, boxes),
    );
  }
  flags.onChange(draw);
  draw();
  return { node };
}

// The switches as the frame keeps them: started as above; the predict-first box, fixed by a
// study (ticked as the study says and disabled) or ticked when the feature is on and the
// person chose it; the assistant's stance list, usable only while its feature is on and not
// fixed; and the drawing made again, so that its smell marks follow "critique". All follow
// every change; `follow` tells the controls again once they are built.
export function frameFlags(root, { predictBox, stanceEnabled, redraw, store }) {
  const flags = startFlags(root, { store });
  const follow = () => {
    const box = predictBox();
    if (box) {
      const held = flags.held('predict_first');
      box.disabled = held;
      box.checked = flags.on('predict_first') && (held || readStored(PREDICT_KEY, store) === true);
    }
    stanceEnabled(flags.on('assistant_asks') && !flags.held('assistant_asks'));
  };
  flags.onChange(follow);
  flags.onChange(redraw);
  follow();
  return { ...flags, follow };
}
