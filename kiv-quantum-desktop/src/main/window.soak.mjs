// The window soak: the real window under Xvfb kept at work for twenty minutes and more a run.
// Through WebKitWebDriver: thousands of calls with tens of megabytes of answers, a person's
// typing in the editor (real X key presses at 8 ms a key), clicks on the panes' folds and
// the header's buttons with pauses between them, language switches picked from the list
// with the pointer (also while typing, with big calls in flight: the editor must hold what
// was typed character for character), a program over 256 KB, a hundred calls at once,
// bursts of 120, 240 and 480 big answers (the window's thread never held over 100 ms,
// the process under 400 MB, a signer beside them within 250 ms), reloads, long background
// calls with quick ones among them, and the time a quick call takes. Then, in an application
// of its own on the same home: its web process killed while a job runs (the page loaded
// again shows the job running, with Cancel, while it still runs, then its result), a second
// window on the same home, the window closed during a job. Then the application started
// directly, with no automation at all, and typed into with real X key presses (xdotool),
// runs started with Ctrl+Enter. After every step the application must be alive; its standard
// error must hold no sanitizer report or allocator panic and no end of its page's web process
// but the one the soak caused, and the kernel log no new segfault of its processes (by the
// ids of their threads, noted as the run goes). Every window the soak starts is limited to
// three of the processors it may use (taskset), as on a small machine.
// At the end: the calls made, the bytes answered, the minutes, the deaths, the web process
// crashes, the segfaults added to the kernel log, the median and worst time of a quick call
// and the bursts' figures.
// Not part of `make test`: scripts/window-soak runs it.
// Usage: node window.soak.mjs PATH-OF-kiv-quantum-desktop [RUNS] [--quick] [--bursts]
// --quick scales every count and the minutes of clicking down, to try the soak out.
// --bursts runs the burst checks alone (the bursts of big answers, the mixed burst and the
// picture of a long loop), a few minutes a run.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync } from 'node:fs';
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
  pageDeaths,
  pageReady,
  personAt,
  removeHome,
  sanitizerReports,
  sessionLetGo,
  standardErrorTail,
  startAttached,
  started,
  startDriver,
  limitedTo,
  startXvfb,
  threeCores,
  watchStandardError,
  webProcessesOf,
  WINDOW_WAIT_MS,
  windowEnv,
} from './window.driver.mjs';

const words = process.argv.slice(2);
const options = words.filter((w) => w.startsWith('--'));
const [executable, runsWord = '1'] = words.filter((w) => !w.startsWith('--'));
assert.ok(executable, 'the path of kiv-quantum-desktop is the first argument');
for (const option of options) assert.ok(['--quick', '--bursts'].includes(option), `the options are --quick and --bursts, not ${option}`);
const runs = Number(runsWord);
assert.ok(Number.isInteger(runs) && runs >= 1, `the number of runs is a whole number from 1, not ${runsWord}`);
const quick = options.includes('--quick');
const burstsOnly = options.includes('--bursts');
// Every window the soak starts is limited to three cores, as on a small machine.
const cores = threeCores();

const plan = quick
  ? { calls: 500, edits: 30, clickMinutes: 1, clickPause: 5000, switches: 2, reloads: 2, longCalls: 8, signerCalls: 100, keyEdits: 30, keyRuns: 1, settle: 10000, bursts: [60] }
  : { calls: 5000, edits: 300, clickMinutes: 10, clickPause: 20000, switches: 20, reloads: 20, longCalls: 8, signerCalls: 1000, keyEdits: 300, keyRuns: 4, settle: 15000, bursts: [120, 240, 480] };
// A person types an edit every 0.7 s.
const EDIT_EVERY_MS = 700;
// Calls made by one script in the page, and how many of them are in flight at once.
const CALLS_A_SCRIPT = 250;
const CALLS_AT_ONCE = 5;

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// An 18-qubit Fourier transform: 18 H, 153 controlled phases and 9 swaps.
function fourier(n) {
  let qasm = `OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[${n}] q;\n`;
  for (let i = 0; i < n; i += 1) {
    qasm += `h q[${i}];\n`;
    for (let j = i + 1; j < n; j += 1) qasm += `cp(pi/${2 ** (j - i)}) q[${j}], q[${i}];\n`;
  }
  for (let i = 0; i < n / 2; i += 1) qasm += `swap q[${i}], q[${n - 1 - i}];\n`;
  return qasm;
}

// Layers of rotations by angles no exact or stabilizer method takes, between ladders of
// cx: a dense state vector, a job of seconds at 22 qubits.
function scrambled(n, layers) {
  const turns = ['h', 't', 'rx(0.3)', 'ry(1.1)', 's'];
  let qasm = `OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[${n}] q;\nbit[${n}] c;\n`;
  for (let layer = 0; layer < layers; layer += 1) {
    for (let i = 0; i < n; i += 1) qasm += `${turns[(i * 7 + layer * 3) % turns.length]} q[${i}];\n`;
    for (let i = layer % 2; i + 1 < n; i += 2) qasm += `cx q[${i}], q[${i + 1}];\n`;
  }
  return `${qasm}c = measure q;\n`;
}

const threeThousandGates = `OPENQASM 3.0;\nqubit[4] q;\n${'h q[0];\ncx q[0], q[1];\n'.repeat(1500)}`;

// 2,935 single-qubit gates spread over 420 qubits: a convert of some seconds.
const wideProgram = (() => {
  let qasm = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[420] q;\n';
  for (let i = 0; i < 2935; i += 1) qasm += `${['rz(0.125)', 'sx', 'x'][i % 3]} q[${(i * 37) % 420}];\n`;
  return qasm;
})();

// A program of 127 bytes whose one loop unrolls into two million gates.
const longLoop = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nfor int i in [1:1000000] { h q[0]; cx q[0], q[1]; }\nc = measure q;\n';

// The lines typed, one an edit, each its own so that a lost or doubled key shows.
const GATES = ['h q[0];', 'x q[1];', 'cx q[0], q[1];', 's q[1];', 'z q[0];'];
const typedLine = (i, by) => `${GATES[i % GATES.length]} // ${by} ${i + 1}`;
// Each edit goes to the end of the text and starts a line there.
const afterEdits = (program, lines) => program + lines.map((line) => `\n${line}`).join('');

// The kernel log's segfault lines, or null when this user may not read the log.
function segfaultLines() {
  for (const [file, ...args] of [['dmesg'], ['sudo', '-n', 'dmesg']]) {
    try {
      const log = execFileSync(file, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 256 << 20 });
      return log.split('\n').filter((line) => /segfault/i.test(line));
    } catch {
      // not readable this way
    }
  }
  return null;
}

// The threads of every process this soak started and of their descendants (the web
// engine's processes, the job processes), by the id the kernel log names a faulting task with.
const ourTasks = new Set();
function noteOurTasks() {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const ours = new Set(started.map((child) => child.pid));
  for (let grown = true; grown; ) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (ours.has(parent) && !ours.has(pid)) {
        ours.add(pid);
        grown = true;
      }
    }
  }
  for (const pid of ours) {
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) ourTasks.add(Number(task));
    } catch {
      // gone meanwhile
    }
  }
}

// A segfault line of the kernel log names the faulting thread by its id: the line is this
// soak's when that id is one of the tasks noted while the soak ran (the web process's
// threads among them), never by the name a thread happens to carry.
function ours(line) {
  const task = /\[(\d+)\]: segfault/.exec(line);
  return task !== null && ourTasks.has(Number(task[1]));
}

// The tasks are noted every quarter second while a run goes on, so that a job process or a
// thread that lives only a moment is still known by its id.
function notingOurTasks() {
  noteOurTasks();
  const timer = setInterval(noteOurTasks, 250);
  return () => clearInterval(timer);
}

