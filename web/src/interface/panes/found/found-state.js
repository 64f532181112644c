// The finds as the Found pane holds them, without the page: the stored record laid over the
// empty one, one find per kind and program, the newest unsaved ones kept.
import { isObject } from '../../../engine/answers/reading.js';

// Unsaved items beyond this many, the oldest first, are let go; saved ones are all kept.
export const UNSAVED_KEPT = 40;

const count = (v) => (Number.isInteger(v) && v >= 0 ? v : 0);

// One find per kind and program: the kind, ":", and the trimmed source (or title).
export function foundKey(item) {
  const source = typeof item.source === 'string' ? item.source.trim() : '';
  return `${item.kind}:${source || String(item.title ?? '').trim()}`;
}

// Whether a stored value reads as the finds: its items, when given, a list of objects; its
// counts, when given, whole numbers from 0.
export const isFoundRecord = (v) =>
  (v.items === undefined || (Array.isArray(v.items) && v.items.every(isObject))) &&
  ['flagged', 'saved'].every((name) => v[name] === undefined || (Number.isInteger(v[name]) && v[name] >= 0));

// The stored record laid over the empty one.
export function foundRecord(stored) {
  const record = isObject(stored) ? stored : {};
  return {
    items: Array.isArray(record.items) ? record.items.filter(isObject) : [],
    flagged: count(record.flagged),
    saved: count(record.saved),
  };
}

// The record with the item added first, unsaved, unless one of its key is there; the unsaved
// items past the first 40 dropped. Answers {record, added}.
export function flagInto(record, item) {
  const key = foundKey(item);
  if (record.items.some((kept) => kept.key === key)) return { record, added: false };
  let unsaved = 0;
  const items = [{ ...item, key, saved: false }, ...record.items].filter((kept) => kept.saved || (unsaved += 1) <= UNSAVED_KEPT);
  return { record: { ...record, items, flagged: record.flagged + 1 }, added: true };
}
