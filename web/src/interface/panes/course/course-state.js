// What the course pane holds, without the page: the listing, the lesson shown and the last
// check, which of several lessons asked for is the one to show, the person's progress record
// kept in this browser, and the course's engine calls with their readers.
import { storedDefault } from '../../stores/stored.js';
import { keptRecord } from '../../stores/set-aside.js';
import { fields, flag, mapOf, oneOf, orNull, readShape, text, whole } from '../../stores/record-shape.js';
import { isObject } from '../../../engine/answers/reading.js';
import { readCourse } from '../../../engine/answers/records/course.js';
import { readCourseCheck } from '../../../engine/answers/records/course-check.js';
import { readCourseHint } from '../../../engine/answers/records/course-hint.js';
import { readCourseLesson } from '../../../engine/answers/records/course-lesson.js';

const PROGRESS_KEY = 'kiv.velmora.course';
export const PROGRESS_SCHEMA = 'kiv.zuverur.learn-progress/1';

// A lesson's record as the pane writes it: passed or not, the checks made, the highest hint
// level received, and the time of the first pass once passed.
const LESSON = fields({}, { passed: flag, checks: whole(), hints: whole(), passed_at: whole() });
const PROGRESS = fields({ schema: oneOf(PROGRESS_SCHEMA), lessons: mapOf(LESSON) }, { kept: text, current: orNull(text) });

// The stored progress read whole: {ok: true, value} of the progress schema, every lesson's
// record of its kinds and the lesson last shown a name or none; else {ok: false, fault}.
export const readProgress = (value) => readShape(PROGRESS, value);

// The lesson ids of a read listing, in unit order.
export const lessonIds = (listing) => listing.units.flatMap((unit) => unit.lessons.map((lesson) => lesson.id));

// The lesson to show on opening: the one last shown when the listing holds it, else the first
// not passed, else the first lesson of the first unit (null when there is none).
export function startingLesson(listing, progress) {
  const ids = lessonIds(listing);
  if (ids.includes(progress.current)) return progress.current;
  return ids.find((id) => progress.lessons[id]?.passed !== true) ?? listing.units[0]?.lessons[0]?.id ?? null;
}

// The progress record and its accessors, read once from `store` (the page's local storage
// unless given): a stored record that does not read as progress (another schema, any member
// of another kind, at any depth) is set aside as it was and a fresh record begins; one that
// reads is laid over a fresh record. Every save replaces the whole record; a refused write leaves
// the progress in memory and tells `onRefused`.
export function progressStore({ store, now = () => Date.now(), onRefused = () => {} } = {}) {
  const kept = keptRecord(PROGRESS_KEY, { store, read: readProgress });
  const fresh = () => storedDefault(PROGRESS_KEY);
  let record = { ...fresh(), ...kept.value };
  const save = () => {
    if (!kept.write(record)) onRefused();
  };
  return {
    get: () => record,
    // Whether the stored record did not read (and was set aside); every text set aside.
    unread: kept.unread,
    asides: () => kept.asides(),
    // The lesson's record, made when it has none.
    lesson(id) {
      if (!isObject(record.lessons[id])) record.lessons[id] = { passed: false, checks: 0, hints: 0 };
      return record.lessons[id];
    },
    passed: (id) => record.lessons[id]?.passed === true,
    passedCount: () => Object.values(record.lessons).filter((l) => l?.passed === true).length,
    // Counts a check of the lesson; the first pass keeps its time.
    checked(id, passed) {
      const lesson = this.lesson(id);
      lesson.checks = (lesson.checks ?? 0) + 1;
      if (passed && lesson.passed !== true) {
        lesson.passed = true;
        lesson.passed_at = now();
      }
      save();
    },
    // The course's hints the lesson has received.
    hints: (id) => record.lessons[id]?.hints ?? 0,
    // A hint of this level received; answers whether it is new. Only a whole level is kept,
    // as only a whole level reads back.
    hinted(id, level) {
      const lesson = this.lesson(id);
      if (!Number.isSafeInteger(level) || level <= (lesson.hints ?? 0)) return false;
      lesson.hints = level;
      save();
      return true;
    },
    // The lesson shown, remembered for the next opening.
    showing(id) {
      record.current = id;
      this.lesson(id);
      save();
    },
    reset() {
      record = fresh();
      save();
    },
  };
}

// The listing, the lesson shown and the last check.
export function courseState() {
  let listing = null;
  let lesson = null;
  let lastCheck = null;
  let asked = 0;
  return {
    listing: () => listing,
    listed(read) {
      listing = read;
    },
    lesson: () => lesson,
    // A lesson asked for; answers its turn: only the latest turn's lesson is shown.
    ask: () => (asked += 1),
    latest: (turn) => turn === asked,
    show(view) {
      lesson = view;
      lastCheck = null;
    },
    checked(id, source, check) {
      lastCheck = { lesson: id, text: source, check };
    },
    forgetCheck() {
      lastCheck = null;
    },
    // The last check while the editor still holds the program it checked, else none.
    reusable: (source) => (lastCheck && lesson && lastCheck.lesson === lesson.id && lastCheck.text === source ? lastCheck.check : null),
    checkedLesson: () => lastCheck?.lesson ?? null,
  };
}

// The course's engine calls in the page's language, each answer read once as it arrives:
// {ok: true, value} or {ok: false, error} (a call that fails rejects). listing (), lesson
// (id), check (id, qasm) and hint (id, qasm, level).
export function courseCalls(engine, locale) {
  return {
    listing: async () => readCourse(await engine.course(locale)),
    lesson: async (id) => readCourseLesson(await engine.courseLesson(id, locale)),
    check: async (id, qasm) => readCourseCheck(await engine.courseCheck(id, qasm, locale)),
    hint: async (id, qasm, level) => readCourseHint(await engine.courseHint(id, qasm, level, locale)),
  };
}
