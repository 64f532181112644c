// The one rule for every record the page keeps: a record is checked when it is read, and a
// stored text that does not read as the record, or whose seal the engine does not find
// holding, is kept byte for byte under a set-aside key of its own (`setAsideKey`), never
// over another text set aside there, before anything may write the record's own key again.
// The owner then starts afresh and says so where the person looks, with the text offered for
// download. Anything can write the page's storage; nothing kept there is trusted unchecked,
// and nothing is lost unseen. What a record holds beside the members its owner knows (a later
// page's), in any object of named members at any depth, is written back with it every time;
// the owner never holds it, so nothing it sends carries it.
import { decodeStored, keepAside, put, RECORD_MOST_CHARS, removeStored, setAsideKey, storedDefault, storedText, writeStored } from './stored.js';
import { isObject } from '../../engine/answers/reading.js';

// Why a text kept under `key`, or set aside for it, does not read, when its reading tells: as
// its text reads (./stored.js `decodeStored`: {size}, {twice}, {place}, {kind}), else as its
// owner's typed reader finds it ({place}: the first member not of its kind); null when it
// reads, or when nothing tells.
function faultOf(key, text, read) {
  const decoded = decodeStored(key, text);
  if (!decoded.ok) return decoded.fault ?? null;
  const typed = read(decoded.value);
  return typed.ok || !typed.fault ? null : { place: typed.fault };
}

// A text kept aside ({key, text}, and `held` when it is still under its own key) with why it
// did not read, `fault`, told beside what is kept rather than as a part of it (not listed
// among its members).
const withFault = (aside, key, read) => Object.defineProperty(aside, 'fault', { value: faultOf(key, aside.text, read) });

// Every text set aside for a key, in the order they were set aside: [{key, text}], each with
// `fault` (`read`: the key's typed reader).
export function setAsideTexts(key, store, read = (value) => ({ ok: true, value })) {
  const kept = [];
  for (let n = 1; ; n += 1) {
    const text = storedText(setAsideKey(key, n), store);
    if (text === null) return kept;
    kept.push(withFault({ key: setAsideKey(key, n), text }, key, read));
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
  // Back where it was, as it was (a record's writer would write it as JSON of a text, and
  // refuse one past the most a record may hold).
  put(key, text, store);
  removeStored(slot, store);
  return false;
}

// Keeps `text` under the first free set-aside key of `key`, unless one holds that same text
// already, or, when the store has no room to copy it, moves it there. Answers the key it is
// kept under, or null when the store refused it.
export function setAside(key, text, store) {
  const kept = keepAside(key, text, store);
  if (kept !== null) return kept;
  let n = 1;
  while (storedText(setAsideKey(key, n), store) !== null) n += 1;
  return movedAside(key, setAsideKey(key, n), text, store) ? setAsideKey(key, n) : null;
}

// A value to write with what the record held beside its owner's members (`beside`, as its
// reader answers it: ./record-shape.js), at every depth where the value holds an object of
// named members, or a list, at the place the record read held one: the value's own members
// first, then those kept; a name the value holds is its own, and a place, a member or a list
// element the value no longer holds takes what was kept there with it. Answers [the value to
// write, what of `beside` it holds: all that is kept beside the record once it is written].
export function withBeside(value, beside) {
  if (!beside) return [value, null];
  if (Array.isArray(value)) {
    if (!beside.each) return [value, null];
    const { id, of } = beside.each;
    const held = new Map();
    const list = value.map((element) => {
      const key = id(element);
      const before = held.get(key) ?? [];
      const [written, inner] = withBeside(element, of.get(key)?.[before.length]);
      held.set(key, [...before, inner]);
      return written;
    });
    return [list, { each: { id, of: held } }];
  }
  if (!isObject(value)) return [value, null];
  const within = beside.within ?? {};
  const inside = [];
  const own = Object.entries(value).map(([name, member]) => {
    if (!Object.hasOwn(within, name)) return [name, member];
    const [written, inner] = withBeside(member, within[name]);
    if (inner) inside.push([name, inner]);
    return [name, written];
  });
  const kept = Object.entries(beside.members ?? {}).filter(([name]) => !Object.hasOwn(value, name));
  return [Object.fromEntries([...own, ...kept]), { members: Object.fromEntries(kept), within: Object.fromEntries(inside) }];
}

// The record kept under `key`, read once: `read` (value) is its owner's typed reader, which
// answers {ok: true, value: the record in its typed form (what the owner holds and sends: no
// member its reader does not know, at any depth), beside: what the record holds beside those,
// when it holds any (./record-shape.js)} or {ok: false}; `check` (value), when given, a
// further test of the typed record. `value` is the record when its text reads as JSON
// (strictly: no member named twice, no more than a record may hold), `read` takes it and
// `check` holds, else a fresh copy of the default, the text then set aside; `fault` says why
// it did not read when the reading tells (./stored.js `decodeStored`). `setAside ()` sets the
// text as read aside later (a check the engine makes); `write (value)` stores a value with
// what the record as read held beside its owner's members, at every depth (what a write
// leaves out is not kept from then on), refused while a text that did not hold could not be
// set aside, so that it is never overwritten; `asides ()` lists every text set aside for the
// key ({key, text}), and the one that could not be, still held under the key itself ({key,
// text, held: true}); `unread` tells whether the text read did not hold. `refused ()` tells
// why the latest write was not kept, until one is: {size} when the record written would hold
// more than a record may ({size}: its characters), else {full: true} (the storage refused
// it); null when the latest was kept, or while the write waits for a text to be set aside
// (that text's note says so). `watch (listener)` tells the listener every time that changes,
// so that the owner's note says it: a change the person made is never left unkept unseen.
export function keptRecord(key, { store, read = (value) => ({ ok: true, value }), check = () => true } = {}) {
  const text = storedText(key, store);
  const decoded = text === null ? null : decodeStored(key, text);
  const typed = decoded?.ok ? read(decoded.value) : null;
  const holds = text === null || (typed?.ok === true && check(typed.value));
  let beside = holds && text !== null ? (typed.beside ?? null) : null;
  let guarded = false;
  let refused = null;
  const watchers = [];
  const told = (why) => {
    if (JSON.stringify(why) === JSON.stringify(refused)) return;
    refused = why;
    for (const watcher of watchers) watcher(refused);
  };
  const record = {
    value: text !== null && holds ? typed.value : storedDefault(key),
    text,
    unread: !holds,
    fault: decoded?.fault ?? null,
    setAside() {
      beside = null;
      if (text === null) return true;
      guarded = setAside(key, text, store) === null;
      return !guarded;
    },
    write(value) {
      if (guarded) return false;
      const [written, held] = withBeside(value, beside);
      if (!writeStored(key, written, store, true)) {
        const size = JSON.stringify(written)?.length ?? 0;
        told(size > RECORD_MOST_CHARS ? { size } : { full: true });
        return false;
      }
      beside = held;
      told(null);
      return true;
    },
    refused: () => refused,
    watch: (watcher) => watchers.push(watcher),
    asides: () => [...setAsideTexts(key, store, read), ...(guarded ? [withFault({ key, text, held: true }, key, read)] : [])],
  };
  if (!holds) record.setAside();
  return record;
}
