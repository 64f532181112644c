// The one rule for every record the page keeps: a record is checked when it is read, and a
// stored text that does not read as the record, or whose seal the engine does not find
// holding, is kept byte for byte under a set-aside key of its own (`setAsideKey`), never
// over another text set aside there, before anything may write the record's own key again.
// The owner then starts afresh and says so where the person looks, with the text offered for
// download. Anything can write the page's storage; nothing kept there is trusted unchecked,
// and nothing is lost unseen. What a record holds beside the members its owner knows (a later
// page's) is written back with it every time.
import { decodeStored, removeStored, setAsideKey, storedDefault, storedText, writeStored } from './stored.js';
import { isObject } from '../../engine/answers/reading.js';

// Every text set aside for a key, in the order they were set aside: [{key, text}].
export function setAsideTexts(key, store) {
  const kept = [];
  for (let n = 1; ; n += 1) {
    const text = storedText(setAsideKey(key, n), store);
    if (text === null) return kept;
    kept.push({ key: setAsideKey(key, n), text });
  }
}

// A text the store has no room to copy, while `key` holds it: moved to `slot` instead, the
// key given up for it (a record larger than the room left beside it, as one past the most a
// record may hold can be). A store that refuses even an empty text refuses for another reason
// than room, and nothing is moved; the text goes back to its key when the move is refused.
// Answers whether it is kept under `slot`.
function movedAside(key, slot, text, store) {
  if (storedText(key, store) !== text || !writeStored(slot, '', store)) return false;
  if (removeStored(key, store) && writeStored(slot, text, store)) return true;
  writeStored(key, text, store);
  removeStored(slot, store);
  return false;
}

// Keeps `text` under the first free set-aside key of `key`, unless one holds that same text
// already. Answers the key it is kept under, or null when the store refused it.
export function setAside(key, text, store) {
  for (let n = 1; ; n += 1) {
    const slot = setAsideKey(key, n);
    const held = storedText(slot, store);
    if (held === text) return slot;
    if (held === null) return writeStored(slot, text, store) || movedAside(key, slot, text, store) ? slot : null;
  }
}

// The members of a record read whole that its owner does not know (`known`, the names its
// reader reads; none when the record is a map or a list, whose every member is its owner's).
function besidesOf(value, known) {
  if (!known || !isObject(value)) return {};
  return Object.fromEntries(Object.entries(value).filter(([name]) => !known.has(name)));
}

// A value to write with the members kept beside it, the value's own first.
function withBesides(value, besides) {
  if (!isObject(value)) return value;
  return { ...value, ...Object.fromEntries(Object.entries(besides).filter(([name]) => !Object.hasOwn(value, name))) };
}

// The record kept under `key`, read once: `read` (value) is its owner's typed reader, which
// answers {ok: true, value: the record in its typed form, known: the names of the members it
// reads, when the record is an object of named members} or {ok: false}; `check` (value), when
// given, a further test of the typed record. `value` is the record when its text reads as JSON
// (strictly: no member named twice, no more than a record may hold), `read` takes it and
// `check` holds, else a fresh copy of the default, the text then set aside; `fault` says why
// it did not read when the reading tells (./stored.js `decodeStored`). `setAside ()` sets the
// text as read aside later (a check the engine makes); `write (value)` stores a value with
// the members of other names the record held as read, refused while a text that did not hold
// could not be set aside, so that it is never overwritten; `asides ()` lists every text set
// aside for the key ({key, text}), and the one that could not be, still held under the key
// itself ({key, text, held: true}); `unread` tells whether the text read did not hold.
export function keptRecord(key, { store, read = (value) => ({ ok: true, value }), check = () => true } = {}) {
  const text = storedText(key, store);
  const decoded = text === null ? null : decodeStored(key, text);
  const typed = decoded?.ok ? read(decoded.value) : null;
  const holds = text === null || (typed?.ok === true && check(typed.value));
  let besides = holds && text !== null ? besidesOf(decoded.value, typed.known) : {};
  let guarded = false;
  const record = {
    value: text !== null && holds ? typed.value : storedDefault(key),
    text,
    unread: !holds,
    fault: decoded?.fault ?? null,
    setAside() {
      besides = {};
      if (text === null) return true;
      guarded = setAside(key, text, store) === null;
      return !guarded;
    },
    write: (value) => !guarded && writeStored(key, withBesides(value, besides), store),
    asides: () => [...setAsideTexts(key, store), ...(guarded ? [{ key, text, held: true }] : [])],
  };
  if (!holds) record.setAside();
  return record;
}
