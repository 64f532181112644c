// The course pane in the framed page on the stand-in bridge, its course commands answered
// with the engine's own listing, first lesson, checks and hints; the assistant's hint from the
// stand-in model server as the desktop's `chat` and `models` commands carry it.
import assert from 'node:assert/strict';
import { after, afterEach, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineBridge, engineCall, engineCases, frameBuilt, policyViolations, relay, setAnswer } from '../harness/index.js';
import { finalAnswer, modelProxy, startChatServer } from '../harness/chat-server.js';
import { pageSession } from './session.js';

let session;
const servers = [];
before(async () => {
  session = await pageSession();
});
// Each test's tabs are closed after it: the tabs share one browser, and a dozen framed pages
// left running (each with its panes and timers) slow the next one's start past its patience.
afterEach(async () => {
  await Promise.all(session.browser.context.pages().map((p) => p.close()));
});
after(async () => {
  await Promise.all(servers.map((s) => s.close()));
  await session.close();
});

const SCHEMA = 'kiv.zuverur.learn-progress/1';
const KEPT = 'only in this browser; nothing is sent anywhere';
const LISTING = () => engineAnswer('course_en');
const FIRST = () => engineAnswer('course_lesson_first');
const PASSING = engineCall('course_check_first_passing').args.qasm;
const STARTER = () => FIRST().starter;

// The desktop's answers, the course's by their arguments, anything else given over them.
function courseBridge(extra = {}) {
  return {
    ...desktopBridge(),
    ...engineBridge('course_en'),
    ...engineCases('course_lesson_first', 'course_lesson_superposition', 'course_lesson_unknown'),
    ...engineCases('course_check_first_starter', 'course_check_first_passing'),
    ...engineCases('course_hint_first_1', 'course_hint_first_2', 'course_hint_first_passing'),
    ...extra,
  };
}

const progress = (lessons, extra = {}) => JSON.stringify({ schema: SCHEMA, kept: KEPT, lessons, current: null, ...extra });

