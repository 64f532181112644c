// The page's own promises in the real window under Xvfb, driven through WebKitWebDriver and
// typed into as a person types, with real X key presses at 8 ms a key and the language
// picked from its list with the pointer: an answer is never applied to another program than
// its own (a compile made stale by a key typed, a rewrite taken a moment after a key), a key
// typed during a review is refused with a word, Cancel right after an edit ends the run at
// once, a run kept across its page's death or a language switch is shown running, with
// Cancel, and starts no second job, and no key is lost around a language switch (lines typed
// right before the switch kept character for character, a line typed while the page is
// built again kept or refused with a word).
// Usage: node window.page.mjs PATH-OF-kiv-quantum-desktop [SWITCHES]
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  applicationOf,
  attachedSession,
  awaitInPage,
  clickElement,
  command,
  endStarted,
  FRAME_BUILT,
  inPage,
  isAlive,
  jobProcessesOf,
  openSession,
  pageReady,
  personAt,
  removeHome,
  sanitizerReports,
  sessionLetGo,
  startAttached,
  startDriver,
  startXvfb,
  webProcessesOf,
} from './window.driver.mjs';

const executable = process.argv[2];
assert.ok(executable, 'the path of kiv-quantum-desktop is the first argument');

const home = mkdtempSync(join(tmpdir(), 'velmora-window-page-'));

const element = async (base, at, selector) =>
  Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: selector }))[0];
const click = async (base, at, selector) => clickElement(base, at, await element(base, at, selector));

// The person at the window (real X key presses and clicks), found once the window shows.
let person = null;
const personOf = async (base, display, homeOf) => (person ??= await personAt(display, homeOf, applicationOf(base)));

// Typed by X key presses at 8 ms a key into the editor: a click into it, Control+End, Enter,
// then the text.
async function typeAtTheEnd(base, at, text) {
  await person.clickOn(base, at, '.vl-editor .cm-scroller');
  person.keys('ctrl+End', 'Return');
  return person.type(text, 8);
}

