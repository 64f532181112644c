// What the interface keeps in the page's local storage: one key per concern, each value a
// text. Every access is guarded: a store that refuses (private browsing, a full quota,
// storage switched off) or a value that does not read as expected leaves the owner with its
// default, and a refused write is ignored, so the interface goes on with its state in memory.
import { isObject } from '../../engine/answers/reading.js';

const COURSE_SCHEMA = 'kiv.zuverur.learn-progress/1';

// The browser host's key seed: a throwaway signing key of this browser alone, never shown,
// logged or exported (the engine worker's client reads and makes it).
export const SEED_KEY = 'kiv.zuverur-ide.signing-key';

// kind: how the text reads and is written: "text" as it is (of `pattern`, when given), "flag"
// as "1" or "0", "object" and "list" as JSON (what a record holds is its owner's typed
// reader's to check, but for a hand-over's `members`: each of the type named when present,
// and what it holds under other names kept on every write). fallback: the default.
const NONE = () => null;
const FLAG = { kind: 'flag', fallback: () => false };
const TEXT = { kind: 'text', fallback: NONE };
const record = (fallback = NONE) => ({ kind: 'object', fallback });
const handOver = (members) => ({ kind: 'object', members, fallback: NONE });
// The page's own keys, by the name that follows "kiv.velmora.".
const PAGE_KEYS = {
  locale: { kind: 'text', pattern: /^(en|zh-CN)$/, fallback: NONE },
  draft: TEXT,
  // The editor's selection handed to the page loaded again for a language chosen while the
  // editor had the focus ({anchor, head}, the words said meanwhile and the moment of the
  // choice), read once; {} when there is none.
  'editor-focus': handOver({ anchor: 'number', head: 'number', refusing: 'string', before: 'number' }),
  'predict-first': FLAG,
  // A run on this computer in progress ({at}, emptied as it ends): the page loaded again
  // shows it running until the shell gives its answer.
  'run-going': handOver({ at: 'number' }),
  assistant: record(() => ({ endpoint: 'http://127.0.0.1:8080/v1', model: '', stance: 'questions', initiative: 'asked' })),
  telemetry: record(() => ({ on: false, records: [] })),
  inputs: record(() => ({})),
  'job-settings': record(),
  predictions: { kind: 'list', fallback: () => [] },
  course: record(() => ({
    schema: COURSE_SCHEMA,
    kept: 'only in this browser; nothing is sent anywhere',
    lessons: {},
    current: null,
  })),
  'course-open': FLAG,
  found: record(() => ({ items: [], flagged: 0, saved: 0 })),
  study: record(() => ({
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
  })),
  flags: record(() => ({ set: {}, locked: null })),
  versions: record(),
  rules: record(() => ({ gates: '', qubits: false, avoid_gates: '', avoid_text: '', region: null })),
  taste: record(() => ({ current: 'mine', profiles: {} })),
  workbench: record(),
  organic: FLAG,
  targets: record(() => ({})),
};
const KEYS = {
  [SEED_KEY]: { kind: 'text', pattern: /^[0-9a-f]{64}$/, fallback: NONE },
  ...Object.fromEntries(Object.entries(PAGE_KEYS).map(([name, entry]) => [`kiv.velmora.${name}`, entry])),
};

export const STORED_KEYS = Object.keys(KEYS);

// The most characters a kept record (a key of JSON) may hold: half of what the page's local
// storage holds for its origin (5 Mi characters, keys and values together, in WebKit and in
// Chromium alike), so that a record and its copy set aside fit side by side. A text past it
// is not read (its owner sets it aside and says so), and a record past it is never written:
// the write is refused, as a full store refuses it.
export const RECORD_MOST_CHARS = 2_621_440;

// A kept value that did not read or check is kept as it was under a key of its own, never
// dropped: the key's name, "-set-aside", and from the second on its number ("-set-aside-2").
export const setAsideKey = (key, n = 1) => `${key}-set-aside${n > 1 ? `-${n}` : ''}`;

