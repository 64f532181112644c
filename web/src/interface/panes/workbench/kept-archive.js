// The Workbench as it is kept on the device, read back: its specification and its archive,
// every entry sealed over what it shows. The engine verifies the seals' signatures when it
// takes the archive up; the page first checks that each seal binds what stands beside it, so
// that an archive whose costs or programs were edited is never shown, searched from or
// named best, whichever engine the page has.
import { isObject } from '../../../engine/answers/reading.js';
import { all, fields, listOf, mapOf, matching, number, object, oneOf, orNull, readShape, text, tuple, where, whole } from '../../stores/record-shape.js';
import { MEASURES, WEIGHED } from './workbench.js';

const DIGEST = matching(/^[0-9a-f]{64}$/);
const MEASURE = oneOf(...MEASURES);

// The specification as the form builds it: its task, reference, the sizes of each input, the
// connectivity, the weight of each weighed measure, the map's two axes and the gates allowed.
const SPEC = fields(
  { task: oneOf('prepares', 'equivalent'), reference: text, cost: mapOf(number, oneOf(...WEIGHED)), axes: tuple(MEASURE, MEASURE) },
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
  fields({ spec: DIGEST, entries: listOf(ENTRY), cells: mapOf(whole(), matching(/^\d+,\d+$/)), stats: STATS }, { seen: listOf(text) }),
  where((archive) => Object.values(archive.cells).every((i) => i < archive.entries.length)),
);

// A stored value read whole as a kept Workbench: a specification and an archive, every member
// of its kind at every depth; {ok: true, value} or {ok: false, fault}.
export const readKeptWorkbench = (value) => readShape(fields({ spec: SPEC, archive: ARCHIVE }), value);

const samePair = (a, b) => Array.isArray(a) && Array.isArray(b) && a.length === 2 && b.length === 2 && a.every((v, i) => v === b[i]);

// Whether an entry carries a seal whose request and result are what the entry shows in the
// archive `spec`: its program, proposer and parent, its cost, axes and strength (a seal's
// strength null standing for none).
function bound(entry, spec) {
  if (!isObject(entry) || !isObject(entry.sealed)) return false;
  const { request, result, receipt } = entry.sealed;
  if (!isObject(request) || !isObject(result) || !isObject(receipt)) return false;
  return (
    request.workbench === spec &&
    request.source === entry.source &&
    request.proposer === entry.proposer &&
    request.parent === (entry.parent ?? null) &&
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