// The draft the page keeps, read from the web engine's local storage under `home` as the
// next start reads it; null while there is none.
function storedDraft(home) {
  const read = String.raw`
import glob, json, sqlite3, sys
value = None
for path in glob.glob(sys.argv[1] + '/data/**/localstorage/*.localstorage', recursive=True):
    db = sqlite3.connect('file:' + path + '?mode=ro', uri=True)
    for (v,) in db.execute("select value from ItemTable where key = 'kiv.velmora.draft'"):
        value = bytes(v).decode('utf-16-le') if isinstance(v, (bytes, memoryview)) else v
    db.close()
print(json.dumps(value))
`;
  try {
    return JSON.parse(execFileSync('python3', ['-c', read, home], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
  } catch {
    // being written meanwhile
    return null;
  }
}

class Died extends Error {}

// One soak run's figures.
function newFigures() {
  return {
    calls: 0,
    bytes: 0,
    deaths: 0,
    minutes: 0,
    segfaults: null,
    ourSegfaults: [],
    latency: null,
    bursts: null,
    longLoop: null,
    pageCrashes: [],
    switchesWhileTyping: null,
    failure: null,
    reports: [],
    done: [],
  };
}

function clock(began) {
  const s = Math.round((Date.now() - began) / 1000);
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
}

// The driven window: `pid` the application the driver started; every step checks it.
function drivenWindow(base, at, figures, say) {
  const pid = applicationOf(base);
  const alive = (what) => {
    if (!isAlive(pid)) throw new Died(`the application (pid ${pid}) died during ${what}`);
  };
  // A driver command, the application checked after it, and before its fault is believed.
  const driven = async (what, act) => {
    let value;
    try {
      value = await act();
    } catch (fault) {
      alive(what);
      throw fault;
    }
    alive(what);
    return value;
  };
  // A script in the page that answers an object without `fault`.
  const step = async (what, body) => {
    const outcome = await driven(what, () => inPage(base, at, body));
    assert.ok(outcome && typeof outcome === 'object' && !outcome.fault, `${what}: ${JSON.stringify(outcome).slice(0, 2000)}`);
    return outcome;
  };
  // Asks `expression` in the page until it comes to `wanted` (for the window tests' bound at most), then compares.
  const settles = async (what, expression, wanted) => {
    const end = Date.now() + WINDOW_WAIT_MS;
    let seen;
    for (;;) {
      seen = (await step(what, `return { value: ${expression} };`)).value;
      if (JSON.stringify(seen) === JSON.stringify(wanted) || Date.now() > end) break;
      await pause(250);
    }
    assert.deepEqual(seen, wanted, what);
  };
  const element = async (selector) =>
    Object.values(await driven(`finding ${selector}`, () => command(base, 'POST', `${at}/element`, { using: 'css selector', value: selector })))[0];
  const click = async (selector) => {
    await step(`scrolling to ${selector}`, `document.querySelector(${JSON.stringify(selector)}).scrollIntoView({ block: 'center' }); return {};`);
    const found = await element(selector);
    await driven(`a click on ${selector}`, () => clickElement(base, at, found));
  };
  // After a navigation: the page's frame is built again and ready.
  const pageBack = async (what) => {
    const end = Date.now() + WINDOW_WAIT_MS;
    for (;;) {
      const built = await inPage(base, at, `return ${FRAME_BUILT} && document.readyState === "complete";`).catch(() => false);
      alive(what);
      if (built === true) break;
      assert.ok(Date.now() < end, `${what}: the page was not built again`);
      await pause(200);
    }
    await step(what, 'await window.velmora.ready; return {};');
  };
  const counted = (calls, bytes) => {
    figures.calls += calls;
    figures.bytes += bytes;
  };
  return { base, at, pid, alive, driven, step, settles, element, click, pageBack, counted, say };
}

// The answer a quick command gives, checked for what it is.
const pageChecks = `{
  course: (a) => a.schema === 'kiv.zuverur.course/1' && a.locale === 'en' && Array.isArray(a.units),
  course_lesson: (a, args) => a.id === args.lesson && typeof a.starter === 'string',
  methods: (a) => Array.isArray(a.methods) && a.methods.length > 0,
  targets: (a) => Array.isArray(a.targets) && a.targets.length === 4,
  shortcuts: (a) => a.ok === true && a.qubits === 18 && a.gates === 180,
  draw: (a) => typeof a.text === 'string' && a.text.includes('q17:'),
  picture: (a) => typeof a.svg === 'string' && a.svg.startsWith('<svg'),
  signer: (a) => /^did:key:z6Mk/.test(a.did),
}`;
// Calls a command from the page, checks its answer and adds up the bytes answered.
const pageCall = `async (name, args, tally) => {
  const text = await kivShell.core.invoke(name, args);
  let answer = null;
  try { answer = JSON.parse(text); } catch {}
  if (answer === null || typeof answer !== 'object' || !checks[name](answer, args)) {
    throw new Error(name + ' ' + JSON.stringify(args).slice(0, 120) + ' answered ' + String(text).slice(0, 300));
  }
  tally.bytes += new TextEncoder().encode(text).length;
  tally.calls += 1;
  return answer;
}`;

// Thousands of calls, five in flight at a time: every fiftieth a picture of 3,000 gates,
// two in fifty a drawing of the Fourier transform, the rest the quick commands the panes ask
// (about 11 kB an answer on average).
async function manyCalls(w) {
  const lessons = (await w.step('the course', `const checks = ${pageChecks}; const call = ${pageCall};
    const tally = { calls: 0, bytes: 0 };
    const course = await call('course', { locale: 'en' }, tally);
    return { tally, lessons: course.units.flatMap((unit) => unit.lessons.map((lesson) => lesson.id)) };`));
  w.counted(lessons.tally.calls, lessons.tally.bytes);
  assert.ok(lessons.lessons.length > 0, JSON.stringify(lessons));
  let calls = 0;
  let bytes = 0;
  for (let from = 0; from < plan.calls; from += CALLS_A_SCRIPT) {
    const count = Math.min(CALLS_A_SCRIPT, plan.calls - from);
    const { tally } = await w.step(
      `calls ${from + 1} to ${from + count}`,
      `const checks = ${pageChecks}; const call = ${pageCall};
       const qft = ${JSON.stringify(fourier(18))};
       const big = ${JSON.stringify(threeThousandGates)};
       const lessons = ${JSON.stringify(lessons.lessons)};
       const callOf = (i) => {
         if (i % 50 === 0) return ['picture', { qasm: big, format: 'svg' }];
         if (i % 25 === 12) return ['draw', { qasm: qft, width: 120 }];
         return [
           ['course', { locale: 'en' }],
           ['course_lesson', { lesson: lessons[i % lessons.length], locale: 'en' }],
           ['methods', {}],
           ['targets', {}],
           ['shortcuts', { qasm: qft, thorough: false }],
         ][i % 5];
       };
       const tally = { calls: 0, bytes: 0 };
       for (let i = ${from}; i < ${from + count}; i += ${CALLS_AT_ONCE}) {
         const group = [];
         for (let k = i; k < Math.min(i + ${CALLS_AT_ONCE}, ${from + count}); k += 1) group.push(call(...callOf(k), tally));
         await Promise.all(group);
       }
       return { tally };`,
    );
    assert.equal(tally.calls, count);
    calls += tally.calls;
    bytes += tally.bytes;
    w.counted(tally.calls, tally.bytes);
  }
  w.say(`${calls.toLocaleString('en')} calls answered, ${(bytes / 1e6).toFixed(1)} MB`);
}

// A person's typing through the driver's key actions: each edit goes to the end of the text
// (Ctrl+End) and types a gate on a line of its own, 0.7 s after the last; every edit makes
// the panes ask the engine again. At the end the editor holds exactly what was typed and
// the engine's lint counts every gate.
async function typedEdits(w) {
  await w.pageBack('the page before the edits');
  const before = await w.step('the program before the edits', 'return { program: window.velmora.program() };');
  // The engine's lint names the program's gates on its badge.
  const gatesOnTheBadge = String.raw`Number((/(\d+) gates?\b/.exec(document.querySelector('#vl-lint').textContent) ?? [])[1] ?? NaN)`;
  const gatesBefore = await w.step(
    'the lint badge before the edits',
    `const end = Date.now() + ${WINDOW_WAIT_MS};
     while (Number.isNaN(${gatesOnTheBadge}) && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
     return { gates: ${gatesOnTheBadge}, words: document.querySelector('#vl-lint').textContent };`,
  );
  assert.ok(gatesBefore.gates > 0, `the lint badge counts the program's gates: ${gatesBefore.words}`);
  // A person clicks into the editor first; the keys then go where its caret is: real X key
  // presses, Control+End, Enter and the line at 8 ms a key.
  await w.driven('a click into the editor', () => w.person.clickOn(w.base, w.at, '.vl-editor .cm-scroller'));
  const lines = [];
  const typingBegan = Date.now();
  for (let i = 0; i < plan.edits; i += 1) {
    const began = Date.now();
    const line = typedLine(i, 'typed');
    lines.push(line);
    await w.driven(`edit ${i + 1}`, async () => {
      w.person.keys('ctrl+End', 'Return');
      w.person.type(line, 8);
    });
    await pause(began + EDIT_EVERY_MS - Date.now());
  }
  await w.settles('the program after the edits, every key taken in order', 'window.velmora.program()', afterEdits(before.program, lines));
  await w.settles('the gates on the lint badge after the edits', gatesOnTheBadge, gatesBefore.gates + plan.edits);
  await w.settles(
    'the circuit pane drew the program typed',
    "document.querySelector('#vl-diagram svg') !== null && !document.querySelector('#vl-diagram').classList.contains('stale')",
    true,
  );
  const apart = (Date.now() - typingBegan) / plan.edits / 1000;
  w.say(`${plan.edits} edits typed ${apart.toFixed(2)} s apart; the editor holds them and the engine's lint counts their gates`);
}

// Clicks as a person makes them, a pause between each: the side column's folds opened and
// closed, the course opened and closed, where to run chosen, a run started.
async function clicks(w) {
  const fold = (id) => ({
    what: `the fold ${id}`,
    act: async () => {
      const was = (await w.step(`the fold ${id}`, `return { open: document.querySelector(${JSON.stringify(id)}).open };`)).open;
      await w.click(`${id} > summary`);
      await w.settles(`the fold ${id} ${was ? 'closed' : 'opened'}`, `document.querySelector(${JSON.stringify(id)}).open`, !was);
    },
  });
  const where = (selector, place) => ({
    what: `where to run: ${place}`,
    act: async () => {
      await w.click(selector);
      await w.settles(`runs go to ${place}`, 'window.velmora.where()', place);
    },
  });
  // With no provider configured, the hardware segment lists none and says how to add one.
  const hardware = {
    what: 'the hardware segment',
    act: async () => {
      await w.step('before the hardware segment', "document.querySelector('#vl-status').textContent = ''; return {};");
      await w.click('#vl-where-hardware');
      await w.settles(
        'the hardware segment listed no providers',
        "[window.velmora.where(), document.querySelector('#vl-status').textContent.startsWith('No providers yet')]",
        ['local', true],
      );
    },
  };
  const course = {
    what: 'the course button',
    act: async () => {
      const was = (await w.step('the course', "return { open: document.querySelector('#vl-course-open').getAttribute('aria-expanded') === 'true' };")).open;
      await w.click('#vl-course-open');
      await w.settles(
        `the course ${was ? 'closed' : 'opened'}`,
        `document.querySelector('#vl-course-open').getAttribute('aria-expanded') === 'true' &&
         (document.querySelector('#vl-course-title')?.textContent ?? '') !== ''`,
        !was,
      );
    },
  };
  const run = {
    what: 'Run',
    act: async () => {
      await w.step('before the run', 'window.soakShownBefore = window.velmora.road.shown(); return {};');
      await w.click('#vl-run');
      await w.settles(
        'the run ended',
        `(window.velmora.road.shown() !== window.soakShownBefore && !window.velmora.road.running()) ||
         document.querySelector('#vl-state').classList.contains('bad')`,
        true,
      );
      const state = await w.step('the run', "return { bad: document.querySelector('#vl-state').classList.contains('bad'), status: document.querySelector('#vl-status').textContent };");
      assert.equal(state.bad, false, `the run ended well: ${state.status}`);
    },
  };
  const targets = [
    fold('#vl-rules'),
    course,
    fold('#vl-device'),
    fold('details.vl-noise'),
    hardware,
    fold('#vl-wb'),
    where('.vl-seg[data-where="local"]', 'local'),
    fold('#vl-qec-pane'),
    run,
    fold('#vl-land-pane'),
    fold('#vl-pulse-pane'),
    fold('#vl-tel'),
    fold('#vl-answers'),
    fold('#vl-features'),
  ];
  const count = Math.round((plan.clickMinutes * 60000) / plan.clickPause);
  const began = Date.now();
  for (let i = 0; i < count; i += 1) {
    const target = targets[i % targets.length];
    await target.act();
    w.alive(target.what);
    await pause(began + (i + 1) * plan.clickPause - Date.now());
  }
  // Runs go to this computer and the course is closed again, as the window starts.
  await w.click('.vl-seg[data-where="local"]');
  await w.settles('runs go to this computer', 'window.velmora.where()', 'local');
  if ((await w.step('the course', "return { open: document.querySelector('#vl-course-open').getAttribute('aria-expanded') === 'true' };")).open) {
    await course.act();
  }
  w.say(`${count} clicks on folds and buttons ${plan.clickPause / 1000} s apart`);
}

// The header's language list switched between English and Simplified Chinese, as a person
// chooses (the list opened with the pointer, the language's row clicked in its menu): the
// page keeps the choice and builds itself again in it, the program kept.
async function languageSwitches(w) {
  const { program, run: english } = await w.step('the page in English', "return { program: window.velmora.program(), run: document.querySelector('#vl-run').textContent };");
  for (let i = 0; i < plan.switches; i += 1) {
    const to = i % 2 === 0 ? 'zh-CN' : 'en';
    await w.driven(`picking ${to} from the list`, () => w.person.chooseLanguage(w.base, w.at, to));
    const end = Date.now() + WINDOW_WAIT_MS;
    for (;;) {
      const lang = await inPage(w.base, w.at, `return ${FRAME_BUILT} ? document.documentElement.lang : null;`).catch(() => null);
      w.alive(`the switch to ${to}`);
      if (lang === to) break;
      assert.ok(Date.now() < end, `the page did not come back in ${to}`);
      await pause(200);
    }
    await w.pageBack(`the switch to ${to}`);
    const shown = await w.step(`the page in ${to}`, "return { program: window.velmora.program(), run: document.querySelector('#vl-run').textContent, chosen: document.querySelector('#vl-lang').value };");
    assert.equal(shown.chosen, to);
    assert.equal(shown.program, program, `the program is kept across the switch to ${to}`);
    if (to === 'en') assert.equal(shown.run, english);
    else assert.notEqual(shown.run, english, 'the Run button speaks Chinese');
  }
  w.say(`${plan.switches} language switches`);
}

// Reloads through the driver, each followed by calls; the program is kept.
async function reloads(w) {
  const { program } = await w.step('the program', 'return { program: window.velmora.program() };');
  for (let i = 0; i < plan.reloads; i += 1) {
    await w.driven(`reload ${i + 1}`, () => command(w.base, 'POST', `${w.at}/refresh`, {}));
    await w.pageBack(`reload ${i + 1}`);
    const { tally, kept } = await w.step(
      `calls after reload ${i + 1}`,
      `const checks = ${pageChecks}; const call = ${pageCall};
       const tally = { calls: 0, bytes: 0 };
       await call('course', { locale: 'en' }, tally);
       await call('signer', {}, tally);
       return { tally, kept: window.velmora.program() };`,
    );
    w.counted(tally.calls, tally.bytes);
    assert.equal(kept, program, `the program is kept across reload ${i + 1}`);
  }
  w.say(`${plan.reloads} reloads`);
}

// Long background calls in flight together, 22-qubit jobs of many shots and threshold
// sweeps of a surface code, quick calls made one after another until every long one is
// answered; some quick ones must be answered while all the long ones are still out.
async function longCalls(w) {
  const shots = 20000;
  const { tally, quick, quickWhileAll } = await w.step(
    `${plan.longCalls} long calls in flight`,
    `const checks = ${pageChecks}; const call = ${pageCall};
     const shots = ${shots};
     const qasm = ${JSON.stringify(scrambled(22, 6))};
     const sweep = JSON.stringify({ family: 'surface', distances: [3, 5], p: [0.003, 0.006, 0.009], shots });
     checks.run_job = (a) => a.status === 'done' && a.result.qubits === 22 &&
       Object.values(a.result.counts).reduce((s, n) => s + n, 0) + a.result.omitted_shots === shots;
     checks.qec = (a) => a.result.points.length === 6 && a.result.points.every((p) => p.shots === shots);
     const tally = { calls: 0, bytes: 0 };
     let out = 0;
     const long = [];
     for (let i = 0; i < ${plan.longCalls}; i += 1) {
       out += 1;
       const [name, args] = i % 3 === 2
         ? ['qec', { op: 'threshold', args: sweep }]
         : ['run_job', { request: JSON.stringify({ qasm, shots, seed: i + 1 }) }];
       long.push(call(name, args, tally).finally(() => { out -= 1; }));
     }
     const all = Promise.allSettled(long);
     const quickOnes = [['signer', {}], ['course', { locale: 'en' }], ['methods', {}], ['targets', {}]];
     let quick = 0;
     let quickWhileAll = 0;
     while (out > 0) {
       const allOut = out === ${plan.longCalls};
       await call(...quickOnes[quick % quickOnes.length], tally);
       quick += 1;
       if (allOut && out === ${plan.longCalls}) quickWhileAll += 1;
       await new Promise((r) => setTimeout(r, 50));
     }
     const failed = (await all).filter((o) => o.status === 'rejected').map((o) => String(o.reason));
     if (failed.length > 0) return { fault: failed.join('; ') };
     return { tally, quick, quickWhileAll };`,
  );
  w.counted(tally.calls, tally.bytes);
  assert.equal(tally.calls, plan.longCalls + quick);
  assert.ok(quickWhileAll > 0, 'a quick call is answered while every long call is still out');
  w.say(`${plan.longCalls} long calls answered, ${quick} quick calls among them (${quickWhileAll} while all the long ones were out)`);
}

// A program of more than 256 KB, as a person pastes one: the editor takes it, the panes ask
// the engine about it, and the engine's quick calls on it are answered (or refused naming
// their bound), the window answering throughout; the program before it comes back after.
async function aLargeProgram(w) {
  const lines = ['OPENQASM 3.0;', 'include "stdgates.inc";', 'qubit[16] q;'];
  for (let i = 0; lines.join('\n').length < 300_000; i += 1) lines.push(`rz(${(i % 97) / 31}) q[${i % 16}]; cx q[${i % 16}], q[${(i + 5) % 16}];`);
  const large = `${lines.join('\n')}\n`;
  const { program } = await w.step('the program before the large one', 'return { program: window.velmora.program() };');
  const answered = await w.step(
    `a program of ${(large.length / 1000).toFixed(0)} KB`,
    `const large = ${JSON.stringify(large)};
     window.velmora.setProgram(large);
     const outcome = async (name, args) => {
       try { return { name, answered: (await kivShell.core.invoke(name, args)).length }; }
       catch (fault) { return { name, refused: String(fault && fault.message !== undefined ? fault.message : fault).slice(0, 300) }; }
     };
     const calls = [
       ['lint', { qasm: large }], ['draw', { qasm: large, width: 120 }], ['shortcuts', { qasm: large, thorough: false }],
       ['signer', {}],
     ];
     return { outcomes: await Promise.all(calls.map((c) => outcome(...c))), kept: window.velmora.program() === large };`,
  );
  assert.ok(answered.kept, 'the editor holds the large program');
  for (const o of answered.outcomes) assert.ok(o.answered > 0 || /\d/.test(o.refused ?? ''), `${o.name} on the large program: ${JSON.stringify(o)}`);
  await w.step('the program before the large one, back', `window.velmora.setProgram(${JSON.stringify(program)}); return {};`);
  await w.settles(
    'the draft is the program before the large one again',
    `localStorage.getItem('kiv.velmora.draft') === ${JSON.stringify(program)}`,
    true,
  );
  w.say(`a program of ${(large.length / 1000).toFixed(0)} KB: ${answered.outcomes.map((o) => `${o.name} ${o.answered !== undefined ? 'answered' : 'refused'}`).join(', ')}`);
}

// A hundred calls made at once, as a page whose panes all ask together makes them: every one
// answered and checked.
async function aBurst(w) {
  const { tally } = await w.step(
    '100 calls at once',
    `const checks = ${pageChecks}; const call = ${pageCall};
     const qft = ${JSON.stringify(fourier(18))};
     const tally = { calls: 0, bytes: 0 };
     const each = [['signer', {}], ['course', { locale: 'en' }], ['methods', {}], ['targets', {}], ['draw', { qasm: qft, width: 120 }]];
     await Promise.all(Array.from({ length: 100 }, (_, i) => call(...each[i % each.length], tally)));
     return { tally };`,
  );
  assert.equal(tally.calls, 100);
  w.counted(tally.calls, tally.bytes);
  w.say('100 calls made at once, every one answered');
}

// A person switching the language while typing, with big calls in flight as the panes make
// them: a line typed with real X key presses at 8 ms a key and the language picked from the
// list with the pointer the moment the last key is sent, then, once the page is back in the
// other language, a line typed at once into the editor it gives the focus (no click first).
// After every switch the editor must hold the program and every line typed, character for
// character: a line cut at the switch, a key lost after it, or one landing elsewhere fails
// the soak.
async function switchesWhileTyping(w) {
  const typeLine = (line) =>
    w.driven(`typing ${line}`, async () => {
      w.person.keys('ctrl+End', 'Return');
      w.person.type(line, 8);
    });
  const { program } = await w.step('the program before typing and switching', 'return { program: window.velmora.program() };');
  const typed = [];
  await w.driven('a click into the editor', () => w.person.clickOn(w.base, w.at, '.vl-editor .cm-scroller'));
  for (let i = 0; i < plan.switches; i += 1) {
    const to = i % 2 === 0 ? 'zh-CN' : 'en';
    await w.step(
      'big calls in flight',
      `const big = ${JSON.stringify(threeThousandGates)};
       window.soakInFlight = Array.from({ length: 20 }, () => kivShell.core.invoke('picture', { qasm: big, format: 'svg' }).catch(() => null));
       return {};`,
    );
    const before = typedLine(i, 'before the switch');
    await typeLine(before);
    typed.push(before);
    await w.driven(`the switch to ${to}, picked from the list`, () => w.person.chooseLanguage(w.base, w.at, to));
    const end = Date.now() + WINDOW_WAIT_MS;
    for (;;) {
      const lang = await inPage(w.base, w.at, `return ${FRAME_BUILT} ? document.documentElement.lang : null;`).catch(() => null);
      w.alive(`the switch to ${to} while typing`);
      if (lang === to) break;
      assert.ok(Date.now() < end, `the page did not come back in ${to}`);
      await pause(200);
    }
    await w.pageBack(`the switch to ${to} while typing`);
    const after = typedLine(i, 'after the switch');
    await typeLine(after);
    typed.push(after);
    const wanted = afterEdits(program, typed);
    // The keys are sent; the page takes them as they come: once the editor holds the line
    // typed last (or the window tests' bound has passed), what it holds is compared.
    let now = null;
    for (const end = Date.now() + WINDOW_WAIT_MS; Date.now() < end; await pause(100)) {
      ({ now } = await w.step(`the program after the switch to ${to}`, 'return { now: window.velmora.program() };'));
      if (now.endsWith(after)) break;
    }
    if (now !== wanted) {
      let at = 0;
      while (at < now.length && now[at] === wanted[at]) at += 1;
      assert.fail(
        `after the switch to ${to} the editor does not hold what was typed around the switches: from character ${at} it holds ` +
          `${JSON.stringify(now.slice(at, at + 120))} where ${JSON.stringify(wanted.slice(at, at + 120))} was typed`,
      );
    }
  }
  await w.step('the program before typing and switching, back', `window.velmora.setProgram(${JSON.stringify(program)}); return {};`);
  await w.settles('the draft is the program before typing again', `localStorage.getItem('kiv.velmora.draft') === ${JSON.stringify(program)}`, true);
  w.say(`${plan.switches} language switches while typing with big calls in flight: the editor held every one of the ${typed.length} lines typed around them, character for character`);
  return { kept: typed.length, typed: typed.length };
}

// Bursts of big answers made at once, of 120, 240 and 480 calls: pictures of a 3,000-gate
// program (each within what `picture` answers at once, so made on the lane of big calls) and
// of a 4,000-qubit register (each above it, so made as dear calls), with `signer` asked beside
// them again and again. The window is limited to three cores (the soak's every start of it).
// Meanwhile the window's thread is asked the page's address through the driver every 10 ms
// (answered by that thread alone: the longest wait is the longest the thread was held), its
// time on a processor and waiting for one are read from the kernel's task list (the longest
// stretch it was at work or waited without a pause), and the window process's size and
// threads are read. The thread must never be held over 100 ms, the process must stay under
// 400 MB, and every signer must answer within 250 ms while the burst is still being
// answered; what the process holds a while after each burst is said. Last, a mixed burst:
// as many pictures as the first burst, with a lint of a 20 MB program and a convert of a
// 420-qubit one to QIR among them (each answered, or refused naming its bound), held to the
// same bounds of the window's thread and the signer; the process's size through it is said,
// not held to the pictures' bound, since the lint's reading of two million gates alone
// takes some 280 MB.
async function aBurstOfBigAnswers(w, figures) {
  const status = () => {
    const fields = Object.fromEntries(
      readFileSync(`/proc/${w.pid}/status`, 'utf8').split('\n').filter(Boolean).map((l) => [l.slice(0, l.indexOf(':')), l.slice(l.indexOf(':') + 1).trim()]),
    );
    return { rss: parseInt(fields.VmRSS, 10) * 1024, threads: Number(fields.Threads) };
  };
  // The window thread's time on a processor and waiting for one so far, in ms.
  const held = () => readFileSync(`/proc/${w.pid}/task/${w.pid}/schedstat`, 'utf8').split(' ').slice(0, 2).map((n) => Number(n) / 1e6);
  const asked = async () => {
    const began = performance.now();
    await w.driven('a question to the window', () => command(w.base, 'GET', `${w.at}/url`));
    return performance.now() - began;
  };
  await w.step('the page before the bursts', 'document.activeElement?.blur(); return {};');
  await pause(2000);
  figures.bursts = [];
  const bursts = [...plan.bursts.map((size) => ({ size, mixed: false })), { size: plan.bursts[0], mixed: true }];
  for (const { size, mixed } of bursts) {
    const named = mixed ? `a mixed burst of ${size} pictures, a 20 MB lint and a convert` : `a burst of ${size} pictures`;
    let quiet = 0;
    for (let i = 0; i < 50; i += 1) quiet = Math.max(quiet, await asked());
    const idle = status();
    await w.step(
      named,
      `const narrow = ${JSON.stringify(threeThousandGates)};
       const wide = 'OPENQASM 3.0;\\nqubit[4000] q;\\n' + 'h q[0];\\n'.repeat(100);
       const burst = window.soakBurst = { calls: 0, bytes: 0, failed: [], signers: [], done: false };
       const calls = Array.from({ length: ${size} }, (_, i) =>
         kivShell.core.invoke('picture', { qasm: i % 3 === 2 ? wide : narrow, format: 'svg' }).then(
           (text) => { if (!JSON.parse(text).svg?.startsWith('<svg')) burst.failed.push(text.slice(0, 200)); burst.calls += 1; burst.bytes += text.length; },
           (fault) => burst.failed.push(String(fault))));
       if (${mixed}) {
         const others = [
           ['lint', { qasm: 'OPENQASM 3.0;\\nqubit[4] q;\\n' + 'h q[0];\\n'.repeat(2500000) }],
           ['convert', { request: JSON.stringify({ to: 'qir', program: ${JSON.stringify(wideProgram)} }) }],
         ];
         // Each answers a JSON object: its finding, or a refusal naming its bound.
         for (const [name, args] of others) {
           calls.splice(calls.length >> 1, 0, kivShell.core.invoke(name, args).then(
             (text) => { const answer = JSON.parse(text); if (answer === null || typeof answer !== 'object') burst.failed.push(name + ' ' + text.slice(0, 200)); burst.bytes += text.length; },
             (fault) => burst.failed.push(name + ' ' + String(fault))));
         }
       }
       const all = Promise.all(calls).then(() => { burst.done = true; });
       (async () => {
         while (!burst.done) {
           const began = performance.now();
           const did = JSON.parse(await kivShell.core.invoke('signer', {})).did;
           if (!burst.done) burst.signers.push(performance.now() - began);
           if (!/^did:key:/.test(did)) burst.failed.push('signer ' + did);
           await new Promise((r) => setTimeout(r, 250));
         }
       })();
       return {};`,
    );
    let longest = 0;
    let peak = idle;
    let burst;
    // The thread's longest stretch at work or waiting for a processor, sampled every few ms.
    let stretch = { longest: 0, now: 0 };
    let stop = false;
    const watching = (async () => {
      let last = held();
      let at = performance.now();
      while (!stop) {
        await pause(4);
        const now = held();
        const t = performance.now();
        const busy = now[0] - last[0] + now[1] - last[1];
        stretch.now = busy >= 0.8 * (t - at) ? stretch.now + busy : 0;
        stretch.longest = Math.max(stretch.longest, stretch.now);
        last = now;
        at = t;
      }
    })();
    const [cpuBefore, waitBefore] = held();
    for (let polled = 0; ; ) {
      longest = Math.max(longest, await asked());
      const now = status();
      peak = { rss: Math.max(peak.rss, now.rss), threads: Math.max(peak.threads, now.threads) };
      if (Date.now() - polled > 500) {
        polled = Date.now();
        burst = (await w.step('the burst', 'return { burst: window.soakBurst };')).burst;
        if (burst.done) break;
      }
      await pause(10);
    }
    stop = true;
    await watching;
    const [cpuAfter, waitAfter] = held();
    // What the process holds once the answers have gone and its heap was given back.
    await pause(5000);
    const after = status();
    w.counted(burst.calls, burst.bytes);
    assert.deepEqual(burst.failed, [], `every call of ${named} and every signer beside it answered`);
    assert.ok(burst.signers.length > 0, 'a signer was answered while the burst was still being answered');
    const signer = Math.max(...burst.signers);
    const measured = {
      named, mixed, calls: burst.calls, bytes: burst.bytes, held: longest, stretch: stretch.longest, quiet,
      cpu: cpuAfter - cpuBefore, wait: waitAfter - waitBefore,
      idleRss: idle.rss, peakRss: peak.rss, afterRss: after.rss, threads: [idle.threads, peak.threads], signer,
    };
    figures.bursts.push(measured);
    w.say(
      `${named} on cores ${cores}, ${(burst.bytes / 1e6).toFixed(0)} MB answered: the window's thread held at most ${longest.toFixed(0)} ms ` +
        `(${quiet.toFixed(0)} ms before the burst; at work or waiting without a pause at most ${stretch.longest.toFixed(0)} ms, ` +
        `${measured.cpu.toFixed(0)} ms at work and ${measured.wait.toFixed(0)} ms waiting in all), the process ${(idle.rss / 2 ** 20).toFixed(0)} MB before, ` +
        `at most ${(peak.rss / 2 ** 20).toFixed(0)} MB during it and ${(after.rss / 2 ** 20).toFixed(0)} MB five seconds after, ` +
        `${idle.threads} threads before and at most ${peak.threads}, the signer beside it answered within ${signer.toFixed(0)} ms each time (${burst.signers.length} times)`,
    );
  }
  // Every burst is measured and said before any bound is held against one.
  for (const b of figures.bursts) {
    assert.ok(b.held <= 100, `${b.named} held the window's thread ${b.held.toFixed(0)} ms`);
    if (!b.mixed) assert.ok(b.peakRss < 400 * 2 ** 20, `the window process reached ${(b.peakRss / 2 ** 20).toFixed(0)} MB during ${b.named}`);
    assert.ok(b.signer <= 250, `a signer beside ${b.named} answered in ${b.signer.toFixed(0)} ms`);
  }
}

// The picture of a short program whose one loop unrolls into two million gates, as the
// circuit pane asks for it: drawn from its first columns, its processor time (the window
// process's, all its threads) said, a signer beside it within 250 ms; then asked again and
// cancelled a moment later, when it must answer "cancelled" at once and take no more
// processor time after.
async function aPictureOfALongLoop(w, figures) {
  const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
  const cpu = () => {
    const stat = readFileSync(`/proc/${w.pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / ticks;
  };
  const drawn = async (cancelAfter) => {
    const before = cpu();
    const outcome = await w.step(
      cancelAfter === null ? 'the picture of a long loop' : 'the picture of a long loop, cancelled',
      `const began = performance.now();
       const call = kivShell.core.invoke('picture', { qasm: ${JSON.stringify(longLoop)}, format: 'svg' }).then(
         (text) => ({ took: performance.now() - began, text }), (fault) => ({ took: performance.now() - began, fault: String(fault) }));
       const asked = performance.now();
       const did = JSON.parse(await kivShell.core.invoke('signer', {})).did;
       const signer = performance.now() - asked;
       let cancelled = null;
       if (${cancelAfter} !== null) {
         await new Promise((r) => setTimeout(r, Math.max(0, ${cancelAfter} - (performance.now() - began))));
         cancelled = performance.now();
         await kivShell.core.invoke('cancel', {});
       }
       const answered = await call;
       if (answered.fault) return { fault: answered.fault };
       const answer = JSON.parse(answered.text);
       return { took: answered.took, afterCancel: cancelled === null ? null : performance.now() - cancelled, bytes: answered.text.length,
                svg: typeof answer.svg === 'string' && answer.svg.startsWith('<svg'), error: answer.error ?? null, signer, did };`,
    );
    const spent = cpu() - before;
    // Nothing more is spent on it once it answered.
    await pause(1000);
    return { ...outcome, cpu: spent, later: cpu() - before - spent };
  };
  const whole = await drawn(null);
  const stopped = await drawn(300);
  figures.longLoop = { whole, stopped };
  w.say(
    `the picture of a ${longLoop.length}-byte loop of 2,000,000 gates: answered in ${whole.took.toFixed(0)} ms (${(whole.bytes / 1e3).toFixed(0)} kB of SVG), ` +
      `${whole.cpu.toFixed(0)} ms of the process's processor time, a signer beside it within ${whole.signer.toFixed(0)} ms; ` +
      `cancelled 300 ms in, it answered ${JSON.stringify(stopped.error)} ${stopped.afterCancel.toFixed(0)} ms after Cancel, ` +
      `${stopped.cpu.toFixed(0)} ms of processor time in all and ${stopped.later.toFixed(0)} ms in the second after`,
  );
  assert.ok(whole.svg, `the picture of a long loop is drawn: ${JSON.stringify(whole)}`);
  assert.match(whole.did, /^did:key:/);
  assert.ok(whole.signer <= 250, `a signer beside the picture of a long loop answered in ${whole.signer.toFixed(0)} ms`);
  assert.equal(stopped.error, 'cancelled', `the picture of a long loop cancelled answers so: ${JSON.stringify(stopped)}`);
  assert.ok(stopped.later < 200, `the picture cancelled took ${stopped.later.toFixed(0)} ms of processor time after it answered`);
}

// The time a quick call takes from the page: `signer` one call after another.
async function latency(w, figures) {
  const { tally, median, worst } = await w.step(
    `${plan.signerCalls} signer calls`,
    `const checks = ${pageChecks}; const call = ${pageCall};
     const tally = { calls: 0, bytes: 0 };
     const took = [];
     for (let i = 0; i < ${plan.signerCalls}; i += 1) {
       const began = performance.now();
       await call('signer', {}, tally);
       took.push(performance.now() - began);
     }
     took.sort((a, b) => a - b);
     const middle = took.length >> 1;
     return { tally, median: took.length % 2 ? took[middle] : (took[middle - 1] + took[middle]) / 2, worst: took.at(-1) };`,
  );
  w.counted(tally.calls, tally.bytes);
  figures.latency = { median, worst };
  w.say(`signer: median ${median.toFixed(1)} ms, worst ${worst.toFixed(1)} ms over ${plan.signerCalls} calls`);
}

// What the next start finds: the program, the runs in the history, and where the editor is
// in a window just started (the page reloaded shows it there).
async function whatTheNextStartFinds(w) {
  await w.driven('the last reload', () => command(w.base, 'POST', `${w.at}/refresh`, {}));
  await w.pageBack('the last reload');
  return w.step(
    'the editor, the program and the history',
    `const end = Date.now() + ${WINDOW_WAIT_MS};
     while (document.querySelector('#vl-history')?.children.length === 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
     window.scrollTo(0, 0);
     await new Promise((r) => setTimeout(r, 1000));
     const box = document.querySelector('.cm-editor').getBoundingClientRect();
     const top = Math.max(box.top, 0);
     const bottom = Math.min(box.bottom, window.innerHeight);
     return { program: window.velmora.program(),
              runs: document.querySelectorAll('#vl-history li:not(.vl-note)').length,
              x: Math.round(box.left + Math.min(200, box.width / 2)), y: Math.round((top + bottom) / 2) };`,
  );
}

// An application of its own on the soak's home, driven through its inspector, for what
// ends a session: its web process killed while a job runs (the window loads its page again,
// the program kept, and lives on), a second window started on the same home (both live and
// answer), and the window closed while a job runs (the application and its job processes end).
async function whatEndsASession(display, home, say, killed) {
  const { app, base } = await startAttached(display, home, executable, cores);
  const alive = (what) => {
    if (!isAlive(app.pid)) throw new Died(`the application (pid ${app.pid}) died during ${what}`);
  };
  const aJob = `kivShell.core.invoke('run_job', { request: ${JSON.stringify(JSON.stringify({ qasm: scrambled(22, 8), shots: 20000, seed: 7 }))} }).catch(() => null); return true;`;
  // A run of a minute and more (300 layers of a 24-qubit state vector) started as Run starts it,
  // so that the page knows it as its own: it must outlast the page's death and the page loaded
  // again, to be seen running there.
  const longRun = scrambled(24, 300);
  const aRun = `window.velmora.setProgram(${JSON.stringify(longRun)});
    document.querySelector('#vl-method').value = 'statevector';
    document.querySelector('#vl-shots').value = '100';
    window.velmora.run();
    return true;`;
  const jobStarted = async (what) => {
    let jobs = [];
    for (const end = Date.now() + WINDOW_WAIT_MS; jobs.length === 0; ) {
      alive(what);
      assert.ok(Date.now() < end, `${what}: no job process started`);
      await pause(100);
      jobs = jobProcessesOf(app.pid);
    }
    return jobs;
  };

  let at = await attachedSession(base);
  await pageReady(base, at);
  const program = await inPage(base, at, 'return window.velmora.program();');
  const deathsBefore = pageDeaths.length;
  await inPage(base, at, aRun);
  await jobStarted('a run before the page is killed');
  const pages = webProcessesOf(app.pid);
  assert.ok(pages.length > 0, `the application (pid ${app.pid}) runs a web process`);
  for (const page of pages) process.kill(page, 'SIGKILL');
  await sessionLetGo(base, at, () => alive('the page killed during a job'));
  // The window says so once, as it says a crash.
  for (const end = Date.now() + WINDOW_WAIT_MS; pageDeaths.length === deathsBefore; ) {
    assert.ok(Date.now() < end, 'the window did not say that the page it showed was killed');
    await pause(100);
  }
  killed.pages += 1;
  at = await attachedSession(base);
  alive('the page loaded again');
  await pageReady(base, at);
  assert.equal(await inPage(base, at, 'return window.velmora.program();'), longRun, 'the page loaded again shows the program kept');
  assert.ok(jobProcessesOf(app.pid).length > 0, 'the job ended before the page loaded again could be looked at: the soak needs a longer job');
  // The job outlived its page: while it still runs, the page loaded again shows it running
  // (the run's badge, and Cancel to end it); then its result, kept in the history as its run.
  const shown = await awaitInPage(
    base,
    at,
    "(document.querySelector('#vl-state')?.classList.contains('run') && document.querySelector('#vl-cancel')?.hidden === false) || document.querySelector('#vl-counts') !== null",
    "({ running: document.querySelector('#vl-state').classList.contains('run'), cancel: !document.querySelector('#vl-cancel').hidden, state: document.querySelector('#vl-state').textContent })",
    'the page loaded again to show the job the killed page started',
  );
  assert.ok(shown.running && shown.cancel, `the page loaded again while the kept job still runs shows it running, with Cancel: ${JSON.stringify(shown)}`);
  await awaitInPage(base, at, "document.querySelector('#vl-counts') !== null", 'true', 'the result of the job the killed page started');
  alive('the result of the job the killed page started');
  // The program before it back, for the next start to find.
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(program)}); return true;`);
  await awaitInPage(base, at, `localStorage.getItem('kiv.velmora.draft') === ${JSON.stringify(program)}`, 'true', 'the program before the run kept as the draft again');
  say('the web process killed during a job: the window loaded its page again with its program, showed the job running with Cancel while it ran, then its result, and lives on');

  const second = spawn(...limitedTo(cores, executable, []), { env: windowEnv(display, home), stdio: ['ignore', 'ignore', 'pipe'] });
  started.push(second);
  watchStandardError(second.stderr);
  let secondEnded = null;
  second.on('exit', (code, signal) => {
    secondEnded = signal ?? `code ${code}`;
  });
  const shownBySecond = () => {
    try {
      return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(second.pid)], { env: windowEnv(display, home), encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim() !== '';
    } catch {
      return false;
    }
  };
  for (const end = Date.now() + WINDOW_WAIT_MS; !shownBySecond(); ) {
    assert.equal(secondEnded, null, `a second window on the same home ended (${secondEnded}) before it showed`);
    assert.ok(Date.now() < end, 'a second window on the same home showed nothing');
    await pause(250);
  }
  const answered = await inPage(base, at, "return JSON.parse(await kivShell.core.invoke('signer', {})).did;");
  assert.match(answered, /^did:key:/, 'the first window answers beside the second');
  alive('a second window on the same home');
  second.kill('SIGTERM');
  for (const end = Date.now() + WINDOW_WAIT_MS; secondEnded === null; ) {
    assert.ok(Date.now() < end, 'the second window did not end when asked');
    await pause(100);
  }
  say('a second window on the same home showed and answered beside the first');

  await inPage(base, at, aJob);
  const jobs = await jobStarted('a job before the window is closed');
  await command(base, 'DELETE', `${at}/window`).catch(() => {});
  const closed = Date.now();
  while ([app.pid, ...jobs].some(isAlive)) {
    assert.ok(Date.now() - closed < WINDOW_WAIT_MS, `the application or its job process was left after the window closed: ${[app.pid, ...jobs].filter(isAlive)}`);
    await pause(50);
  }
  say(`the window closed during a job: the application and its job process ended ${((Date.now() - closed) / 1000).toFixed(1)} s later`);
}

// The application started directly, no automation: real X key presses through the X test
// extension, a click into the editor first, edits typed 0.7 s apart and runs started with
// Ctrl+Enter among them; it must stay alive throughout.
async function keyPresses(display, home, editorAt, startProgram, say) {
  const env = windowEnv(display, home);
  const xdotool = (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
  const app = spawn(...limitedTo(cores, executable, []), { env, stdio: ['ignore', 'ignore', 'pipe'] });
  started.push(app);
  watchStandardError(app.stderr);
  let ended = null;
  app.on('exit', (code, signal) => {
    ended = signal ?? `code ${code}`;
  });
  const alive = (what) => {
    if (ended !== null || !isAlive(app.pid)) throw new Died(`the application started directly (pid ${app.pid}) ended (${ended ?? 'gone'}) during ${what}`);
  };
  // Its window: the visible one of the window's size (GTK's leader window is 10x10).
  let window = null;
  const end = Date.now() + WINDOW_WAIT_MS;
  while (window === null) {
    alive('its start');
    assert.ok(Date.now() < end, 'the application started directly showed no window');
    let ids = [];
    try {
      ids = xdotool('search', '--onlyvisible', '--pid', String(app.pid)).split('\n').filter(Boolean);
    } catch {
      // none yet
    }
    for (const id of ids) {
      const size = /Geometry: (\d+)x(\d+)/.exec(xdotool('getwindowgeometry', id));
      if (size && Number(size[1]) >= 700) window = id;
    }
    if (window === null) await pause(250);
  }
  // The page is built a few seconds after the window shows; nothing outside the page says when.
  await pause(plan.settle);
  alive('the page being built');
  // The window gets the keyboard as a window manager would give it; without one, the keys
  // would follow the pointer into any tooltip that opens under it.
  xdotool('windowfocus', '--sync', window);
  xdotool('mousemove', '--window', window, String(editorAt.x), String(editorAt.y), 'click', '1');
  await pause(300);
  const lines = [];
  const runEvery = Math.floor(plan.keyEdits / plan.keyRuns);
  let runsStarted = 0;
  const typingBegan = Date.now();
  for (let i = 0; i < plan.keyEdits; i += 1) {
    const began = Date.now();
    const line = typedLine(i, 'pressed');
    lines.push(line);
    // xdotool waits half its delay after a key's press and half after its release: 8 ms a key.
    xdotool('key', 'ctrl+End', 'Return', 'type', '--delay', '15', line);
    alive(`key edit ${i + 1}`);
    // Each run in the middle of its stretch of edits, so that the last has ended well
    // before the application is closed.
    if ((i + 1) % runEvery === Math.floor(runEvery / 2) && runsStarted < plan.keyRuns) {
      xdotool('key', 'ctrl+Return');
      runsStarted += 1;
      alive(`Ctrl+Enter ${runsStarted}`);
    }
    if ((i + 1) % 50 === 0) noteOurTasks();
    await pause(began + EDIT_EVERY_MS - Date.now());
  }
  const typingTook = Date.now() - typingBegan;
  // The page takes the keys in as fast as the machine lets it: the application is closed, as
  // a person closes it, once its kept draft holds every key pressed and the last run ended.
  // A draft that stops growing for the window tests' bound short of that has lost keys.
  const lastKey = Date.now();
  const wanted = afterEdits(startProgram, lines);
  let kept = storedDraft(home);
  for (let grew = Date.now(); kept !== wanted && Date.now() - grew < WINDOW_WAIT_MS; ) {
    await pause(1000);
    alive('the page taking in the keys');
    const now = storedDraft(home);
    if (now !== kept) grew = Date.now();
    kept = now;
  }
  const behind = (Date.now() - lastKey) / 1000;
  assert.equal(kept, wanted, 'the page kept every line typed with X key presses, in order');
  for (let i = 0; i < 40; i += 1) {
    await pause(250);
    alive('the last run');
  }
  noteOurTasks();
  app.kill('SIGTERM');
  for (let i = 0; i < 100 && ended === null; i += 1) await pause(100);
  say(
    `${plan.keyEdits} edits typed as X key presses ${(typingTook / plan.keyEdits / 1000).toFixed(2)} s apart, ${runsStarted} runs ` +
      `started with Ctrl+Enter, the application alive throughout; its kept draft held every key ${behind.toFixed(1)} s after the last ` +
      '(the page takes keys in behind the presses on a busy machine)',
  );
  return { lines, runs: runsStarted };
}

async function soakRun(run, figures) {
  const began = Date.now();
  const say = (text) => console.log(`window soak: run ${run} of ${runs} [${clock(began)}] ${text}`);
  const kernelBefore = segfaultLines();
  const reportsBefore = sanitizerReports.length;
  const home = mkdtempSync(join(tmpdir(), 'velmora-soak-'));
  const deathsBefore = pageDeaths.length;
  const killed = { pages: 0 };
  let pidNow = null;
  const stopNoting = notingOurTasks();
  try {
    const display = await startXvfb();
    const base = await startDriver(display, home, executable, {}, cores);
    let at = await openSession(base);
    let w = drivenWindow(base, at, figures, say);
    pidNow = () => isAlive(w.pid);
    say(`the window is open (pid ${w.pid}) under ${display}`);
    await w.pageBack('the start');
    // A person at the window: real X key presses and the pointer, for the language switches.
    w.person = await personAt(display, home, w.pid);
    const burstChecks = [
      ['a burst of big answers', () => aBurstOfBigAnswers(w, figures)],
      ['a picture of a long loop', () => aPictureOfALongLoop(w, figures)],
    ];
    const phases = burstsOnly
      ? burstChecks
      : [
          ['calls', () => manyCalls(w)],
          ['typing', () => typedEdits(w)],
          ['clicks', () => clicks(w)],
          ['language switches', () => languageSwitches(w)],
          ['language switches while typing', async () => (figures.switchesWhileTyping = await switchesWhileTyping(w))],
          ['a large program', () => aLargeProgram(w)],
          ['a burst of calls', () => aBurst(w)],
          ...burstChecks,
          ['reloads', () => reloads(w)],
          ['long calls', () => longCalls(w)],
          ['latency', () => latency(w, figures)],
        ];
    for (const [what, phase] of phases) {
      await phase();
      noteOurTasks();
      figures.done.push(what);
    }
    if (burstsOnly) {
      await command(base, 'DELETE', at);
      pidNow = null;
    } else {
      const found = await whatTheNextStartFinds(w);
      await command(base, 'DELETE', at);
      pidNow = null;

      await whatEndsASession(display, home, say, killed);
      figures.done.push('what ends a session');

      const typed = await keyPresses(display, home, found, found.program, say);
      figures.done.push('X key presses');

      at = await openSession(base);
      w = drivenWindow(base, at, figures, say);
      pidNow = () => isAlive(w.pid);
      await w.pageBack('the start after the key presses');
      const kept = await w.step('the draft', 'return { program: window.velmora.program() };');
      assert.equal(kept.program, afterEdits(found.program, typed.lines), 'the next start finds every line typed with X key presses, in order');
      // The job whose page was killed came back as a run of its own.
      await w.settles('the runs started with Ctrl+Enter in the history', "document.querySelectorAll('#vl-history li:not(.vl-note)').length", found.runs + 1 + typed.runs);
      await command(base, 'DELETE', at);
      pidNow = null;
      say('the next start finds the typed program and its runs');
      // A report written as the application ends arrives a moment later.
      await pause(1000);
    }
  } catch (fault) {
    figures.failure = fault;
    if (fault instanceof Died || (pidNow !== null && !pidNow())) figures.deaths += 1;
  } finally {
    noteOurTasks();
    stopNoting();
    endStarted();
    removeHome(home, 'window soak');
  }
  figures.minutes = (Date.now() - began) / 60000;
  figures.reports = sanitizerReports.slice(reportsBefore);
  // Every end of a web process the window said but the one the soak caused itself.
  figures.pageCrashes = pageDeaths.slice(deathsBefore).slice(killed.pages);
  const kernelAfter = segfaultLines();
  if (kernelBefore !== null && kernelAfter !== null) {
    const seen = new Set(kernelBefore);
    figures.segfaults = kernelAfter.filter((line) => !seen.has(line));
    figures.ourSegfaults = figures.segfaults.filter(ours);
  }
  if (figures.failure !== null) {
    console.log(`window soak: run ${run} failed after ${figures.done.join(', ') || 'nothing'}: ${figures.failure.stack ?? figures.failure}`);
    console.log(`window soak: the application's last words:\n${standardErrorTail.slice(-40).join('\n')}`);
  }
}