// The page back in `lang` after a language was picked: its frame built in that language and
// every pane in.
async function backIn(base, at, lang) {
  const end = Date.now() + 120000;
  for (;;) {
    const shown = await inPage(base, at, `return ${FRAME_BUILT} ? document.documentElement.lang : null;`).catch(() => null);
    if (shown === lang) break;
    assert.ok(Date.now() < end, `the page did not come back in ${lang}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  await inPage(base, at, 'await window.velmora.ready; return true;');
}

// The page in a language, picked from the header's list with the pointer.
async function chooseLanguage(base, at, lang) {
  await person.chooseLanguage(base, at, lang);
  await backIn(base, at, lang);
}

const CANCELLING = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nh q[0];\nh q[0];\ncx q[0], q[1];\n';

// A compile made for one program is offered for none other: a key typed after it (a gate on
// a new line, through the driver's keyboard) leaves Use giving nothing, pressed at once or once
// the view knows; the program compiled again in the editor, Use offers it for review.
async function aStaleCompileOffersNothing(base, at, size, lang) {
  await command(base, 'POST', `${at}/window/rect`, size);
  if ((await inPage(base, at, 'return document.documentElement.lang;')) !== lang) await chooseLanguage(base, at, lang);
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(CANCELLING)}); return true;`);
  await awaitInPage(
    base,
    at,
    "document.querySelectorAll('#vl-diagram .qc-item[data-op]').length === 3 && !document.querySelector('#vl-diagram').classList.contains('stale')",
    'true',
    'the program was drawn',
  );
  await inPage(base, at, "document.querySelector('#vl-compile-panel').scrollIntoView({ block: 'center' }); return true;");
  await click(base, at, '#vl-compile-run');
  await awaitInPage(base, at, "document.querySelector('#vl-compile-summary') !== null && !document.querySelector('#vl-compile-run').disabled", 'true', 'the compile was shown');
  assert.equal(await inPage(base, at, "return document.querySelector('#vl-compile-use').disabled;"), false, 'Use is offered for the program compiled');

  // A gate typed; Use pressed as soon as the editor shows it, as a person presses it, before
  // the drawing's refresh (once the typing rests) tells the view, or after, where the page
  // is slow: either way nothing is offered.
  await typeAtTheEnd(base, at, 'x q[1];');
  await awaitInPage(base, at, "/x q\\[1\\];$/.test(window.velmora.program())", 'true', 'the keys typed are in the editor', 'window.velmora.program().slice(-60)');
  await person.clickOn(base, at, '#vl-compile-use');
  const seen = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-compile-use').disabled && document.querySelector('#vl-compile-body .vl-stale-note') !== null",
    `({ note: document.querySelector('#vl-compile-body .vl-stale-note').textContent,
        review: document.querySelector('#vl-review').hidden,
        status: document.querySelector('#vl-status').textContent,
        program: window.velmora.program() })`,
    'the compile view marked stale',
  );
  const words = lang === 'en' ? 'For an earlier version of the program: compile again.' : '针对程序的较早版本：请重新编译。';
  assert.equal(seen.note, words, JSON.stringify(seen));
  assert.equal(seen.review, true, `no review was opened: ${JSON.stringify(seen)}`);
  assert.match(seen.program, /x q\[1\];$/, 'the keys typed are in the editor');
  // Pressed again once the view knows: still nothing.
  await person.clickOn(base, at, '#vl-compile-use');
  assert.equal(await inPage(base, at, "return document.querySelector('#vl-review').hidden;"), true, 'Use on a stale compile opens no review');

  // The program compiled back in the editor: Use offers it, and its review says what it is.
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(CANCELLING)}); return true;`);
  await awaitInPage(base, at, "!document.querySelector('#vl-compile-use').disabled", 'true', 'Use offered again for the program compiled');
  await click(base, at, '#vl-compile-use');
  const review = await awaitInPage(
    base,
    at,
    "!document.querySelector('#vl-review').hidden && document.querySelector('#vl-review-second') !== null",
    "document.querySelector('#vl-review').textContent",
    'the review of the compiled program opened',
  );
  assert.match(review, lang === 'en' ? /every pass checked/ : /每一步都经检验/, review);
  await click(base, at, '#vl-review-second');
  await awaitInPage(base, at, "document.querySelector('#vl-review').hidden", 'true', 'the review was closed');
}

// A state-vector job of `qubits` qubits and `layers` layers run from the page as Run runs it;
// answers once its job process has started.
function longProgram(qubits, layers) {
  const layer =
    Array.from({ length: qubits }, (_, i) => `h q[${i}]; t q[${i}];`).join(' ') +
    Array.from({ length: qubits - 1 }, (_, i) => ` cx q[${i}], q[${i + 1}];`).join('');
  return `OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[${qubits}] q;\nbit[${qubits}] c;\n${layer.repeat(layers)}\nc = measure q;\n`;
}

async function runFromThePage(base, at, pid, qubits, layers) {
  const qasm = longProgram(qubits, layers);
  const before = jobProcessesOf(pid);
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(qasm)});
    document.querySelector('#vl-method').value = 'statevector';
    document.querySelector('#vl-shots').value = '100';
    window.velmora.run();
    return true;`);
  let jobs = [];
  for (const end = Date.now() + 120000; jobs.length === 0 && Date.now() < end; ) {
    await new Promise((r) => setTimeout(r, 50));
    jobs = jobProcessesOf(pid).filter((job) => !before.includes(job));
  }
  assert.equal(jobs.length, 1, 'the run started its job process');
  return { qasm, job: jobs[0] };
}

// Kills the page's web process and answers the session of the page that comes back.
async function killThePage(base, at, pid) {
  const pages = webProcessesOf(pid);
  assert.ok(pages.length > 0, `the application (pid ${pid}) runs a web process`);
  for (const page of pages) process.kill(page, 'SIGKILL');
  await sessionLetGo(base, at);
  const again = await attachedSession(base);
  await awaitInPage(base, again, `${FRAME_BUILT} && document.querySelector('#vl-run') !== null`, 'true', 'the page came back');
  assert.ok(isAlive(pid), 'the application lives on');
  return again;
}

