// The reader of the engine's `course_hint` answer: the hint's level, label and words, whether
// more follow, where to look, and whether the program already passes. Answers {ok: true,
// value: {level, label, hint, more, pointer, passed}} or {ok: false, error}.
import { answered } from '../reading.js';
import { failureOf, isCount, isText, unreadable } from './members.js';

const COMMAND = 'course_hint';

export function readCourseHint(answer) {
  const failure = failureOf(COMMAND, answer);
  if (failure) return failure;
  if (!isCount(answer.level)) return unreadable(COMMAND, 'gives no level');
  return answered({
    level: answer.level,
    label: isText(answer.label) ? answer.label : '',
    hint: isText(answer.hint) ? answer.hint : '',
    more: answer.more === true,
    pointer: isText(answer.pointer) ? answer.pointer : '',
    passed: answer.passed === true,
  });
}