function line(name, f) {
  const latency = f.latency ? `${f.latency.median.toFixed(1)} ms median, ${f.latency.worst.toFixed(1)} ms worst` : 'not measured';
  const segfaults =
    f.segfaults === null
      ? 'kernel log not readable'
      : `${f.segfaults.length} segfault(s) added to the kernel log (${f.ourSegfaults.length} of them this soak's processes)`;
  const bursts = f.bursts?.length
    ? `; on cores ${cores}, ` +
      f.bursts
        .map(
          (b) =>
            `${b.named} (${(b.bytes / 1e6).toFixed(0)} MB): the window's thread held at most ${b.held.toFixed(0)} ms ` +
            `(${b.quiet.toFixed(0)} ms before it; ${b.stretch.toFixed(0)} ms at most at work or waiting without a pause), the process at most ` +
            `${(b.peakRss / 2 ** 20).toFixed(0)} MB (${(b.idleRss / 2 ** 20).toFixed(0)} MB before it, ${(b.afterRss / 2 ** 20).toFixed(0)} MB after), ` +
            `${b.threads[1]} threads (${b.threads[0]} before it), a signer beside it within ${b.signer.toFixed(0)} ms`,
        )
        .join('; ')
    : '; the bursts of big answers not measured';
  const loop = f.longLoop
    ? `; the picture of a long loop answered in ${f.longLoop.whole.took.toFixed(0)} ms with ${f.longLoop.whole.cpu.toFixed(0)} ms of processor time, ` +
      `cancelled it answered ${f.longLoop.stopped.afterCancel.toFixed(0)} ms after Cancel`
    : '';
  return (
    `window soak: ${name}: ${f.calls.toLocaleString('en')} calls made, ${(f.bytes / 1e6).toFixed(1)} MB answered, ` +
    `${f.minutes.toFixed(1)} minutes, ${f.deaths} death(s), ${f.pageCrashes.length} web process crash(es) not caused by the soak, ${segfaults}, ` +
    `${f.reports.length} sanitizer or allocator report(s), signer latency ${latency}` +
    (f.switchesWhileTyping ? `, ${f.switchesWhileTyping.kept} of ${f.switchesWhileTyping.typed} lines typed around language switches kept` : '') +
    bursts +
    loop
  );
}

