// The one rule for every record the page keeps: a record is checked when it is read, and a
// stored text that does not read as the record, or whose seal the engine does not find
// holding, is kept byte for byte under a set-aside key of its own (`setAsideKey`), never
// over another text set aside there, before anything may write the record's own key again.
// The owner then starts afresh and says so where the person looks, with the text offered for
// download. Anything can write the page's storage; nothing kept there is trusted unchecked,
// and nothing is lost unseen.
import { decodeStored, setAsideKey, storedDefault, storedText, writeStored } from './stored.js';

// Every text set aside for a key, in the order they were set aside: [{key, text}].
export function setAsideTexts(key, store) {
  const kept = [];
  for (let n = 1; ; n += 1) {
    const text = storedText(setAsideKey(key, n), store);
    if (text === null) return kept;
    kept.push({ key: setAsideKey(key, n), text });
  }
}

// Keeps `text` under the first free set-aside key of `key`, unless one holds that same text
// already. Answers the key it is kept under, or null when the store refused it.
export function setAside(key, text, store) {
  for (let n = 1; ; n += 1) {
    const slot = setAsideKey(key, n);
    const held = storedText(slot, store);
    if (held === text) return slot;
    if (held === null) return writeStored(slot, text, store) ? slot : null;
  }
}

// The record kept under `key`, read once: `read` (value) is its owner's typed reader, which
// answers {ok: true, value: the record in its typed form} or {ok: false}; `check` (value), when
// given, a further test of the typed record. `value` is the record when its text reads as JSON,
// `read` takes it and `check` holds, else a fresh copy of the default, the text then set
// aside. `setAside ()` sets the text as read aside later (a check the engine makes); `write
// (value)` stores a value, refused while a text that did not hold could not be set aside, so
// that it is never overwritten; `asides ()` lists every text set aside for the key; `unread`
// tells whether the text read did not hold.
export function keptRecord(key, { store, read = (value) => ({ ok: true, value }), check = () => true } = {}) {
  const text = storedText(key, store);
  const decoded = text === null ? null : decodeStored(key, text);
  const typed = decoded?.ok ? read(decoded.value) : null;
  const holds = text === null || (typed?.ok === true && check(typed.value));
  let guarded = false;
  const record = {
    value: text !== null && holds ? typed.value : storedDefault(key),
    text,
    unread: !holds,
    setAside() {
      if (text === null) return true;
      guarded = setAside(key, text, store) === null;
      return !guarded;
    },
    write: (value) => !guarded && writeStored(key, value, store),
    asides: () => setAsideTexts(key, store),
  };
  if (!holds) record.setAside();
  return record;
}
