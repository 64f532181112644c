// The Workbench as it is kept on the device, read back: its specification and its archive,
// every entry sealed over what it shows. The engine verifies the seals' signatures when it
// takes the archive up; the page first checks that each seal binds what stands beside it, so
// that an archive whose costs or programs were edited is never shown, searched from or
// named best, whichever engine the page has.
import { isObject } from '../../../engine/answers/reading.js';

// Whether a stored value reads as a kept Workbench: a specification and an archive whose
// entries are a list.
export const isKeptWorkbench = (v) => isObject(v.spec) && isObject(v.archive) && Array.isArray(v.archive.entries);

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