// The framed page with these stored values, once every pane is in.
async function openCourse({ stored = {}, bridge = courseBridge(), path } = {}) {
  const server = await session.server();
  const opened = await session.open(server, {
    frame: true,
    bridge,
    path,
    before: [`for (const [k, v] of Object.entries(${JSON.stringify(stored)})) localStorage.setItem(k, v);`],
  });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const courseCalls = async (page) => (await bridgeCalls(page)).filter((c) => c.command.startsWith('course'));
const shownTitle = (page) => page.textContent('#vl-course-title');
const status = (page) => page.evaluate(() => [document.querySelector('#vl-status').textContent, document.querySelector('#vl-status').className]);
const storedProgress = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.course')));
const lessonShown = (page, title) => page.waitForFunction((t) => document.querySelector('#vl-course-title')?.textContent === t, title);

test('the first open lists the lessons and shows the first; its starter loads; Check counts, passes once and keeps the first time', async () => {
  const { page, errors } = await openCourse();
  const listing = LISTING();
  const first = FIRST();
  assert.equal(await page.isHidden('#vl-course'), true);
  assert.deepEqual(await courseCalls(page), [], 'nothing is asked before the pane opens');

  await page.click('#vl-course-open');
  await lessonShown(page, first.title);
  assert.equal(await page.getAttribute('#vl-course-open', 'aria-expanded'), 'true');
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.course-open')), '1');
  assert.equal(await page.textContent('#vl-course-where'), `Lesson 1 of ${first.of} · ${first.unit_title}`);
  assert.deepEqual(
    await page.$$eval('.vl-course-unit', (units) => units.map((u) => [u.querySelector('h3').textContent, u.querySelector('ol').start, u.querySelectorAll('button').length])),
    listing.units.map((u) => [u.title, u.lessons[0]?.number ?? 1, u.lessons.length]),
  );
  assert.equal(await page.textContent('#vl-course-progress'), `0 of ${listing.lessons} lessons passed · kept only in this app`);
  assert.equal(await page.getAttribute('[data-lesson="first-circuit"]', 'aria-current'), 'true');
  assert.deepEqual([await page.isDisabled('#vl-course-prev'), await page.isDisabled('#vl-course-next')], [true, false]);
  // The engine's Markdown: its strong words and its program block, as elements.
  assert.deepEqual(await page.$$eval('#vl-course-text strong', (s) => s.map((e) => e.textContent)), [...first.text.matchAll(/\*\*(.+?)\*\*/g)].map((m) => m[1]));
  assert.ok((await page.$$('#vl-course-text pre.vl-code[data-lang="text"]')).length >= 1);
  assert.equal(await page.textContent('#vl-course-badge'), 'not checked');
  assert.equal(await page.textContent('#vl-course-companion'), listing.companions.length > 0 ? `Beside it: ${listing.companions[0].title} · ${listing.companions[0].summary}` : '');

  // The starter goes into the editor through the frame, which says where it came from.
  await page.click('#vl-course-starter');
  await page.waitForFunction((s) => window.velmora.program() === s, first.starter);
  assert.equal(await page.textContent('#vl-shows'), `The starter program of “${first.title}”.`);
  assert.deepEqual(await status(page), [`The starter program of “${first.title}” is in the editor.`, 'vl-status ok']);

  // The starter does not pass; What went wrong? reuses that check.
  const failing = engineAnswer('course_check_first_starter');
  await page.click('#vl-course-check');
  await page.waitForFunction(() => document.querySelector('#vl-course-badge').textContent !== 'not checked');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#vl-course-badge').textContent, document.querySelector('#vl-course-badge').className]), ['not yet', 'vl-badge bad']);
  // The page counts what to look at in its own words: one thing is one thing.
  const things = failing.what_went_wrong.filter((w) => w.kind !== 'note').length;
  assert.equal(await page.textContent('#vl-course-statement'), `Not yet: ${things} thing${things === 1 ? '' : 's'} to look at under What went wrong?`);
  assert.deepEqual(await status(page), ['Not yet: What went wrong? says what the engine found.', 'vl-status bad']);
  await page.click('#vl-course-why');
  await page.waitForSelector('#vl-course-wrong:not([hidden])');
  assert.deepEqual(await page.$$eval('#vl-course-wrong li', (lis) => lis.map((li) => li.className)), failing.what_went_wrong.map((w) => `vl-course-w-${w.kind}`));
  assert.equal((await courseCalls(page)).filter((c) => c.command === 'course_check').length, 1);

  // The passing program: passed, marked in the list, counted, the time of the first pass kept.
  await page.evaluate((p) => window.velmora.setProgram(p), PASSING);
  await page.click('#vl-course-check');
  await page.waitForFunction(() => document.querySelector('#vl-course-badge').textContent === 'passed');
  assert.deepEqual(await status(page), [`Passed: “${first.title}”.`, 'vl-status ok']);
  assert.equal(await page.textContent('#vl-course-wrong'), 'What went wrong?Nothing went wrong: the check passes.', 'the open region follows the new check');
  assert.deepEqual(await page.$eval('[data-lesson="first-circuit"]', (b) => [b.classList.contains('done'), b.querySelector('.vl-course-mark').textContent]), [true, '✓']);
  assert.equal(await page.textContent('#vl-course-progress'), `1 of ${listing.lessons} lessons passed · kept only in this app`);
  const once = await storedProgress(page);
  assert.deepEqual({ ...once.lessons['first-circuit'], passed_at: typeof once.lessons['first-circuit'].passed_at }, { passed: true, checks: 2, hints: 0, passed_at: 'number' });
  assert.deepEqual([once.schema, once.kept, once.current], [SCHEMA, KEPT, 'first-circuit']);
  await page.click('#vl-course-check');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('kiv.velmora.course')).lessons['first-circuit'].checks === 3);
  assert.equal((await storedProgress(page)).lessons['first-circuit'].passed_at, once.lessons['first-circuit'].passed_at);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('a check pressed while the starter is still being kept by the versions keeps its result when the load ends', async () => {
  const { page, errors } = await session.open(await session.server());
  const answers = { listing: LISTING(), lesson: FIRST(), check: engineAnswer('course_check_first_starter') };
  await page.evaluate((a) => {
    let release = null;
    window.loadEnds = () => release();
    const pane = window.probe.course.coursePane({
      engine: { course: async () => a.listing, courseLesson: async () => a.lesson, courseCheck: async () => a.check },
      program: () => a.lesson.starter,
      // As the frame's: the starter is in the editor at once, the versions keep it later.
      load: async (source, lesson, entered = () => {}) => {
        entered();
        await new Promise((resolve) => {
          release = resolve;
        });
        return true;
      },
      status: (words, kind) => {
        window.said = [words, kind];
      },
    });
    document.body.append(pane.button, pane.node);
  }, answers);
  await page.click('#vl-course-open');
  await lessonShown(page, answers.lesson.title);
  await page.click('#vl-course-starter');
  await page.waitForFunction(() => typeof window.loadEnds === 'function' && document.querySelector('#vl-course-starter').dataset.busy === '1');
  await page.click('#vl-course-check');
  await page.waitForFunction(() => document.querySelector('#vl-course-badge').textContent === 'not yet');
  await page.evaluate(() => window.loadEnds());
  await page.waitForFunction(() => document.querySelector('#vl-course-starter').dataset.busy === undefined);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#vl-course-badge').textContent, window.said]), [
    'not yet',
    ['Not yet: What went wrong? says what the engine found.', 'bad'],
  ]);
  assert.deepEqual(errors, []);
});