// A run kept across its page's death: the page that comes back shows it running, with
// Cancel, and starts no other; Cancel reaches it. A second run, whose page dies too, ends in
// the history under its own program, the result area saying it was made for another text.
async function aKeptRunIsShownRunning(display) {
  const ownHome = mkdtempSync(join(tmpdir(), 'velmora-window-page-kept-'));
  const { app, driver, base } = await startAttached(display, ownHome, executable);
  try {
    let at = await attachedSession(base);
    await pageReady(base, at);
    const long = await runFromThePage(base, at, app.pid, 24, 100);
    at = await killThePage(base, at, app.pid);
    const shown = await awaitInPage(
      base,
      at,
      "!document.querySelector('#vl-cancel').hidden",
      `({ state: document.querySelector('#vl-state').textContent,
          run: document.querySelector('#vl-run').disabled,
          area: document.querySelector('#vl-result').textContent,
          status: document.querySelector('#vl-status').textContent })`,
      'the kept run shown running, with Cancel',
    );
    assert.deepEqual(shown, {
      state: 'running',
      run: true,
      area: 'A run started before the page was loaded again is still running on this computer; what it answers comes here.',
      status: 'Running on this computer…',
    });
    // Ctrl+Enter in the editor starts no second run while it computes.
    await click(base, at, '.cm-content');
    await command(base, 'POST', `${at}/element/${await element(base, at, '.cm-content')}/value`, { text: '\uE009\uE007' });
    await new Promise((r) => setTimeout(r, 1000));
    assert.deepEqual(jobProcessesOf(app.pid), [long.job], 'one run at a time');
    await click(base, at, '#vl-cancel');
    const cancelled = await awaitInPage(
      base,
      at,
      "document.querySelector('#vl-cancel').hidden && document.querySelector('#vl-state').textContent !== 'running'",
      "({ state: document.querySelector('#vl-state').textContent, area: document.querySelector('#vl-result').textContent })",
      'Cancel ended the kept run',
    );
    assert.deepEqual(cancelled, { state: 'cancelled', area: 'A run started before the page was loaded again was cancelled.' });
    for (const end = Date.now() + 60000; isAlive(long.job) && Date.now() < end; ) await new Promise((r) => setTimeout(r, 100));
    assert.equal(isAlive(long.job), false, 'the kept run’s job process ended');

    // A second run; the person types another program; the page dies; the run's end goes to
    // the history under the run's own program. It takes seconds of one core alone, so it still
    // computes when the page is killed (at once), and ends within the wait when busy processes
    // beside it leave it a tenth of a core.
    const short = await runFromThePage(base, at, app.pid, 20, 12);
    const other = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[1] q;\nx q[0];\n';
    await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(other)}); return true;`);
    at = await killThePage(base, at, app.pid);
    const kept = await awaitInPage(
      base,
      at,
      "document.querySelector('#vl-counts') !== null && !window.velmora.road.running() && document.querySelector('#vl-history li button') !== null",
      `({ program: window.velmora.program(),
          stale: document.querySelector('#vl-result .vl-stale-note')?.textContent ?? null,
          shown: window.velmora.road.shown().source })`,
      'the second kept run ended, was shown and kept in the history',
      "({ state: document.querySelector('#vl-state')?.textContent, area: document.querySelector('#vl-result')?.textContent.slice(0, 200), status: document.querySelector('#vl-status')?.textContent })",
    );
    assert.equal(kept.program, other, 'the editor keeps the program typed after the run');
    assert.equal(kept.shown, short.qasm, 'the result shown is of the run’s own program');
    assert.equal(kept.stale, 'For an earlier version of the program: run it again for the one in the editor.');
    const history = await inPage(
      base,
      at,
      `const opened = indexedDB.open('kiv-velmora', 1);
       const db = await new Promise((resolve, reject) => { opened.onsuccess = () => resolve(opened.result); opened.onerror = () => reject(opened.error); });
       const all = db.transaction('jobs').objectStore('jobs').getAll();
       const entries = await new Promise((resolve, reject) => { all.onsuccess = () => resolve(all.result); all.onerror = () => reject(all.error); });
       return entries.map((e) => e.job?.request?.qasm);`,
    );
    assert.ok(history.includes(short.qasm), 'the kept run is in the history under its own program');
    assert.ok(!history.includes(other), 'nothing is kept under the program typed after it');
    await command(base, 'DELETE', at).catch(() => {});
  } finally {
    driver.kill();
    app.kill();
    removeHome(ownHome, 'window page test (kept run)');
  }
}

// Keys around language switches, `switches` of them, from English to Chinese and back: each
// time a line of 230 characters typed with X key presses at 8 ms a key, the language picked
// from the list with the pointer the moment the last key is sent, and a line typed right
// after it, while the page is built again.
// The page that comes back holds every line typed before the switch, character for
// character, in the editor and the draft, gives the editor the focus at its caret, and of
// the line typed during the rebuild holds all of it, or its start and its end in order, the
// keys between refused while the window said it took no keys.
async function keysAroundALanguageSwitch(base, at, switches) {
  const typed = [];
  let refused = 0;
  let paces = [];
  for (let i = 0; i < switches; i += 1) {
    const lang = (await inPage(base, at, 'return document.documentElement.lang;')) === 'en' ? 'zh-CN' : 'en';
    const line = `// ${String(i).padStart(2, '0')} to ${lang.padEnd(5)} `.padEnd(230, 'abcdefghij klmnopqrstuvwxyz 0123456789 ;'.repeat(6)).slice(0, 230);
    paces.push(await typeAtTheEnd(base, at, line));
    // What the status line says from here on is noted where the page after this one can
    // read it (the words may stand for a moment only).
    await inPage(
      base,
      at,
      `localStorage.removeItem('test.said');
       const line = document.querySelector('#vl-status');
       new MutationObserver(() => localStorage.setItem('test.said', line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
       return true;`,
    );
    await person.chooseLanguage(base, at, lang);
    const during = ` and during the rebuild ${i}`;
    person.type(during, 8);
    await backIn(base, at, lang);
    // The keys typed once the page is back reach its editor, after every key typed before
    // them: once they are in, so is whatever of the line before them the page took.
    const later = ` and after it ${i}`;
    person.type(later, 8);
    await awaitInPage(base, at, `window.velmora.program().endsWith(${JSON.stringify(later)})`, 'true', 'the keys typed after the switch reached the editor', 'window.velmora.program().slice(-120)');
    const back = await inPage(base, at, "return { program: window.velmora.program(), focused: window.velmora.view.hasFocus, said: localStorage.getItem('test.said') };");
    const from = back.program.lastIndexOf(line);
    assert.ok(from >= 0, `the line typed before the switch to ${lang} is kept whole: ${JSON.stringify(back.program.slice(-300))}`);
    const after = back.program.slice(from + line.length, back.program.length - later.length);
    // What the page took of it: its start (before the window said it took no keys) and its
    // end (once the page was back), in order, the keys between them refused with the word.
    const cut = [...Array(during.length + 1).keys()].some((k) => after.startsWith(during.slice(0, k)) && during.slice(k).endsWith(after.slice(k)));
    assert.ok(cut, `of the line typed during the rebuild the page holds its start and its end, in order: ${JSON.stringify(after)}`);
    if (after !== during) {
      assert.match(back.said ?? '', /^Loading the page in |重新载入页面/, 'the keys refused were refused with a word');
      refused += 1;
    }
    assert.equal(back.focused, true, 'the editor has the focus again');
    await awaitInPage(base, at, "localStorage.getItem('kiv.velmora.draft') === window.velmora.program()", 'true', 'the draft holds what the editor holds');
    typed.push(line);
  }
  paces = paces.sort((a, b) => a - b);
  return { kept: typed.length, refused, pace: paces[Math.floor(paces.length / 2)] };
}

