import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readCourse } from './course.js';
import { readCourseLesson } from './course-lesson.js';
import { readCourseCheck } from './course-check.js';
import { readCourseHint } from './course-hint.js';

test('the course reads as its units of lessons, its count and its companion', () => {
  const answer = engineAnswer('course_en');
  const read = readCourse(answer).value;
  assert.equal(read.lessons, answer.lessons);
  assert.deepEqual(read.units[0].lessons[0], { id: 'first-circuit', number: 1, title: answer.units[0].lessons[0].title });
  assert.equal(read.units.flatMap((u) => u.lessons).length, answer.lessons);
  assert.equal(read.companions[0].url, 'https://quantum.country/');
});

test('a lesson reads whole; the first has no previous and a starter', () => {
  const first = readCourseLesson(engineAnswer('course_lesson_first')).value;
  assert.deepEqual([first.id, first.number, first.of, first.previous, first.next], ['first-circuit', 1, 21, null, 'bit-order']);
  assert.equal(typeof first.starter, 'string');
  assert.equal(first.hints.length, 2);
  assert.equal(readCourseLesson(engineAnswer('course_lesson_superposition')).value.previous, 'bit-order');
});

test('a check reads as passed or not, with what went wrong and where to look', () => {
  const starter = readCourseCheck(engineAnswer('course_check_first_starter')).value;
  assert.equal(starter.passed, false);
  assert.equal(starter.what_went_wrong[0].kind, 'distribution');
  assert.match(starter.pointer, /^Look first/);
  assert.equal(starter.cases[0].verdict.level, 'proof');
  assert.equal(starter.figures, null);
  const passing = readCourseCheck(engineAnswer('course_check_first_passing')).value;
  assert.deepEqual([passing.passed, passing.what_went_wrong], [true, []]);
});

test('the course’s hints read by level, the last saying no more follow', () => {
  const cases = [
    ['course_hint_first_1', { level: 1, more: true, passed: false }],
    ['course_hint_first_2', { level: 2, more: false, passed: false }],
    ['course_hint_first_passing', { level: 1, more: true, passed: true }],
  ];
  for (const [call, expected] of cases) {
    const read = readCourseHint(engineAnswer(call)).value;
    assert.deepEqual({ level: read.level, more: read.more, passed: read.passed }, expected, call);
    assert.equal(read.hint, engineAnswer(call).hint);
  }
});

test('answers not of their command’s shape fail with why; an unknown lesson with the engine’s words', () => {
  const cases = [
    [readCourse, { lessons: 3 }, /no units/],
    [readCourseLesson, engineAnswer('course_lesson_unknown'), /^no-such-lesson: no such lesson/],
    [readCourseLesson, { title: 'x' }, /names no lesson/],
    [readCourseCheck, { statement: 'Passed.' }, /whether the exercise passed/],
    [readCourseHint, { hint: 'x' }, /no level/],
    [readCourseHint, [], /not an object/],
  ];
  for (const [reader, answer, error] of cases) {
    const read = reader(answer);
    assert.equal(read.ok, false, reader.name);
    assert.match(read.error, error, reader.name);
  }
});
