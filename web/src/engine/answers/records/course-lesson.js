// The reader of the engine's `course_lesson` answer: one lesson's place in the course, its
// text, exercise, requirements, starter, hints and neighbours. Answers {ok: true, value} with
// every member given (no starter, previous or next: null), or {ok: false, error}.
import { answered } from '../reading.js';
import { failureOf, isCount, isText, listOf, unreadable } from './members.js';

const COMMAND = 'course_lesson';
const textOf = (v) => (isText(v) ? v : '');
const idOrNone = (v) => (isText(v) && v !== '' ? v : null);

export function readCourseLesson(answer) {
  const failure = failureOf(COMMAND, answer);
  if (failure) return failure;
  if (!isText(answer.id)) return unreadable(COMMAND, 'names no lesson');
  return answered({
    id: answer.id,
    number: isCount(answer.number) ? answer.number : null,
    of: isCount(answer.of) ? answer.of : null,
    unit_title: textOf(answer.unit_title),
    title: textOf(answer.title),
    text: textOf(answer.text),
    task: textOf(answer.task),
    requirements: listOf(answer.requirements).filter(isText),
    starter: isText(answer.starter) ? answer.starter : null,
    hints: listOf(answer.hints).filter(isText),
    previous: idOrNone(answer.previous),
    next: idOrNone(answer.next),
  });
}