// What a key costs the page: lines of 230 characters typed with X key presses at 8 ms a key,
// the processor time of the page's web process's main thread over each line (read from
// /proc) per key, and how long after the last key was sent the editor held the whole line.
// Said, not bounded: the figures depend on the machine.
async function costPerKey(base, at, lines = 3) {
  const pages = webProcessesOf(applicationOf(base));
  const mainMs = () => pages.reduce((sum, p) => sum + Number(readFileSync(`/proc/${p}/task/${p}/schedstat`, 'utf8').split(' ')[0]) / 1e6, 0);
  const costs = [];
  const behind = [];
  for (let i = 0; i < lines; i += 1) {
    const line = `// cost ${i} `.padEnd(230, 'abcdefghij klmnopqrstuvwxyz 0123456789 ;'.repeat(6)).slice(0, 230);
    const before = mainMs();
    await typeAtTheEnd(base, at, line);
    const sent = Date.now();
    await awaitInPage(base, at, `window.velmora.program().endsWith(${JSON.stringify(line)})`, 'true', 'the line typed in');
    behind.push(Date.now() - sent);
    costs.push((mainMs() - before) / (line.length + 2));
  }
  return { costs, behind };
}

// A run kept across a language switch: a job of 24 qubits started from the page, the language
// picked from the list while it computes; the page that comes back shows it running, with
// Cancel, Run disabled, Ctrl+Enter (a real key press) starting no second job; Cancel ends it.
async function aRunKeptAcrossASwitch(base, at) {
  const pid = applicationOf(base);
  const lang = (await inPage(base, at, 'return document.documentElement.lang;')) === 'en' ? 'zh-CN' : 'en';
  const long = await runFromThePage(base, at, pid, 24, 100);
  await chooseLanguage(base, at, lang);
  const shown = await awaitInPage(
    base,
    at,
    "!document.querySelector('#vl-cancel').hidden",
    "({ state: document.querySelector('#vl-state').className, run: document.querySelector('#vl-run').disabled })",
    'the run kept across the switch shown running, with Cancel',
  );
  assert.deepEqual(shown, { state: 'vl-badge run', run: true });
  await person.clickOn(base, at, '.vl-editor .cm-scroller');
  person.keys('ctrl+Return');
  await person.clickOn(base, at, '#vl-run');
  // What a second Run would have started, had it started one, is a job process of its own.
  await inPage(base, at, 'await new Promise((r) => setTimeout(r, 1000)); return true;');
  assert.deepEqual(jobProcessesOf(pid), [long.job], 'one run at a time across the switch');
  await person.clickOn(base, at, '#vl-cancel');
  await awaitInPage(base, at, "document.querySelector('#vl-cancel').hidden && !document.querySelector('#vl-run').disabled", 'true', 'Cancel ended the kept run');
  for (const end = Date.now() + 60000; isAlive(long.job) && Date.now() < end; ) await new Promise((r) => setTimeout(r, 100));
  assert.equal(isAlive(long.job), false, 'the kept run’s job process ended');
}

