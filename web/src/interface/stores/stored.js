// What the interface keeps in the page's local storage: one key per concern, each value a
// text. Every access is guarded: a store that refuses (private browsing, a full quota,
// storage switched off) or a value that does not read as expected leaves the owner with its
// default, and a refused write is ignored, so the interface goes on with its state in memory.
import { isObject } from '../../engine/answers/reading.js';

const COURSE_SCHEMA = 'kiv.zuverur.learn-progress/1';

// The browser host's key seed: a throwaway signing key of this browser alone, never shown,
// logged or exported (the engine worker's client reads and makes it).
export const SEED_KEY = 'kiv.zuverur-ide.signing-key';

// kind: how the text reads and is written: "text" as it is, "flag" as "1" or "0", "object"
// and "list" as JSON (what a record holds is its owner's typed reader's to check). fallback:
// the default.
const KEYS = {
  [SEED_KEY]: { kind: 'text', fallback: () => null },
  'kiv.velmora.locale': { kind: 'text', fallback: () => null },
  'kiv.velmora.draft': { kind: 'text', fallback: () => null },
  // The editor's selection handed to the page loaded again for a language chosen while the
  // editor had the focus ({anchor, head}), read once; {} when there is none.
  'kiv.velmora.editor-focus': { kind: 'object', fallback: () => null },
  'kiv.velmora.predict-first': { kind: 'flag', fallback: () => false },
  // A run on this computer in progress ({at}, emptied as it ends): the page loaded again
  // shows it running until the shell gives its answer.
  'kiv.velmora.run-going': { kind: 'object', fallback: () => null },
  'kiv.velmora.assistant': {
    kind: 'object',
    fallback: () => ({ endpoint: 'http://127.0.0.1:8080/v1', model: '', stance: 'questions', initiative: 'asked' }),
  },
  'kiv.velmora.telemetry': { kind: 'object', fallback: () => ({ on: false, records: [] }) },
  'kiv.velmora.inputs': { kind: 'object', fallback: () => ({}) },
  'kiv.velmora.job-settings': { kind: 'object', fallback: () => null },
  'kiv.velmora.predictions': { kind: 'list', fallback: () => [] },
  'kiv.velmora.course': {
    kind: 'object',
    fallback: () => ({
      schema: COURSE_SCHEMA,
      kept: 'only in this browser; nothing is sent anywhere',
      lessons: {},
      current: null,
    }),
  },
  'kiv.velmora.course-open': { kind: 'flag', fallback: () => false },
  'kiv.velmora.found': { kind: 'object', fallback: () => ({ items: [], flagged: 0, saved: 0 }) },
  'kiv.velmora.study': {
    kind: 'object',
    fallback: () => ({
      keeping: false,
      sealed: null,
      digest: null,
      study: null,
      condition: null,
      flags: null,
      joined: null,
      choices: [],
      probes: [],
      ownership: [],
    }),
  },
  'kiv.velmora.flags': { kind: 'object', fallback: () => ({ set: {}, locked: null }) },
  'kiv.velmora.versions': { kind: 'object', fallback: () => null },
  'kiv.velmora.rules': {
    kind: 'object',
    fallback: () => ({ gates: '', qubits: false, avoid_gates: '', avoid_text: '', region: null }),
  },
  'kiv.velmora.taste': { kind: 'object', fallback: () => ({ current: 'mine', profiles: {} }) },
  'kiv.velmora.workbench': { kind: 'object', fallback: () => null },
  'kiv.velmora.organic': { kind: 'flag', fallback: () => false },
  'kiv.velmora.targets': { kind: 'object', fallback: () => ({}) },
};

export const STORED_KEYS = Object.keys(KEYS);

// A kept value that did not read or check is kept as it was under a key of its own, never
// dropped: the key's name, "-set-aside", and from the second on its number ("-set-aside-2").
export const setAsideKey = (key, n = 1) => `${key}-set-aside${n > 1 ? `-${n}` : ''}`;

function entryOf(key) {
  // A text set aside is kept as a text, as the key seed is.
  const entry = KEYS[key] ?? (KEYS[/^(.+)-set-aside(-[1-9]\d*)?$/.exec(key)?.[1]] && KEYS[SEED_KEY]);
  if (!entry) throw new Error(`${key}: not a stored key of the interface`);
  return entry;
}

// Even reaching the store can throw (a page whose storage is switched off).
function pageStore() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function readText(key, store) {
  try {
    const text = store?.getItem(key);
    return typeof text === 'string' ? text : null;
  } catch {
    return null;
  }
}

function decode(entry, text) {
  switch (entry.kind) {
    case 'text':
      return { ok: true, value: text };
    case 'flag':
      return text === '1' || text === '0' ? { ok: true, value: text === '1' } : { ok: false };
    default: {
      let value;
      try {
        value = JSON.parse(text);
      } catch {
        return { ok: false };
      }
      const shaped = entry.kind === 'list' ? Array.isArray(value) : isObject(value);
      return shaped ? { ok: true, value } : { ok: false };
    }
  }
}

function encode(entry, value) {
  switch (entry.kind) {
    case 'text':
      return String(value);
    case 'flag':
      return value ? '1' : '0';
    default:
      return JSON.stringify(value);
  }
}

// The stored value of a key, or a fresh copy of its default when it is absent, unreadable
// or the store refuses.
export function readStored(key, store = pageStore()) {
  const entry = entryOf(key);
  const text = readText(key, store);
  if (text !== null) {
    const decoded = decode(entry, text);
    if (decoded.ok) return decoded.value;
  }
  return entry.fallback();
}

// What a stored text reads as under its key: {ok: true, value} or {ok: false}.
export const decodeStored = (key, text) => decode(entryOf(key), text);

// The text stored under a key as it is, read or not; null when there is none or the store
// refuses. For keeping a value that did not read or check, byte for byte.
export function storedText(key, store = pageStore()) {
  entryOf(key);
  return readText(key, store);
}

// A fresh copy of a key's default.
export const storedDefault = (key) => entryOf(key).fallback();

// Stores a value under its key; answers whether the store took it.
export function writeStored(key, value, store = pageStore()) {
  const entry = entryOf(key);
  let text;
  try {
    text = encode(entry, value);
  } catch {
    return false;
  }
  try {
    if (!store) return false;
    store.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}
