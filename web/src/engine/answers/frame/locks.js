// What `locks` answers, one reader per operation the page calls:
// - "check": a proposal against the rules, change by change: {ok, changes: [{index, line,
//   breaches: [{rule, why}]}], allowed: [index], held: [[first, last]], unread};
// - "brief": the rules as the assistant is told them, {rules: [sentence], none};
// - "held": the held line ranges and the operations inside them, {held, ops}.
// Each answers {ok: true, value} or {ok: false, error}: the check as the engine gave it (its
// lists checked), the brief's sentences, the held ranges and operations.
import { answered, failed } from '../reading.js';
const isIndex = (n) => Number.isInteger(n) && n >= 0;
const isRange = (r) => Array.isArray(r) && r.length === 2 && r.every(isIndex);

function refusal(answer, what) {
  if (answer === null || typeof answer !== 'object' || Array.isArray(answer)) return `the rules' ${what} answered no object`;
  if (typeof answer.error === 'string' && answer.error !== '') return answer.error;
  return null;
}

export function readLocksCheck(answer) {
  const refused = refusal(answer, 'check');
  if (refused) return failed(refused);
  if (!Array.isArray(answer.changes)) return failed("the rules' check holds no list of changes");
  const broken = answer.changes.findIndex(
    (c) => !isIndex(c?.index) || !Array.isArray(c.breaches) || !c.breaches.every((b) => typeof b?.why === 'string'),
  );
  if (broken >= 0) return failed(`the rules' check of change ${broken + 1} does not hold its breaches`);
  if (!Array.isArray(answer.allowed) || !answer.allowed.every(isIndex)) return failed("the rules' check holds no list of allowed changes");
  if (!Array.isArray(answer.held) || !answer.held.every(isRange)) return failed("the rules' check holds no list of held lines");
  return answered(answer);
}

export function readLocksBrief(answer) {
  const refused = refusal(answer, 'brief');
  if (refused) return failed(refused);
  if (!Array.isArray(answer.rules) || !answer.rules.every((r) => typeof r === 'string')) {
    return failed("the rules' brief holds no list of sentences");
  }
  return answered(answer.rules);
}

export function readLocksHeld(answer) {
  const refused = refusal(answer, 'held lines');
  if (refused) return failed(refused);
  if (!Array.isArray(answer.held) || !answer.held.every(isRange)) return failed("the held lines answer holds no list of ranges");
  if (!Array.isArray(answer.ops) || !answer.ops.every(isIndex)) return failed('the held lines answer holds no list of operations');
  return answered({ held: answer.held, ops: answer.ops });
}