function entryOf(key) {
  // A text set aside is kept as a text, whatever it holds.
  const entry = KEYS[key] ?? (KEYS[/^(.+)-set-aside(-[1-9]\d*)?$/.exec(key)?.[1]] && TEXT);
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

// The place of a member in the objects and lists open around it: "lessons.a.checks", "items[2]".
const placeIn = (open) => open.map((inner, i) => (inner.names ? `${i > 0 ? '.' : ''}${inner.last}` : `[${inner.n}]`)).join('');

// Whether the character at `at` follows an odd number of backslashes.
function escapedAt(text, at) {
  let before = at;
  while (text.charCodeAt(before - 1) === 92) before -= 1;
  return (at - before) % 2 === 1;
}

// The place of the first member named twice in one object of a JSON text ("lessons.a.checks",
// "items[2].title"), or null when there is none. JSON.parse keeps the last of two such members
// without a word, so a record read by it alone could lose what it holds unseen. The text is
// one JSON.parse took, so only strings and brackets need telling apart here.
function twiceNamed(text) {
  const open = [];
  let naming = false;
  // The next backslash from where the last name began (-1: none is left).
  let backslash = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c === 34) {
      // A string, from its quote to the first one no backslash escapes; a member's name when
      // one is due.
      let end = text.indexOf('"', i + 1);
      while (escapedAt(text, end)) end = text.indexOf('"', end + 1);
      if (naming) {
        if (backslash !== -1 && backslash < i) backslash = text.indexOf('\\', i);
        const escaped = backslash !== -1 && backslash < end;
        const inner = open.at(-1);
        inner.last = escaped ? JSON.parse(text.slice(i, end + 1)) : text.slice(i + 1, end);
        if (inner.names.has(inner.last)) return placeIn(open);
        inner.names.add(inner.last);
        naming = false;
      }
      i = end;
    } else if (c === 123 || c === 91) {
      naming = c === 123;
      open.push(naming ? { names: new Set(), last: '' } : { names: null, n: 0 });
    } else if (c === 125 || c === 93) {
      open.pop();
      naming = false;
    } else if (c === 44) {
      const inner = open.at(-1);
      naming = inner.names !== null;
      if (!naming) inner.n += 1;
    }
  }
  return null;
}

// A text as its key's kind: {ok: true, value}, or {ok: false, fault} with `fault` when the
// reading can tell why ({size}: past the most a record may hold; {twice}: the place of a
// member named twice; {place}: a hand-over's member of another type; {kind}: the kind of a
// text or switch it is not).
function decode(entry, text) {
  const unread = { ok: false, fault: { kind: entry.kind } };
  switch (entry.kind) {
    case 'text':
      return entry.pattern?.test(text) === false ? unread : { ok: true, value: text };
    case 'flag':
      return text === '1' || text === '0' ? { ok: true, value: text === '1' } : unread;
    default: {
      if (text.length > RECORD_MOST_CHARS) return { ok: false, fault: { size: text.length } };
      let value;
      try {
        value = JSON.parse(text);
      } catch {
        return { ok: false };
      }
      const twice = twiceNamed(text);
      if (twice !== null) return { ok: false, fault: { twice } };
      const shaped = entry.kind === 'list' ? Array.isArray(value) : isObject(value);
      if (!shaped) return { ok: false };
      const place = Object.keys(entry.members ?? {}).find((name) => Object.hasOwn(value, name) && typeof value[name] !== entry.members[name]);
      return place === undefined ? { ok: true, value } : { ok: false, fault: { place } };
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

// Stores a text under a key as it is, with no reading or check: a text kept aside going back
// to its own key (./set-aside.js). Answers whether the store took it.
export function put(key, text, store) {
  try {
    store.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}

// Keeps `text` under the first free set-aside key of `key`, unless one holds that same text
// already. Answers the key it is kept under, or null when the store refused it.
export function keepAside(key, text, store = pageStore()) {
  for (let n = 1; ; n += 1) {
    const slot = setAsideKey(key, n);
    const held = readText(slot, store);
    if (held === text) return slot;
    if (held === null) return put(slot, text, store) ? slot : null;
  }
}

// Stores a value under its key; answers whether the store took it. A record past the most
// it may hold is refused. Nothing this page does not know is written over: a text held
// under the key that does not read as its kind is first kept aside (`keepAside`), and the
// write refused when it cannot be; what a hand-over held under other names is written with
// it. `read`: the record's owner read and checked what the key holds (`./set-aside.js`).
export function writeStored(key, value, store = pageStore(), read = false) {
  const entry = entryOf(key);
  const held = read ? null : readText(key, store);
  const before = held === null ? null : decode(entry, held);
  if (before?.ok === false && keepAside(key, held, store) === null) return false;
  const kept = {};
  if (before?.ok && entry.members) for (const name in before.value) if (!Object.hasOwn(entry.members, name)) kept[name] = before.value[name];
  let text;
  try {
    text = encode(entry, entry.members ? { ...kept, ...value } : value);
  } catch {
    return false;
  }
  // A record (JSON) past the most it may hold is refused.
  return !((entry.kind === 'object' || entry.kind === 'list') && text.length > RECORD_MOST_CHARS) && put(key, text, store);
}

// Removes what is stored under a key; answers whether the store did. Only a record too large
// for its copy set aside to fit beside it gives up its key, to that copy (`./set-aside.js`).
export function removeStored(key, store = pageStore()) {
  entryOf(key);
  try {
    store.removeItem(key);
    return true;
  } catch {
    return false;
  }
}
