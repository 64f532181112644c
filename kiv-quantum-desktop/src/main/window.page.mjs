// The page's own promises in the real window under Xvfb, driven through WebKitWebDriver: an
// answer is never applied to another program than its own (a compile made stale by a key
// typed), a run kept across its page's death is shown running, with Cancel, and then kept
// under its own program, and no key is lost around a language switch (a burst of real X key
// presses typed right before the switch, keys typed after it).
// Usage: node window.page.mjs PATH-OF-kiv-quantum-desktop
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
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
  removeHome,
  sanitizerReports,
  sessionLetGo,
  startAttached,
  startDriver,
  startXvfb,
  webProcessesOf,
  windowEnv,
} from './window.driver.mjs';

const executable = process.argv[2];
assert.ok(executable, 'the path of kiv-quantum-desktop is the first argument');

const home = mkdtempSync(join(tmpdir(), 'velmora-window-page-'));

const element = async (base, at, selector) =>
  Object.values(await command(base, 'POST', `${at}/element`, { using: 'css selector', value: selector }))[0];
const click = async (base, at, selector) => clickElement(base, at, await element(base, at, selector));

// Key presses of the driver's keyboard: Control held over End, then Enter and the text.
const press = (key) => [
  { type: 'keyDown', value: key },
  { type: 'keyUp', value: key },
];
const typeAtTheEnd = (base, at, text) =>
  command(base, 'POST', `${at}/actions`, {
    actions: [
      {
        type: 'key',
        id: 'keyboard',
        actions: [{ type: 'keyDown', value: '\uE009' }, ...press('\uE010'), { type: 'keyUp', value: '\uE009' }, ...press('\uE007'), ...[...text].flatMap(press)],
      },
    ],
  });

// The page in a language, built again after the choice (its list chosen as a script chooses it).
async function chooseLanguage(base, at, lang) {
  await inPage(base, at, `const list = document.querySelector('#vl-lang');
    list.value = ${JSON.stringify(lang)};
    list.dispatchEvent(new Event('change', { bubbles: true }));
    return true;`);
  const end = Date.now() + 120000;
  for (;;) {
    const shown = await inPage(base, at, `return ${FRAME_BUILT} ? document.documentElement.lang : null;`).catch(() => null);
    if (shown === lang) break;
    assert.ok(Date.now() < end, `the page did not come back in ${lang}`);
    await new Promise((r) => setTimeout(r, 200));
  }
  await inPage(base, at, 'await window.velmora.ready; return true;');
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

  // A key typed, Use pressed right after, before the drawing's refresh tells the view.
  await click(base, at, '.cm-content');
  await typeAtTheEnd(base, at, 'x q[1];');
  await click(base, at, '#vl-compile-use');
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
  assert.match(seen.program, /x q\[1\];$/, 'the key typed is in the editor');
  // Pressed again once the view knows: still nothing.
  await click(base, at, '#vl-compile-use');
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
async function runFromThePage(base, at, pid, qubits, layers) {
  const layer =
    Array.from({ length: qubits }, (_, i) => `h q[${i}]; t q[${i}];`).join(' ') +
    Array.from({ length: qubits - 1 }, (_, i) => ` cx q[${i}], q[${i + 1}];`).join('');
  const qasm = `OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[${qubits}] q;\nbit[${qubits}] c;\n${layer.repeat(layers)}\nc = measure q;\n`;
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
    // the history under the run's own program.
    const short = await runFromThePage(base, at, app.pid, 22, 20);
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

// Keys around a language switch: a line typed with real X key presses (xdotool, 1 ms apart)
// and the language chosen right after they were sent; the page that comes back holds the
// whole line, gives the editor the focus at its caret, and takes the keys typed then.
async function keysAroundALanguageSwitch(base, at, display) {
  const env = windowEnv(display, home);
  const xdotool = (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
  const pid = applicationOf(base);
  let window = null;
  for (const id of xdotool('search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean)) {
    const size = /Geometry: (\d+)x(\d+)/.exec(xdotool('getwindowgeometry', id));
    if (size && Number(size[1]) >= 700) window = id;
  }
  assert.ok(window, 'the application shows its window');
  xdotool('windowfocus', '--sync', window);
  for (let i = 0; i < 2; i += 1) {
    const lang = (await inPage(base, at, 'return document.documentElement.lang;')) === 'en' ? 'zh-CN' : 'en';
    await click(base, at, '.cm-content');
    const burst = `// a burst typed before the switch to ${lang} ${i}`;
    xdotool('key', 'ctrl+End', 'Return', 'type', '--delay', '1', burst);
    await chooseLanguage(base, at, lang);
    const back = await inPage(base, at, "return { program: window.velmora.program(), focused: window.velmora.view.hasFocus, draft: localStorage.getItem('kiv.velmora.draft') };");
    assert.ok(back.program.endsWith(burst), `the whole burst is in the editor: ${JSON.stringify(back.program.slice(-120))}`);
    assert.equal(back.draft, back.program, 'and in the draft');
    assert.equal(back.focused, true, 'the editor has the focus again');
    const after = ` // and after it ${i}`;
    xdotool('type', '--delay', '5', after);
    await awaitInPage(base, at, `window.velmora.program().endsWith(${JSON.stringify(burst + after)})`, 'true', 'the keys typed after the switch reached the editor', 'window.velmora.program().slice(-120)');
  }
}

try {
  const display = await startXvfb();
  const base = await startDriver(display, home, executable);
  const at = await openSession(base);
  await pageReady(base, at);
  await aStaleCompileOffersNothing(base, at, { width: 1280, height: 800 }, 'en');
  await aStaleCompileOffersNothing(base, at, { width: 1920, height: 1080 }, 'zh-CN');
  console.log('window: a compile made stale by a key typed offers nothing, pressed at once or later, at 1280x800 in English and 1920x1080 in Chinese; compiled again it is offered');
  await command(base, 'POST', `${at}/window/rect`, { width: 1280, height: 800 });
  await keysAroundALanguageSwitch(base, at, display);
  console.log('window: a burst of real key presses typed right before a language switch is kept whole, and the page that comes back takes the keys typed after it in its editor');
  await command(base, 'DELETE', at);
  await aKeptRunIsShownRunning(display);
  console.log('window: a run kept across its page’s death is shown running with Cancel, starts no other, is cancelled by Cancel; a second one is kept in the history under its own program');
  await new Promise((r) => setTimeout(r, 1000));
  assert.deepEqual(sanitizerReports, [], 'the application ran without a sanitizer report');
} finally {
  endStarted();
  removeHome(home, 'window page test');
}
