// The reader of the engine's `course` answer: the course's lessons counted, its units each with
// its title and lessons (id, number, title), and its companions. Answers {ok: true, value:
// {lessons, units, companions}} or {ok: false, error}.
import { answered, isObject } from '../reading.js';
import { failureOf, isCount, isText, listOf, unreadable } from './members.js';

const COMMAND = 'course';

const lessonEntry = (l) => ({ id: l.id, number: isCount(l.number) ? l.number : null, title: String(l.title ?? '') });

export function readCourse(answer) {
  const failure = failureOf(COMMAND, answer);
  if (failure) return failure;
  if (!Array.isArray(answer.units)) return unreadable(COMMAND, 'holds no units');
  const units = answer.units.filter(isObject).map((unit) => ({
    title: String(unit.title ?? ''),
    lessons: listOf(unit.lessons)
      .filter((l) => isObject(l) && isText(l.id))
      .map(lessonEntry),
  }));
  const companions = listOf(answer.companions)
    .filter(isObject)
    .map((c) => ({ title: isText(c.title) ? c.title : null, url: String(c.url ?? ''), summary: isText(c.summary) ? c.summary : null }));
  return answered({ lessons: isCount(answer.lessons) ? answer.lessons : null, units, companions });
}