// Keys typed while a review is open are refused with a word in the page's language, and the
// program waits: a word typed, and bursts typed at 4 ms a key (faster than the editor reads
// back what the web engine's editable content took, which once let the end of a burst into
// the text), each checked once every key of it has reached the page. The review closed, keys
// are taken again.
async function keysDuringAReview(base, at, lang) {
  const before = await inPage(base, at, 'return window.velmora.program();');
  await inPage(base, at, `window.velmora.propose(window.velmora.program() + 'z q[1];\\n', { kind: 'engine', name: 'a test' }, null); return true;`);
  await awaitInPage(base, at, "!document.querySelector('#vl-review').hidden && document.querySelector('#vl-review-second') !== null", 'true', 'the review opened');
  await inPage(
    base,
    at,
    "window.keysHeard = 0; if (!window.keysCounted) { window.keysCounted = true; document.addEventListener('keydown', () => (window.keysHeard += 1), true); } return true;",
  );
  let sent = 0;
  for (const [burst, msPerKey] of [['xyz', 8], ['a burst of keys under review 0123456789 abcdefghij', 4], ['x q[0]; cx q[0], q[1]; h q[1]; measure q;', 4]]) {
    await inPage(base, at, "document.querySelector('#vl-status').textContent = ''; return true;");
    await person.clickOn(base, at, '.vl-editor .cm-scroller');
    person.type(burst, msPerKey);
    sent += [...burst].length;
    await awaitInPage(
      base,
      at,
      `window.keysHeard >= ${sent} && document.querySelector('#vl-status').textContent !== ''`,
      'true',
      `a word for the keys refused (${JSON.stringify(burst)})`,
      "({ heard: window.keysHeard, status: document.querySelector('#vl-status').textContent })",
    );
    // What the web engine took of the last key is read back by the editor before its next frame.
    const said = await inPage(
      base,
      at,
      `await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
       return { status: document.querySelector('#vl-status').textContent, program: window.velmora.program() };`,
    );
    assert.deepEqual(said, { status: lang === 'en' ? 'Choose on the proposal under review first.' : '请先对正在审阅的提议作出选择。', program: before }, `the keys ${JSON.stringify(burst)} typed under review`);
  }
  await person.clickOn(base, at, '#vl-review-second');
  await awaitInPage(base, at, "document.querySelector('#vl-review').hidden", 'true', 'the review was closed');
}

