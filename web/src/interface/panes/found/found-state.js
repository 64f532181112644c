// The finds as the Found pane holds them, without the page: the stored record laid over the
// empty one, one find per kind and program, the newest unsaved ones kept.
import { isObject } from '../../../engine/answers/reading.js';
import { byMembers, fields, flag, listOf, oneOf, readShape, text, whole } from '../../stores/record-shape.js';

// Unsaved items beyond this many, the oldest first, are let go; saved ones are all kept.
export const UNSAVED_KEPT = 40;

const count = (v) => (Number.isInteger(v) && v >= 0 ? v : 0);

// One find per kind and program: the kind, ":", and the trimmed source (or title).
export function foundKey(item) {
  const source = typeof item.source === 'string' ? item.source.trim() : '';
  return `${item.kind}:${source || String(item.title ?? '').trim()}`;
}

// A find as the pane keeps it: its kind, title, key and whether it is saved; where it came
// from, why, its program, the hand that proposed it and the person's note when given.
const HAND = fields({ kind: oneOf('person', 'assistant', 'agent', 'engine', 'origin') }, { name: text });
const ITEM = fields({ kind: text, title: text, key: text, saved: flag }, { where: text, why: text, source: text, by: HAND, note: text });
// A find is the one of its key, saved, noted or not.
const FOUND = fields({}, { items: listOf(ITEM, { id: byMembers('key') }), flagged: whole(), saved: whole() });

// The stored finds read whole: every item of its kinds, the counts whole numbers from 0;
// {ok: true, value} or {ok: false, fault}.
export const readFound = (value) => readShape(FOUND, value);
// Whether a find reads as one kept: the page keeps none it would not read back.
export const findReads = (item) => readShape(ITEM, item).ok;

// The stored record laid over the empty one.
export function foundRecord(stored) {
  const record = isObject(stored) ? stored : {};
  return {
    items: Array.isArray(record.items) ? record.items.filter(isObject) : [],
    flagged: count(record.flagged),
    saved: count(record.saved),
  };
}

// The record with the item added first, unsaved, unless one of its key is there or it does
// not read as a find; the unsaved items past the first 40 dropped. Answers {record, added}.
export function flagInto(record, item) {
  const key = foundKey(item);
  const find = { ...item, key, saved: false };
  if (!findReads(find) || record.items.some((kept) => kept.key === key)) return { record, added: false };
  let unsaved = 0;
  const items = [find, ...record.items].filter((kept) => kept.saved || (unsaved += 1) <= UNSAVED_KEPT);
  return { record: { ...record, items, flagged: record.flagged + 1 }, added: true };
}
