import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readCourse } from '../../../engine/answers/records/course.js';
import { readCourseCheck } from '../../../engine/answers/records/course-check.js';
import { readCourseLesson } from '../../../engine/answers/records/course-lesson.js';
import { courseState, lessonIds, progressStore, startingLesson } from './course-state.js';

const LISTING = {
  lessons: 4,
  units: [
    { title: 'A', lessons: [{ id: 'one' }, { id: 'two' }] },
    { title: 'Empty', lessons: [] },
    { title: 'B', lessons: [{ id: 'three' }, { id: 'four' }] },
  ],
};

test('opening shows the lesson last shown, else the first not passed, else the first of the first unit', () => {
  const passed = (...ids) => Object.fromEntries(ids.map((id) => [id, { passed: true }]));
  const cases = [
    [{ lessons: {}, current: null }, 'one'],
    [{ lessons: passed('one', 'two'), current: null }, 'three'],
    [{ lessons: passed('one', 'two'), current: 'gone' }, 'three'],
    [{ lessons: passed('one', 'two'), current: 'four' }, 'four'],
    [{ lessons: { one: { passed: 'yes' } }, current: null }, 'one'],
    [{ lessons: passed('one', 'two', 'three', 'four'), current: null }, 'one'],
  ];
  for (const [progress, expected] of cases) assert.equal(startingLesson(LISTING, progress), expected, JSON.stringify(progress));
  assert.equal(startingLesson({ lessons: 0, units: [] }, { lessons: {}, current: null }), null);
});

test('the engine’s course opens on its first lesson', () => {
  const listing = readCourse(engineAnswer('course_en'));
  assert.equal(lessonIds(listing).length, listing.lessons);
  assert.equal(startingLesson(listing, { lessons: {}, current: null }), 'first-circuit');
});

test('the progress record: laid over a fresh one, counted per lesson, the first pass keeps its time, reset stores a fresh one', () => {
  const writes = [];
  let clock = 100;
  const stored = { schema: 'kiv.zuverur.learn-progress/1', lessons: { one: { passed: false, checks: 2, hints: 1 } }, current: 'one' };
  const store = progressStore({ read: () => stored, write: (v) => writes.push(structuredClone(v)), now: () => clock });
  assert.equal(store.get().kept, 'only in this browser; nothing is sent anywhere');
  store.checked('one', true);
  clock = 200;
  store.checked('one', true);
  store.checked('two', false);
  assert.deepEqual(writes.at(-1).lessons, { one: { passed: true, checks: 4, hints: 1, passed_at: 100 }, two: { passed: false, checks: 1, hints: 0 } });
  assert.equal(store.passed('one'), true);
  store.reset();
  assert.deepEqual(writes.at(-1), { schema: 'kiv.zuverur.learn-progress/1', kept: 'only in this browser; nothing is sent anywhere', lessons: {}, current: null });

  for (const lessons of [null, [], 'x']) {
    const other = progressStore({ read: () => ({ ...stored, lessons }), write: () => {} });
    assert.deepEqual(other.get().lessons, {}, JSON.stringify(lessons));
    assert.equal(other.get().current, null);
  }
});

test('a hint counts only when it is further than the lesson had; a refused write is told, the progress kept in memory', () => {
  let refused = 0;
  const store = progressStore({ read: () => null, write: () => false, onRefused: () => (refused += 1) });
  assert.equal(store.hinted('one', 1), true);
  assert.equal(store.hinted('one', 1), false);
  assert.equal(store.hints('one'), 1);
  assert.equal(refused, 1);
  store.checked('one', true);
  assert.deepEqual([store.passed('one'), store.passedCount(), refused], [true, 1, 2]);
});

test('only the latest lesson asked for is shown; a check is reused only while the editor holds the program it checked', () => {
  const state = courseState();
  const first = state.ask();
  const second = state.ask();
  assert.deepEqual([state.latest(first), state.latest(second)], [false, true]);
  const lesson = readCourseLesson(engineAnswer('course_lesson_first'));
  state.show(lesson);
  const check = readCourseCheck(engineAnswer('course_check_first_starter'));
  state.checked(lesson.id, lesson.starter, check);
  assert.equal(state.reusable(lesson.starter), check);
  assert.equal(state.reusable(`${lesson.starter}x q[0];\n`), null);
  state.show(readCourseLesson(engineAnswer('course_lesson_superposition')));
  assert.equal(state.reusable(lesson.starter), null);
});