const all = [];
for (let run = 1; run <= runs; run += 1) {
  const figures = newFigures();
  await soakRun(run, figures);
  all.push(figures);
  console.log(line(`run ${run} of ${runs}`, figures));
  for (const l of figures.segfaults ?? []) console.log(`window soak:   ${ours(l) ? 'this soak' : 'another process'}: ${l}`);
  for (const r of figures.reports) console.log(`window soak:   ${r}`);
  for (const c of figures.pageCrashes) console.log(`window soak:   ${c}`);
}
if (runs > 1) {
  const sum = (key) => all.reduce((s, f) => s + f[key], 0);
  const total = {
    ...newFigures(),
    calls: sum('calls'),
    bytes: sum('bytes'),
    deaths: sum('deaths'),
    minutes: sum('minutes'),
    segfaults: all.some((f) => f.segfaults === null) ? null : all.flatMap((f) => f.segfaults),
    ourSegfaults: all.flatMap((f) => f.ourSegfaults),
    reports: all.flatMap((f) => f.reports),
    pageCrashes: all.flatMap((f) => f.pageCrashes),
    bursts: all.every((f) => f.bursts?.length)
      ? all[0].bursts.map((_, i) => {
          const each = all.map((f) => f.bursts[i]);
          const most = (key) => Math.max(...each.map((b) => b[key]));
          return { named: each[0].named, calls: each.reduce((n, b) => n + b.calls, 0), bytes: each.reduce((n, b) => n + b.bytes, 0), held: most('held'), quiet: most('quiet'), stretch: most('stretch'),
            idleRss: most('idleRss'), peakRss: most('peakRss'), afterRss: most('afterRss'), threads: [Math.max(...each.map((b) => b.threads[0])), Math.max(...each.map((b) => b.threads[1]))], signer: most('signer') };
        })
      : null,
    latency: all.every((f) => f.latency) ? { median: Math.max(...all.map((f) => f.latency.median)), worst: Math.max(...all.map((f) => f.latency.worst)) } : null,
  };
  console.log(line(`${runs} runs (latency: the largest of the runs)`, total));
}
// Another program's segfault on a shared machine is shown, not held against the window.
const failed = all.filter((f) => f.failure !== null || f.deaths > 0 || f.reports.length > 0 || f.ourSegfaults.length > 0 || f.pageCrashes.length > 0);
process.exitCode = failed.length > 0 ? 1 : 0;