test('opening shows the lesson last shown, else the first not passed; a record that does not read is set aside as it was and said', async () => {
  const passed = { passed: true, checks: 1, hints: 0, passed_at: 1 };
  const twoPassed = { 'first-circuit': passed, 'bit-order': passed };
  const superposition = engineAnswer('course_lesson_superposition');
  const open = { 'kiv.velmora.course-open': '1' };
  const cases = [
    ['lessons 1 and 2 passed', { 'kiv.velmora.course': progress(twoPassed), ...open }, undefined, superposition.title, 2],
    ['another schema', { 'kiv.velmora.course': progress(twoPassed, { schema: 'kiv.zuverur.learn-progress/2' }), ...open }, undefined, FIRST().title, 0],
    ['lessons that are not an object', { 'kiv.velmora.course': progress([passed]), ...open }, undefined, FIRST().title, 0],
    ['cut short', { 'kiv.velmora.course': progress(twoPassed).slice(0, 60), ...open }, undefined, FIRST().title, 0],
    ['checks that are a word', { 'kiv.velmora.course': progress({ ...twoPassed, superposition: { passed: false, checks: 'many', hints: 0 } }), ...open }, undefined, FIRST().title, 0],
    ['a time of the first pass that is a text', { 'kiv.velmora.course': progress({ 'first-circuit': { ...passed, passed_at: 'today' } }), ...open }, undefined, FIRST().title, 0],
    ['the lesson last shown', { 'kiv.velmora.course': progress({}, { current: 'superposition' }), ...open }, undefined, superposition.title, 0],
    ['a lesson the address names', {}, '/index.html#course=superposition', superposition.title, 0],
  ];
  const said = 'The progress kept in this app did not read, so the course started afresh. It is set aside in this app as it was, not deleted; download it to keep it.';
  const saveTo = '/home/p/Documents/Velmora/course.progress.damaged.json';
  for (const [name, stored, path, title, count] of cases) {
    const { page, errors } = await openCourse({ stored, path, bridge: courseBridge({ save_program: { path: saveTo } }) });
    await lessonShown(page, title);
    assert.equal(await page.isVisible('#vl-course'), true, name);
    assert.equal(await page.textContent('#vl-course-progress'), `${count} of ${LISTING().lessons} lessons passed · kept only in this app`, name);
    // Progress that did not read is said in the pane and kept aside after the lesson shown is kept.
    const unread = ['another schema', 'lessons that are not an object', 'cut short', 'checks that are a word', 'a time of the first pass that is a text'].includes(name);
    assert.equal(await page.isVisible('#vl-course-aside'), unread, name);
    if (unread) {
      assert.equal(await page.textContent('#vl-course-aside .vl-note'), said, name);
      assert.equal((await storedProgress(page)).current, 'first-circuit', name);
      assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.course-set-aside')), stored['kiv.velmora.course'], name);
      await page.click('#vl-course-aside-download');
      await page.waitForSelector('#vl-course-aside .ok');
      assert.equal(await page.textContent('#vl-course-aside .ok'), `Saved ${saveTo}.`, name);
      const saved = (await bridgeCalls(page)).filter((c) => c.command === 'save_program').map((c) => [c.args.name, c.args.text]);
      assert.deepEqual(saved, [['course.progress.damaged.json', stored['kiv.velmora.course']]], name);
    }
    assert.deepEqual(errors, [], name);
    await page.close();
  }
  // Left closed, the pane asks nothing.
  const { page } = await openCourse({ stored: { 'kiv.velmora.course-open': '0' } });
  assert.equal(await page.isHidden('#vl-course'), true);
  assert.deepEqual(await courseCalls(page), []);
});