// A rewrite's Take pressed as soon as the editor shows a key typed (before the drawing's
// refresh tells the view) says why it offers nothing, and opens no review. The keys are real
// key presses; the Take is pressed by the page in the very step that sees them in the editor,
// and only while the list shown is still the one listed before them: on a busy machine the
// refresh may tell the view first (its Takes then wait for the new listing, which is right
// too), and the keys are typed once more. Each try types a line other than the last one's.
async function aRewriteTakenAfterAKey(base, at, lang) {
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(CANCELLING)}); return true;`);
  await inPage(base, at, "document.querySelector('#vl-rewrites-panel').scrollIntoView({ block: 'center' }); return true;");
  await person.clickOn(base, at, '#vl-rewrites-look');
  const listed = "!document.querySelector('#vl-rewrites-panel').classList.contains('stale') && document.querySelector('#vl-rewrites-body [data-applies]:not([disabled])') !== null";
  let taken = false;
  for (let attempt = 0; attempt < 12 && !taken; attempt += 1) {
    await awaitInPage(base, at, listed, 'true', 'the rewrites were listed');
    await inPage(base, at, "document.querySelector('#vl-rewrites-body ol').dataset.before = 'keys'; const s = document.querySelector('#vl-status'); s.textContent = ''; s.classList.remove('bad'); return true;");
    const line = `x q[${attempt % 2}];`;
    await typeAtTheEnd(base, at, line);
    taken = await awaitInPage(
      base,
      at,
      `window.velmora.program().endsWith(${JSON.stringify(line)})`,
      `(() => {
         const list = document.querySelector('#vl-rewrites-body ol[data-before="keys"]');
         const take = list?.querySelector('[data-applies]');
         if (!take || take.disabled || document.querySelector('#vl-rewrites-panel').classList.contains('stale')) return false;
         take.click();
         return true;
       })()`,
      'the keys typed are in the editor',
      'window.velmora.program().slice(-60)',
    );
  }
  assert.ok(taken, 'a Take was pressed before the drawing told the view of the keys, in one of twelve tries');
  const said = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-status').textContent.length > 0 && document.querySelector('#vl-status').classList.contains('bad')",
    "({ status: document.querySelector('#vl-status').textContent, review: document.querySelector('#vl-review').hidden })",
    'the Take of a rewrite made for an earlier text said why',
  );
  const words = lang === 'en' ? /^For an earlier version of the program:/ : /^针对程序的较早版本：/;
  assert.match(said.status, words, JSON.stringify(said));
  assert.equal(said.review, true, 'no review was opened');
}

// Run, then Cancel a moment after a key was typed: the run is shown cancelled as soon as the
// page hears of the Cancel, the status line says the run was cancelled (not the versions
// pane), and no job is left.
async function cancelRightAfterAnEdit(base, at, lang) {
  const pid = applicationOf(base);
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(longProgram(24, 100))}); document.querySelector('#vl-method').value = 'statevector'; return true;`);
  await typeAtTheEnd(base, at, 'x q[0];');
  await awaitInPage(base, at, "window.velmora.program().endsWith('x q[0];')", 'true', 'the edit typed');
  await person.clickOn(base, at, '#vl-run');
  // Cancel pressed as soon as it shows, while the versions pane still records the edit.
  await awaitInPage(base, at, "!document.querySelector('#vl-cancel').hidden", 'true', 'Cancel shown');
  await person.clickOn(base, at, '#vl-cancel');
  const ended = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-cancel').hidden && !document.querySelector('#vl-run').disabled",
    "({ badge: document.querySelector('#vl-state').className, status: document.querySelector('#vl-status').textContent })",
    'the run cancelled',
  );
  const tail = await inPage(base, at, 'return window.velmora.program().slice(-40);');
  assert.deepEqual(ended, { badge: 'vl-badge bad', status: lang === 'en' ? 'Cancelled.' : '已取消。' }, `the run’s Cancel, said by the run, not by the versions pane (the program ends ${JSON.stringify(tail)})`);
  assert.deepEqual(jobProcessesOf(pid), [], 'no job is left');
}

