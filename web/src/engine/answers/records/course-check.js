// The reader of the engine's `course_check` answer: whether the exercise passed, the engine's
// sentence, each case with its verdict, each rule and whether it holds, what went wrong, where
// to look, and the estimate's figures. Answers {ok: true, value} with every list given, or
// {ok: false, error}.
import { answered, isObject } from '../reading.js';
import { failureOf, isText, listOf, unreadable } from './members.js';

const COMMAND = 'course_check';

export function readCourseCheck(answer) {
  const failure = failureOf(COMMAND, answer);
  if (failure) return failure;
  if (typeof answer.passed !== 'boolean') return unreadable(COMMAND, 'says not whether the exercise passed');
  return answered({
    ...answer,
    passed: answer.passed,
    statement: isText(answer.statement) ? answer.statement : '',
    cases: listOf(answer.cases)
      .filter(isObject)
      .map((c) => ({ ...c, passed: c.passed === true, statement: isText(c.statement) ? c.statement : '' })),
    constraints: listOf(answer.constraints)
      .filter(isObject)
      .map((c) => ({ ...c, holds: c.holds === true, text: String(c.text ?? '') })),
    what_went_wrong: listOf(answer.what_went_wrong)
      .filter(isObject)
      .map((w) => ({ ...w, text: String(w.text ?? '') })),
    pointer: isText(answer.pointer) ? answer.pointer : null,
    figures: isText(answer.estimate?.figures) && answer.estimate.figures !== '' ? answer.estimate.figures : null,
  });
}