// A record read by JSON.parse alone would take the later of two members of one name, and one
// too large for its copy to fit beside it in the storage (5 Mi characters for the origin)
// could be neither copied aside nor written over: each is set aside as it was, said with why
// in the page's language, and the progress begins afresh and is kept.
test('progress with a member named twice, or of 4.9 M characters, is set aside byte for byte and said with why in both languages; new progress is kept', async () => {
  const passed = { 'first-circuit': { passed: true, checks: 1, hints: 0 } };
  const twice = `${progress(passed).slice(0, -1)},"lessons":{}}`;
  const large = `{"padding":"${'x'.repeat(4_900_000)}",${progress(passed).slice(1)}`;
  const words = {
    en: {
      said: 'The progress kept in this app did not read, so the course started afresh. It is set aside in this app as it was, not deleted; download it to keep it.',
      twice: 'It names "lessons" twice in one place, so which of the two values holds cannot be told.',
      large: `It holds ${large.length.toLocaleString('en-US')} characters, more than the 2,621,440 a record kept here may hold.`,
    },
    'zh-CN': {
      said: '本应用中保存的进度无法读取，因此课程重新开始。它已按原样在本应用中另行保存，没有删除；可以下载保留它。',
      twice: '它在同一处两次写出 "lessons"，无法判断两个值中哪一个有效。',
      large: `它有 ${large.length.toLocaleString('en-US')} 个字符，超过了此处保存的一条记录最多可有的 2,621,440 个字符。`,
    },
  };
  for (const locale of ['en', 'zh-CN']) {
    for (const [what, text] of [
      ['twice', twice],
      ['large', large],
    ]) {
      const where = `${locale}: ${what}`;
      const stored = { 'kiv.velmora.locale': locale, 'kiv.velmora.course-open': '1' };
      const server = await session.server();
      // The damaged text is written before the page starts, as a stored file leaves it; the
      // page keeps its own copy to compare with what it sets aside.
      const { page, errors } = await session.open(server, {
        frame: true,
        bridge: courseBridge({ course_lesson: FIRST() }),
        before: [
          `if (localStorage.getItem('kiv.velmora.course-set-aside') === null) {
             for (const [k, v] of Object.entries(${JSON.stringify(stored)})) localStorage.setItem(k, v);
             localStorage.setItem('kiv.velmora.course', ${JSON.stringify(text)});
           }
           window.damaged = ${JSON.stringify(text)};`,
        ],
      });
      await page.waitForFunction(frameBuilt);
      await page.evaluate(() => window.velmora.ready);
      await lessonShown(page, FIRST().title);
      assert.equal(await page.isVisible('#vl-course-aside'), true, where);
      assert.deepEqual(await page.$$eval('#vl-course-aside p:not([hidden])', (els) => els.map((e) => e.textContent)), [words[locale].said, words[locale][what]], where);
      assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.course-set-aside') === window.damaged), true, where);
      assert.equal(await page.isVisible('#vl-course-aside-download'), true, where);
      // What the person does next is kept: the lesson shown, then a check of it.
      assert.equal((await storedProgress(page)).current, 'first-circuit', where);
      assert.deepEqual((await storedProgress(page)).lessons, { 'first-circuit': { passed: false, checks: 0, hints: 0 } }, where);
      // Taken up again, the page finds the fresh progress and the text still aside, said.
      await page.reload();
      await page.waitForFunction(frameBuilt);
      await page.evaluate(() => window.velmora.ready);
      await lessonShown(page, FIRST().title);
      assert.equal((await storedProgress(page)).current, 'first-circuit', where);
      assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.course-set-aside') === window.damaged), true, where);
      assert.deepEqual(await page.$$eval('#vl-course-aside p:not([hidden])', (els) => els.map((e) => e.textContent)), [words[locale].said, words[locale][what]], where);
      assert.deepEqual(errors, [], where);
      await page.close();
    }
  }
});