const SWITCHES = Number(process.argv[3] ?? 20);

try {
  const display = await startXvfb();
  const base = await startDriver(display, home, executable);
  const at = await openSession(base);
  await pageReady(base, at);
  await personOf(base, display, home);
  for (const [size, lang] of [[{ width: 1280, height: 800 }, 'en'], [{ width: 1920, height: 1080 }, 'zh-CN']]) {
    await aStaleCompileOffersNothing(base, at, size, lang);
    await keysDuringAReview(base, at, lang);
    await aRewriteTakenAfterAKey(base, at, lang);
    await cancelRightAfterAnEdit(base, at, lang);
  }
  console.log('window: in English and in Chinese, a compile made stale by a key typed offers nothing, pressed at once or later, and offers again once compiled again; keys typed during a review are refused with a word; a rewrite taken a moment after a key says why it offers nothing; Cancel right after an edit ends the run at once');
  await command(base, 'POST', `${at}/window/rect`, { width: 1280, height: 800 });
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(CANCELLING)}); return true;`);
  const cost = await costPerKey(base, at);
  console.log(
    `window: a key typed with X key presses cost the page's main thread ${cost.costs.map((c) => c.toFixed(1)).join(', ')} ms (lines of 230 characters); ` +
      `the editor held each whole line ${cost.behind.join(', ')} ms after its last key was sent`,
  );
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(CANCELLING)}); return true;`);
  const switched = await keysAroundALanguageSwitch(base, at, SWITCHES);
  console.log(
    `window: ${switched.kept} of ${SWITCHES} lines of 230 characters typed with X key presses (${switched.pace.toFixed(1)} ms a key) right before a language was picked from the list were kept character for character; ` +
      `of the lines typed during the rebuild, ${SWITCHES - switched.refused} were kept whole and ${switched.refused} had their start refused with a word; the keys typed after the switch reached the editor`,
  );
  await aRunKeptAcrossASwitch(base, at);
  console.log('window: a run kept across a language switch is shown running with Cancel, Run and Ctrl+Enter start no second job, and Cancel ends it');
  await command(base, 'DELETE', at);
  await aKeptRunIsShownRunning(display);
  console.log('window: a run kept across its page’s death is shown running with Cancel, starts no other, is cancelled by Cancel; a second one is kept in the history under its own program');
  await new Promise((r) => setTimeout(r, 1000));
  assert.deepEqual(sanitizerReports, [], 'the application ran without a sanitizer report');
} finally {
  endStarted();
  removeHome(home, 'window page test');
}
