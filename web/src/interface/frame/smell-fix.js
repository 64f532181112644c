// The one-click fix of a smell that the critique offers: the engine's variant that fixes
// exactly that smell and is checked to be the same circuit, offered for review. A module of
// its own, loaded when a fix is first asked for, so it stays out of the page's first script.
import { messageOf } from '../../engine/operations.js';
import { readVariants } from '../../engine/answers/frame/variants.js';

// The engine's candidate that fixes exactly this one smell, or null. Only a candidate the
// engine found equivalent to the program is a fix: one it could not check ("unchecked", as
// for a wide program that is not all Clifford) may change what the program does, and the
// Fix button promises a result checked to be the same circuit. candidates: as readVariants
// gives them.
export function fixFor(candidates, message) {
  const fixes = (c) => c.changes.length === 1 && c.changes[0] === message;
  return candidates.find((c) => fixes(c) && c.equivalence.verdict === 'equivalent') ?? null;
}

// The fix of one smell from the engine's variants answer: {ok: true, value: candidate or
// null} or the reader's failure.
export function fixFromVariants(answer, message) {
  const read = readVariants(answer);
  return read.ok ? { ok: true, value: fixFor(read.value, message) } : read;
}

// The one-click fix of a smell: the engine's rewrite of that smell alone, offered for review.
export async function fixSmell(f, smell) {
  const { say, text } = f;
  const before = f.program();
  // A smell shown for another text than the editor's (the critique of the latest edit is
  // still to come) names places in that text: it is fixed once the critique of this one is in.
  const stale = () => say(text('frame.fix_stale'), 'bad');
  if (f.critiquedFor !== undefined && f.critiquedFor !== before) return (stale(), null);
  try {
    const fix = fixFromVariants(await f.engine.variants(before), smell.message);
    if (!fix.ok) {
      say(fix.error, 'bad');
      return null;
    }
    const candidate = fix.value;
    if (!candidate) {
      say(text('frame.no_rewrite'), 'bad');
      return null;
    }
    if (f.program() !== before) return (stale(), null);
    const outcome = await f.propose(candidate.qasm, { kind: 'engine', name: 'a fix' }, text('frame.fixed_note', { message: smell.message }), { all: true });
    if (!outcome) return null;
    if (!(outcome.accepted > 0)) {
      f.programView.shows('');
      say(text('frame.fix_blocked', { version: outcome.version }), 'bad');
      return outcome;
    }
    const why = candidate.equivalence.why ?? candidate.equivalence.verdict;
    f.programView.shows(text('frame.fixed_shows', { message: smell.message, why }));
    say(text('frame.fixed', { version: outcome.version }), 'ok');
    return outcome;
  } catch (failure) {
    say(messageOf(failure), 'bad');
    return null;
  }
}