test('lesson Markdown is read into elements: HTML stays text; strong, code and emphasis are marked', async () => {
  const { args, answer } = engineCall('course_lesson_first');
  answer.text = '<b>x</b> and <img src=x onerror="window.ran = 1"> then **a**, `c` and *e*.\n\n- <i>item</i>';
  const { page, errors } = await openCourse({ bridge: courseBridge({ course_lesson: { $byArgs: [[args, answer]] } }) });
  await page.click('#vl-course-open');
  await lessonShown(page, answer.title);
  const read = await page.evaluate(() => {
    const text = document.querySelector('#vl-course-text');
    return {
      paragraph: text.querySelector('p').textContent,
      marked: [...text.querySelectorAll('p > *')].map((el) => [el.tagName, el.textContent]),
      item: text.querySelector('ul > li').textContent,
      elements: [...text.querySelectorAll('b, i, img')].length,
    };
  });
  assert.deepEqual(read, {
    paragraph: '<b>x</b> and <img src=x onerror="window.ran = 1"> then a, c and e.',
    marked: [['STRONG', 'a'], ['CODE', 'c'], ['EM', 'e']],
    item: '<i>item</i>',
    elements: 0,
  });
  assert.equal(await page.evaluate(() => window.ran), undefined);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('course hints: each level once, listed again when the lesson is shown again; a passing program hides the pointer', async () => {
  const { page, errors } = await openCourse({ stored: { 'kiv.velmora.course-open': '1' } });
  const first = FIRST();
  await lessonShown(page, first.title);
  await page.evaluate((s) => window.velmora.setProgram(s), STARTER());
  const one = engineAnswer('course_hint_first_1');
  await page.click('#vl-course-hint');
  await page.waitForFunction(() => document.querySelectorAll('#vl-course-hints li').length === 1);
  assert.deepEqual((await courseCalls(page)).filter((c) => c.command === 'course_hint').map((c) => c.args.level), [1]);
  assert.equal(await page.textContent('#vl-course-hints li'), `${one.label} ${one.hint.replaceAll('`', '')}`);
  assert.equal(await page.textContent('#vl-course-hint'), one.more ? 'Hint' : 'No more hints');
  assert.equal(await page.isVisible('#vl-course-pointer'), Boolean(one.pointer) && !one.passed);
  assert.equal((await storedProgress(page)).lessons['first-circuit'].hints, 1);

  // Shown again, the hint received is listed under its level; with both received, asking
  // again appends nothing.
  await page.evaluate(() => {
    const record = JSON.parse(localStorage.getItem('kiv.velmora.course'));
    record.lessons['first-circuit'].hints = 2;
    localStorage.setItem('kiv.velmora.course', JSON.stringify(record));
  });
  await page.reload();
  await page.waitForFunction(frameBuilt);
  await lessonShown(page, first.title);
  assert.deepEqual(
    await page.$$eval('#vl-course-hints li strong', (s) => s.map((e) => e.textContent)),
    first.hints.map((_, i) => `Hint ${i + 1} of ${first.hints.length}`),
  );
  assert.equal(await page.textContent('#vl-course-hint'), 'No more hints');
  await page.evaluate((s) => window.velmora.setProgram(s), STARTER());
  await page.click('#vl-course-hint');
  await page.waitForFunction(() => window.__kivStandIn.calls.some((c) => c.command === 'course_hint'));
  await page.waitForFunction(() => document.querySelector('#vl-course-hint').dataset.busy === undefined);
  assert.deepEqual((await courseCalls(page)).filter((c) => c.command === 'course_hint').map((c) => c.args.level), [2]);
  assert.equal(await page.$$eval('#vl-course-hints li', (l) => l.length), first.hints.length);

  // A hint for a passing program hides the pointer, even one the answer gives.
  const { args, answer } = engineCall('course_hint_first_passing');
  await setAnswer(page, 'course_hint', { $byArgs: [[{ ...args, level: 2 }, { ...answer, level: 2, pointer: 'look at line 5' }]] });
  await page.evaluate((p) => window.velmora.setProgram(p), PASSING);
  await page.click('#vl-course-hint');
  await page.waitForFunction(() => window.__kivStandIn.calls.filter((c) => c.command === 'course_hint').length === 2);
  await page.waitForFunction(() => document.querySelector('#vl-course-hint').dataset.busy === undefined);
  assert.equal(answer.passed, true);
  assert.equal(await page.isHidden('#vl-course-pointer'), true);
  assert.deepEqual(errors, []);
});

test('an unknown lesson leaves the pane as it was and says why on the status line', async () => {
  const { page } = await openCourse({ stored: { 'kiv.velmora.course-open': '1' } });
  await lessonShown(page, FIRST().title);
  const refused = engineAnswer('course_lesson_unknown');
  await page.evaluate(() => window.velmora.course.show('no-such-lesson'));
  assert.deepEqual(await status(page), [refused.error, 'vl-status bad']);
  assert.equal(await shownTitle(page), FIRST().title);
  assert.equal(await page.evaluate(() => window.velmora.course.current()), 'first-circuit');
});

test('an assistant hint that is only a passing program shows the heading and the held-solution note, and no program', async () => {
  const { page, errors, chat } = await withModel([finalAnswer(`\`\`\`qasm\n${PASSING}\`\`\``)]);
  await page.click('#vl-course-ask');
  await answered(page);
  assert.deepEqual(await askedRegion(page), {
    heading: 'The assistant’s hint',
    paragraphs: [['vl-course-held', 'The answer held a program that passes this exercise. It is not shown, so that the exercise stays yours.']],
    code: 0,
  });
  assert.doesNotMatch(await page.textContent('#vl-course-asked'), /OPENQASM|measure/);
  // The proposal was checked against the exercise; the question told the model what the engine found.
  const checks = (await courseCalls(page)).filter((c) => c.command === 'course_check').map((c) => c.args.qasm);
  assert.deepEqual(checks, [STARTER(), PASSING]);
  const first = FIRST();
  const failing = engineAnswer('course_check_first_starter');
  const question = chat.requests.find((r) => r.method === 'POST').body.messages.find((m) => m.role === 'user').content;
  assert.ok(question.startsWith(`I am doing the exercise "${first.title}": ${first.task}\n\nIt must: ${first.requirements.join('; ')}.\n\nThe engine checked my program: ${failing.statement}`), question);
  assert.ok(question.includes('Give me one hint toward the next step, in a sentence or two. Do not write the program, any line of it, or the answer; point me at what to think about.'), question);
  assert.deepEqual(errors, []);
});

test('an assistant hint with code that does not pass shows its words and says code was held back; without a model, or failing, it says so', async () => {
  const wrong = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nbit[1] c;\nh q[0];\nc = measure q;\n';
  const { page, errors } = await withModel([finalAnswer(`Think about **which gate** flips \`|0⟩\`.\n\`\`\`qasm\n${wrong}\`\`\``)]);
  await page.click('#vl-course-ask');
  await answered(page);
  const region = await askedRegion(page);
  assert.deepEqual(region.paragraphs, [['', 'Think about which gate flips |0⟩.'], ['vl-course-held', 'The answer held code, which is not shown here.']]);
  assert.equal(region.code, 1, 'only the inline code of the words');
  assert.deepEqual(errors.filter((e) => !e.includes('stand-in has no answer')), []);

  const unconnected = await withModel([finalAnswer('never asked')], { connect: false });
  await unconnected.page.click('#vl-course-ask');
  await unconnected.page.waitForFunction(() => document.querySelector('#vl-course-asked p') !== null);
  assert.equal(await unconnected.page.textContent('#vl-course-asked'), 'The assistant needs a model: connect one under Assistant, then ask again.');
  assert.deepEqual(unconnected.chat.requests.filter((r) => r.method === 'POST'), []);

  const failing = await withModel([{ status: 500, body: { error: { message: 'the model is out' } } }]);
  await failing.page.click('#vl-course-ask');
  await answered(failing.page);
  assert.equal(await failing.page.textContent('#vl-course-asked'), 'The assistant could not answer: the model is out');
});

async function withModel(answers, { connect = true } = {}) {
  const chat = await startChatServer({ script: answers });
  servers.push(chat);
  const settings = JSON.stringify({ endpoint: chat.address, model: '', stance: 'questions', initiative: 'asked' });
  const server = await session.server();
  const opened = await session.open(server, {
    frame: true,
    bridge: courseBridge({ chat: relay('modelProxy'), models: relay('modelProxy') }),
    before: [`localStorage.setItem('kiv.velmora.assistant', ${JSON.stringify(settings)}); localStorage.setItem('kiv.velmora.course-open', '1');`],
  });
  const { page } = opened;
  await page.exposeFunction('modelProxy', modelProxy);
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  await lessonShown(page, FIRST().title);
  if (connect) {
    await page.click('#vl-ai-gear');
    await page.click('#vl-ai-connect');
    await page.waitForFunction(() => document.querySelector('#vl-ai-state').classList.contains('ok'));
  }
  await page.evaluate((s) => window.velmora.setProgram(s), STARTER());
  return { ...opened, chat };
}

const askedRegion = (page) =>
  page.evaluate(() => {
    const region = document.querySelector('#vl-course-asked');
    return { heading: region.querySelector('h4')?.textContent ?? null, paragraphs: [...region.querySelectorAll('p')].map((p) => [p.id, p.textContent]), code: region.querySelectorAll('pre, code').length };
  });
const answered = (page) => page.waitForFunction(() => document.querySelector('#vl-course-asked h4, #vl-course-asked .bad') !== null);

// Last in the file: a clock installed in one tab stays with the file's tabs that follow it.
test('Reset needs a second click within 5000 ms; one click, or a second one later, changes nothing', async () => {
  const kept = progress({ 'first-circuit': { passed: true, checks: 1, hints: 1, passed_at: 7 } }, { current: 'first-circuit' });
  const { page, errors } = await openCourse({ stored: { 'kiv.velmora.course': kept, 'kiv.velmora.course-open': '1' } });
  await lessonShown(page, FIRST().title);
  // The page's time stands still from here; it moves only as the test moves it.
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 60000);
  const seen = () => page.evaluate(() => [document.querySelector('#vl-course-reset').textContent, localStorage.getItem('kiv.velmora.course')]);

  await page.click('#vl-course-reset');
  assert.deepEqual(await seen(), ['Click again to reset', kept]);
  await page.clock.runFor(5000);
  assert.deepEqual(await seen(), ['Reset progress', kept]);
  await page.click('#vl-course-reset');
  assert.deepEqual(await seen(), ['Click again to reset', kept], 'a click after the wait only arms it again');
  await page.clock.runFor(4999);
  // Every sentence the status line says from here: other panes (the versions pane, on this
  // bridge without a history) may speak after the course has.
  await page.evaluate(() => {
    const line = document.querySelector('#vl-status');
    window.saidAfterReset = [];
    const keep = () => window.saidAfterReset.push([line.textContent, line.className]);
    new MutationObserver(keep).observe(line, { childList: true, characterData: true, subtree: true, attributes: true });
  });
  const saidAfterReset = () => page.evaluate(() => window.saidAfterReset);
  const cleared = ['Your progress in this app is cleared.', 'vl-status ok'];
  await page.click('#vl-course-reset');
  // The lesson is shown again through the bridge, whose answers wait on the page's timers.
  for (let i = 0; i < 100 && !(await saidAfterReset()).some(([t]) => t === cleared[0]); i += 1) await page.clock.runFor(20);
  assert.deepEqual((await saidAfterReset()).find(([t]) => t === cleared[0]), cleared);
  assert.deepEqual(await storedProgress(page), { schema: SCHEMA, kept: KEPT, lessons: { 'first-circuit': { passed: false, checks: 0, hints: 0 } }, current: 'first-circuit' });
  assert.equal(await page.textContent('#vl-course-reset'), 'Reset progress');
  assert.equal(await page.textContent('#vl-course-progress'), `0 of ${LISTING().lessons} lessons passed · kept only in this app`);
  assert.equal(await page.$$eval('#vl-course-hints li', (l) => l.length), 0);
  assert.deepEqual(errors, []);
});

// The assistant's hint: the model server is the stand-in, reached as the desktop reaches it.
