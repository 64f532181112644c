// The reader of the engine's `discover_submit` answer: the archive and summary (as every
// discovery answer), and the outcome of the one program judged — a duplicate, not verified
// (why, and the rule it broke when it points one out), verified, kept (its id) or an
// improvement. Answers {ok: true, value: {archive, summary, outcome}} or {ok: false, error}.
import { answered, isObject } from '../reading.js';
import { isText, unreadable } from './members.js';
import { readArchiveAnswer } from './discover-start.js';

const COMMAND = 'discover_submit';

export function readDiscoverSubmit(answer) {
  const read = readArchiveAnswer(COMMAND, answer);
  if (!read.ok) return read;
  const outcome = answer.outcome;
  if (!isObject(outcome)) return unreadable(COMMAND, 'says nothing of the program judged');
  const evaluation = isObject(outcome.evaluation) ? outcome.evaluation : {};
  return answered({
    ...read.value,
    outcome: {
      ...outcome,
      duplicate: outcome.duplicate === true,
      improvement: outcome.improvement === true,
      kept: isText(outcome.kept) ? outcome.kept : null,
      evaluation: { ...evaluation, verified: evaluation.verified === true, aberration: isObject(evaluation.aberration) ? evaluation.aberration : null },
    },
  });
}
