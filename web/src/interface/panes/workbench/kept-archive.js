// The Workbench as it is kept on the device, read back: its specification and its archive,
// every entry sealed over what it shows. The engine verifies the seals' signatures when it
// takes the archive up (on this computer, also that this computer's key made every one);
// the page first checks that each seal binds what stands beside it and that the members no
// seal of an entry covers (ids, counters, cells) are what the sealed entries give, so that an
// archive whose costs, programs, ids or counters were edited is never shown, searched from
// or named best, whichever engine the page has.
import { isObject } from '../../../engine/answers/reading.js';
import { all, byMembers, fields, listOf, mapOf, matching, number, object, oneOf, orNull, readShape, text, tuple, where, whole } from '../../stores/record-shape.js';
import { MEASURES, WEIGHED } from './workbench.js';
import { didOfKey } from '../../../engine/did-key.js';

const DIGEST = matching(/^[0-9a-f]{64}$/);
const MEASURE = oneOf(...MEASURES);

// The specification as the form builds it: its task, reference, the sizes of each input, the
// connectivity, the weight of each weighed measure, the map's two axes and the gates allowed. A
// weight of a measure this page does not weigh (a later page's) is kept beside the others.
const SPEC = fields(
  { task: oneOf('prepares', 'equivalent'), reference: text, cost: fields({}, Object.fromEntries(WEIGHED.map((m) => [m, number]))), axes: tuple(MEASURE, MEASURE) },
  { name: text, inputs: mapOf(listOf(whole())), connectivity: oneOf('all', 'line'), gates: listOf(text) },
);

// The archive as the engine writes it: every entry with its program, proposer, cost, place on
// the two axes, strength and evaluation count (its seal is the check below's and the engine's),
// each cell naming an entry it holds, the texts seen and the counters.
const ENTRY = fields(
  { id: text, proposer: text, source: text, cost: number, axes: tuple(whole(), whole()), strength: text, at: whole() },
  { parent: orNull(text), note: orNull(text), sealed: orNull(object) },
);
const STATS = fields(
  { evaluations: whole(), verified: whole(), kept: whole(), improvements: whole(), duplicates: whole(), seconds: number },
  { joules: orNull(number) },
);
const ARCHIVE = all(
  fields({ spec: DIGEST, entries: listOf(ENTRY, { id: byMembers('id') }), cells: mapOf(whole(), matching(/^\d+,\d+$/)), stats: STATS }, { seen: listOf(text), seal: object }),
  where((archive) => Object.values(archive.cells).every((i) => i < archive.entries.length)),
);

// A stored value read whole as a kept Workbench: a specification and an archive, every member
// of its kind at every depth; {ok: true, value} or {ok: false, fault}.
export const readKeptWorkbench = (value) => readShape(fields({ spec: SPEC, archive: ARCHIVE }), value);

const samePair = (a, b) => Array.isArray(a) && Array.isArray(b) && a.length === 2 && b.length === 2 && a.every((v, i) => v === b[i]);

// Whether an entry carries a seal whose request and result are what the entry shows in the
// archive `spec`: its program, proposer and parent, its id where the seal names one, its cost,
// axes and strength (a seal's strength null standing for none).
function bound(entry, spec) {
  if (!isObject(entry) || !isObject(entry.sealed)) return false;
  const { request, result, receipt } = entry.sealed;
  if (!isObject(request) || !isObject(result) || !isObject(receipt)) return false;
  return (
    request.workbench === spec &&
    request.source === entry.source &&
    request.proposer === entry.proposer &&
    request.parent === (entry.parent ?? null) &&
    (request.id === undefined || request.id === entry.id) &&
    typeof result.cost === 'number' &&
    result.cost === entry.cost &&
    samePair(result.axes, entry.axes) &&
    (result.strength ?? '') === entry.strength
  );
}

// The id of the first entry of the archive that is not sealed over what it shows (by its
// place, "e" and its index, when it names none), or null when every one is.
export function unboundEntry(archive) {
  const at = archive.entries.findIndex((entry) => !bound(entry, archive.spec));
  if (at < 0) return null;
  const { id } = archive.entries[at] ?? {};
  return typeof id === 'string' ? id : `e${at}`;
}

// A program's words, as the engine tells a text seen before: white space does not count.
const words = (source) => source.split(/\s+/u).filter(Boolean).join(' ');
const cellOf = (entry) => `${entry.axes[0]},${entry.axes[1]}`;

// The cells and the improvements the entries give, each kept as the engine keeps one: only
// when it is cheaper than its cell's elite, an improvement when cheaper than every one before.
function replayed(entries) {
  const cells = {};
  let best = null;
  let improvements = 0;
  for (const [i, entry] of entries.entries()) {
    const elite = cells[cellOf(entry)];
    if (elite !== undefined && !(entry.cost < entries[elite].cost)) return null;
    if (best !== null && entry.cost < best) improvements += 1;
    if (best === null || entry.cost < best) best = entry.cost;
    cells[cellOf(entry)] = i;
  }
  return { cells, improvements };
}

const sameCells = (a, b) => isObject(a) && Object.keys(a).length === Object.keys(b).length && Object.entries(b).every(([k, v]) => a[k] === v);

// Why the members of an archive whose entries are bound are not what its sealed entries give,
// as the key of the page's words and their values, or null when they are: each entry named
// "e" and its place, no program kept twice, its cells those the entries give, its counters
// kept and improvements as the entries make them and one evaluation a text seen.
export function unheldMembers(archive) {
  const { entries, stats, cells, seen } = archive;
  const kept = new Map();
  for (const [i, entry] of entries.entries()) {
    if (entry.id !== `e${i}`) return { key: 'workbench.misnamed', params: { id: entry.id, place: i } };
    const before = kept.get(words(entry.source));
    if (before !== undefined) return { key: 'workbench.copied', params: { id: entry.id, of: before } };
    kept.set(words(entry.source), entry.id);
  }
  const given = replayed(entries);
  if (given === null || !sameCells(cells, given.cells)) return { key: 'workbench.cells_unheld', params: {} };
  const seenCount = Array.isArray(seen) ? new Set(seen).size : null;
  if (!isObject(stats) || stats.kept !== entries.length || stats.improvements !== given.improvements || (seenCount !== null && stats.evaluations !== seenCount)) {
    return {
      key: 'workbench.counts_unheld',
      params: { kept: stats?.kept, improvements: stats?.improvements, evaluations: stats?.evaluations, entries: entries.length, made: given.improvements, seen: seenCount ?? '?' },
    };
  }
  return null;
}

// The first entry, or the archive itself, whose seal names a key other than `did`'s, as
// {id, signer} (id null for the archive's own seal), or null. For the browser, whose engine
// checks each seal against the key it names and knows no other.
export function foreignSeal(archive, did) {
  for (const entry of archive.entries) {
    const signer = didOfKey(entry.sealed?.receipt?.key);
    if (signer !== did) return { id: entry.id, signer };
  }
  if (archive.seal !== undefined && didOfKey(archive.seal?.key) !== did) return { id: null, signer: didOfKey(archive.seal?.key) };
  return null;
}
