import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readCourse } from '../../../engine/answers/records/course.js';
import { readCourseCheck } from '../../../engine/answers/records/course-check.js';
import { readCourseLesson } from '../../../engine/answers/records/course-lesson.js';
import { courseCalls, courseState, lessonIds, progressStore, startingLesson } from './course-state.js';
import { memoryStore } from '../../stores/memory-store.js';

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
  const listing = readCourse(engineAnswer('course_en')).value;
  assert.equal(lessonIds(listing).length, listing.lessons);
  assert.equal(startingLesson(listing, { lessons: {}, current: null }), 'first-circuit');
});

const KEY = 'kiv.velmora.course';
const SCHEMA = 'kiv.zuverur.learn-progress/1';
const written = (store) => JSON.parse(store.map.get(KEY));

test('the progress record: laid over a fresh one, counted per lesson, the first pass keeps its time, reset stores a fresh one', () => {
  let clock = 100;
  const stored = { schema: SCHEMA, lessons: { one: { passed: false, checks: 2, hints: 1 } }, current: 'one' };
  const memory = memoryStore({ [KEY]: JSON.stringify(stored) });
  const store = progressStore({ store: memory, now: () => clock });
  assert.equal(store.get().kept, 'only in this browser; nothing is sent anywhere');
  store.checked('one', true);
  clock = 200;
  store.checked('one', true);
  store.checked('two', false);
  assert.deepEqual(written(memory).lessons, { one: { passed: true, checks: 4, hints: 1, passed_at: 100 }, two: { passed: false, checks: 1, hints: 0 } });
  assert.equal(store.passed('one'), true);
  store.reset();
  assert.deepEqual(written(memory), { schema: SCHEMA, kept: 'only in this browser; nothing is sent anywhere', lessons: {}, current: null });
  assert.equal(store.unread, false);
  assert.deepEqual(store.asides(), []);
});

test('progress that does not read, cut short or edited, is set aside as it was; the fresh progress written after it leaves it there', () => {
  const whole = JSON.stringify({ schema: SCHEMA, lessons: { one: { passed: true } }, current: 'one' });
  for (const [what, text] of [
    ['cut short', whole.slice(0, 40)],
    ['another schema', whole.replace('learn-progress/1', 'learn-progress/9')],
    ...[null, [], 'x'].map((lessons) => [`lessons ${JSON.stringify(lessons)}`, JSON.stringify({ schema: SCHEMA, lessons, current: null })]),
    ['a lesson shown that is not a name', JSON.stringify({ schema: SCHEMA, lessons: {}, current: 7 })],
    ['a lesson whose record is not an object', JSON.stringify({ schema: SCHEMA, lessons: { one: true }, current: null })],
    // A member of another kind anywhere sets the whole record aside, not only the lesson.
    ...[
      ['checks', 'many'],
      ['checks', null],
      ['checks', -1],
      ['checks', 2.5],
      ['checks', 1e300],
      ['checks', 2 ** 53],
      ['checks', [3]],
      ['hints', '1'],
      ['hints', { level: 1 }],
      ['passed', 'yes'],
      ['passed', 1],
      ['passed_at', -5],
      ['passed_at', '2024-01-01'],
    ].map(([name, value]) => [
      `a lesson's ${name} ${JSON.stringify(value)}`,
      JSON.stringify({ schema: SCHEMA, lessons: { one: { passed: true, checks: 3, hints: 0 }, two: { passed: false, checks: 1, hints: 0, [name]: value } }, current: 'one' }),
    ]),
    ['checks past the range of a double', `{"schema":"${SCHEMA}","lessons":{"one":{"passed":false,"checks":1e400,"hints":0}},"current":null}`],
    ['kept that is not a text', JSON.stringify({ schema: SCHEMA, kept: ['here'], lessons: {}, current: null })],
    ['a lesson shown that is an object', JSON.stringify({ schema: SCHEMA, lessons: {}, current: { id: 'one' } })],
    ['no lessons', JSON.stringify({ schema: SCHEMA, current: null })],
  ]) {
    const memory = memoryStore({ [KEY]: text });
    const store = progressStore({ store: memory });
    assert.deepEqual([store.unread, store.get().lessons, store.get().current], [true, {}, null], what);
    store.showing('two');
    assert.equal(written(memory).current, 'two', what);
    assert.deepEqual(store.asides(), [{ key: `${KEY}-set-aside`, text }], what);
    // Read again, the fresh progress holds and the damaged text stays where it was put.
    assert.equal(progressStore({ store: memory }).unread, false, what);
    assert.equal(memory.map.get(`${KEY}-set-aside`), text, what);
  }
});

test('progress the page wrote before still reads: a lesson not yet passed has no time, the lesson shown may be left out', () => {
  for (const stored of [
    { schema: SCHEMA, lessons: { one: { passed: false, checks: 0, hints: 0 } } },
    { schema: SCHEMA, kept: 'only in this browser; nothing is sent anywhere', lessons: { one: { passed: true, checks: 2, hints: 3, passed_at: 1765000000000 } }, current: 'one' },
    { schema: SCHEMA, lessons: {}, current: null, later: { kept: 'beside it' } },
  ]) {
    const memory = memoryStore({ [KEY]: JSON.stringify(stored) });
    const store = progressStore({ store: memory });
    assert.deepEqual([store.unread, store.get().lessons, store.asides()], [false, stored.lessons, []], JSON.stringify(stored));
  }
});

test('a hint counts only when it is further than the lesson had; a refused write is told, the progress kept in memory', () => {
  let refused = 0;
  const store = progressStore({ store: memoryStore({}, { refusing: true }), onRefused: () => (refused += 1) });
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
  const lesson = readCourseLesson(engineAnswer('course_lesson_first')).value;
  state.show(lesson);
  const check = readCourseCheck(engineAnswer('course_check_first_starter')).value;
  state.checked(lesson.id, lesson.starter, check);
  assert.equal(state.reusable(lesson.starter), check);
  assert.equal(state.reusable(`${lesson.starter}x q[0];\n`), null);
  state.show(readCourseLesson(engineAnswer('course_lesson_superposition')));
  assert.equal(state.reusable(lesson.starter), null);
});

test('the course’s calls go to the engine in the page’s language and come back read', async () => {
  const asked = [];
  const answers = { course: engineAnswer('course_en'), courseLesson: engineAnswer('course_lesson_first'), courseCheck: { statement: 'Passed.' }, courseHint: engineAnswer('course_hint_first_1') };
  const engine = Object.fromEntries(Object.entries(answers).map(([name, answer]) => [name, async (...args) => (asked.push([name, ...args]), answer)]));
  const calls = courseCalls(engine, 'zh-CN');
  assert.equal((await calls.listing()).value.lessons, engineAnswer('course_en').lessons);
  assert.equal((await calls.lesson('first-circuit')).value.id, 'first-circuit');
  assert.deepEqual(await calls.check('first-circuit', 'p'), { ok: false, error: "the engine's course_check answer says not whether the exercise passed" });
  assert.equal((await calls.hint('first-circuit', 'p', 1)).value.level, 1);
  assert.deepEqual(asked, [
    ['course', 'zh-CN'],
    ['courseLesson', 'first-circuit', 'zh-CN'],
    ['courseCheck', 'first-circuit', 'p', 'zh-CN'],
    ['courseHint', 'first-circuit', 'p', 1, 'zh-CN'],
  ]);
});
