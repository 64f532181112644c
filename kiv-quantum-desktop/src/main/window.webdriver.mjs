// The real window under Xvfb, driven through WebKitWebDriver: the driver
// starts the application itself with its automation argument.
// Usage: node window.webdriver.mjs PATH-OF-kiv-quantum-desktop
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const executable = process.argv[2];
assert.ok(executable, 'the path of kiv-quantum-desktop is the first argument');

const started = [];
const home = mkdtempSync(join(tmpdir(), 'velmora-window-'));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// Xvfb picks a free display and writes its number on descriptor 3.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'inherit', 'pipe'],
    });
    started.push(xvfb);
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
}

async function startDriver(display) {
  const port = await freePort();
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    // The window's libraries keep memory until the process ends; that is not what is tested here.
    ASAN_OPTIONS: 'detect_leaks=0',
    // The web engine's processes outlive the window for a while and would
    // keep writing compiled shaders into the folder the test removes.
    MESA_SHADER_CACHE_DISABLE: 'true',
    UBSAN_OPTIONS: `print_stacktrace=1:suppressions=${join(dirname(fileURLToPath(import.meta.url)), 'window.ubsan.supp')}`,
  };
  delete env.WAYLAND_DISPLAY;
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  started.push(driver);
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i += 1) {
    try {
      const status = await fetch(`${base}/status`);
      if (status.ok) return base;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

// A command of the driver, given `wait` ms to answer.
async function command(base, method, path, body, wait = 30000) {
  const answer = await fetch(`${base}${path}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(wait),
  });
  const json = await answer.json();
  if (!answer.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}

async function openSession(base) {
  // A new session starts the application and its web engine, which a machine busy with the
  // other tests (the page's tests in Chromium among them) may take well over half a minute to do.
  const session = await command(
    base,
    'POST',
    '/session',
    { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: executable, args: ['--automation'] } } } },
    120000,
  );
  const at = `/session/${session.sessionId}`;
  // A script in the page waits as long as a busy machine may take to run a job, not the
  // driver's default half minute.
  await command(base, 'POST', `${at}/timeouts`, { script: 120000 });
  // The window loads its page on its own; wait until it is there.
  for (let i = 0; i < 100; i += 1) {
    if ((await command(base, 'GET', `${at}/url`)) === 'velmora://app/index.html') return at;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('the window did not show its page');
}

// Runs `body` (the text of an async function body) in the page; it gives back
// what the body returns.
function inPage(base, at, body) {
  const script = `const done = arguments[arguments.length - 1];
    (async () => { ${body} })().then(done, (fault) => done({ fault: String(fault) }));`;
  return command(base, 'POST', `${at}/execute/async`, { script, args: [] }, 150000);
}

// What one call of a command came to: {answer} or {rejected}.
function invoke(base, at, name, args) {
  return inPage(
    base,
    at,
    `try { return { answer: await kivShell.core.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }
     catch (fault) { return { rejected: String(fault && fault.message !== undefined ? fault.message : fault) }; }`,
  );
}

const bell = {
  qasm: 'OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;',
};

// Waits in the page until `condition` (the text of an expression) holds, then gives back
// what `value` (another expression) comes to; a condition never met fails with `what`.
async function awaitInPage(base, at, condition, value, what) {
  const outcome = await inPage(
    base,
    at,
    `const end = Date.now() + 90000;
     while (!(${condition})) {
       if (Date.now() > end) return { timedOut: true };
       await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 20)));
     }
     return { value: ${value} };`,
  );
  assert.ok(!outcome.timedOut && !outcome.fault, `${what}: ${JSON.stringify(outcome)}`);
  return outcome.value;
}

// The page's own Bell pair, run as a person runs it (Ctrl+Enter in the editor), goes
// through the real engine's job process, and its counts reach the result pane.
async function bellRunsFromThePage(base, at) {
  const started = await awaitInPage(
    base,
    at,
    "window.velmora !== undefined && document.querySelector('#vl-run') !== null",
    "document.querySelector('#vl-shows').textContent",
    'the frame was built',
  );
  assert.equal(started, 'Two qubits entangled: only 00 and 11 come up, and ⟨Z0 Z1⟩ is exactly 1.');
  await inPage(base, at, 'await window.velmora.ready; return true;');
  assert.match(await inPage(base, at, 'return window.velmora.program();'), /cx q\[0\], q\[1\];/);

  const editor = await command(base, 'POST', `${at}/element`, { using: 'css selector', value: '.cm-content' });
  const id = Object.values(editor)[0];
  await command(base, 'POST', `${at}/element/${id}/click`, {});
  // Control held, Enter pressed; the driver lets go of Control at the end.
  await command(base, 'POST', `${at}/element/${id}/value`, { text: '\uE009\uE007' });

  const shown = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-result .vl-bar') !== null || document.querySelector('#vl-state').classList.contains('bad')",
    `{ state: document.querySelector('#vl-state').textContent,
       bars: [...document.querySelectorAll('#vl-result .vl-bar')].map((b) => [b.dataset.outcome, Number(b.dataset.count)]),
       status: document.querySelector('#vl-status').textContent,
       shots: Number(document.querySelector('#vl-shots').value) }`,
    'the run ended',
  );
  assert.deepEqual(shown.bars.map(([outcome]) => outcome).sort(), ['00', '11'], JSON.stringify(shown));
  assert.ok(shown.bars.every(([, count]) => count > 0), JSON.stringify(shown));
  assert.equal(shown.bars.reduce((sum, [, count]) => sum + count, 0), shown.shots, JSON.stringify(shown));

  // The run is kept in the history under its title, with the method and the time it ran.
  const kept = await awaitInPage(
    base,
    at,
    "document.querySelector('#vl-history .vl-htitle') !== null",
    "[...document.querySelector('#vl-history li button').children].map((c) => c.textContent)",
    'the run was kept in the history',
  );
  assert.equal(kept[0], 'h q[0];', JSON.stringify(kept));
  assert.match(kept[1], /^Stabilizer tableau · this computer · \d{1,2}:\d{2}/, JSON.stringify(kept));
}

// The lint badge on the engine's own answers: a Bell pair counts its qubits and gates and
// says nothing of measuring in the middle; a program that measures and resets mid-way says so.
async function lintBadgeOnTheEngine(base, at) {
  const lintOf = async (program) => {
    await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(program)});
      await window.velmora.programView.lint(window.velmora.view);
      return true;`);
    return inPage(base, at, "return [document.querySelector('#vl-lint').textContent, document.querySelector('#vl-lint').className];");
  };
  const bell = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
  const [bellWords, bellClass] = await lintOf(bell);
  assert.equal(bellWords, '2 qubits · 2 gates');
  assert.match(bellClass, /\bok\b/);
  const dynamic = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\nreset q[0];\ncx q[1], q[0];\nc[1] = measure q[1];\n';
  const [dynamicWords] = await lintOf(dynamic);
  assert.equal(dynamicWords, '2 qubits · 2 gates · measures in the middle');
  await lintOf(bell);
}

async function firstStart(base) {
  const at = await openSession(base);
  assert.equal(await command(base, 'GET', `${at}/title`), 'Velmora');
  await bellRunsFromThePage(base, at);
  await lintBadgeOnTheEngine(base, at);
  const rect = await command(base, 'GET', `${at}/window/rect`);
  assert.equal(rect.width, 1440);
  assert.equal(rect.height, 960);
  // The window keeps its smallest size when asked for less.
  await command(base, 'POST', `${at}/window/rect`, { width: 500, height: 400 }).catch(() => {});
  const smallest = await command(base, 'GET', `${at}/window/rect`);
  assert.deepEqual([smallest.width, smallest.height], [720, 560], JSON.stringify(smallest));
  assert.equal(await inPage(base, at, 'return window.isSecureContext;'), true);

  // The interface's own page, its style sheets and its nonced style in effect.
  assert.deepEqual(
    await inPage(
      base,
      at,
      `const root = getComputedStyle(document.documentElement);
       return { theme: document.documentElement.dataset.theme, margin: getComputedStyle(document.body).marginTop,
                token: root.getPropertyValue('--stone-900').trim() };`,
    ),
    { theme: 'auto', margin: '0px', token: '#1c1917' },
  );

  // Under the window's policy an inline script does not run and another origin cannot be
  // reached, while a command call goes through.
  const policed = await inPage(
    base,
    at,
    `const refused = [];
     document.addEventListener('securitypolicyviolation', (e) => refused.push(e.violatedDirective));
     const script = document.createElement('script');
     script.textContent = 'window.inlineRan = true;';
     document.body.append(script);
     let fetched = 'answered';
     try { await fetch('https://example.org/'); } catch (fault) { fetched = 'failed'; }
     await new Promise((r) => setTimeout(r, 200));
     return { inline: window.inlineRan === true, fetched, refused: [...new Set(refused)].sort() };`,
  );
  assert.equal(policed.inline, false);
  assert.equal(policed.fetched, 'failed');
  assert.deepEqual(
    policed.refused.map((d) => d.split('-src')[0]),
    ['connect', 'script'],
    JSON.stringify(policed),
  );

  for (const [name, args] of [
    ['run_jobs', {}],
    ['Run_job', {}],
    ['plan_job', {}],
    ['plan_job', { request: 5 }],
    ['course_hint', { lesson: 'l', qasm: 'q', level: -1, locale: 'en' }],
    ['course_hint', { lesson: 'l', qasm: 'q', level: 1.5, locale: 'en' }],
  ]) {
    const outcome = await invoke(base, at, name, args);
    assert.ok(outcome.rejected, `${name} ${JSON.stringify(args)} should fail as a call: ${JSON.stringify(outcome)}`);
  }
  const plugin = await invoke(base, at, 'plugin:updater|check', {});
  assert.match(plugin.rejected ?? '', /not allowed/);
  // The updater's own member is there, and refused like every call of its commands.
  const viaMember = await inPage(
    base,
    at,
    `try { await kivShell.updater.check(); return 'answered'; } catch (fault) { return String(fault.message ?? fault); }`,
  );
  assert.match(viaMember, /not allowed/);
  const update = await invoke(base, at, 'update_check', {});
  assert.equal(typeof update.answer, 'string', JSON.stringify(update));
  assert.deepEqual(await invoke(base, at, 'plugin:window|title', {}), { answer: '"Velmora"' });
  assert.match((await invoke(base, at, 'plugin:window|set_size', {})).rejected ?? '', /not allowed/);
  const hint = await invoke(base, at, 'course_hint', { lesson: 'l', qasm: 'q', level: 4294967295, locale: 'en' });
  assert.equal(typeof hint.answer, 'string', JSON.stringify(hint));

  assert.deepEqual(await invoke(base, at, 'verify', { job: '{}' }), {
    answer: '{"valid":false,"reasons":["not_a_job"],"key":null,"form":null,"signer":null}',
  });
  const plan = await invoke(base, at, 'plan_job', { request: JSON.stringify(bell) });
  assert.equal(JSON.parse(plan.answer).method, 'stabilizer', JSON.stringify(plan));

  // A job runs off the main thread, in a process of its own, and its sealed
  // answer comes back to the page; a request that does not read answers at once.
  const ran = await invoke(base, at, 'run_job', { request: JSON.stringify({ ...bell, shots: 100 }) });
  const done = JSON.parse(ran.answer ?? '{}');
  assert.equal(done.status, 'done', JSON.stringify(ran));
  assert.equal(done.method, 'stabilizer');
  assert.deepEqual(Object.keys(done.result).slice(-2), ['energy', 'receipt']);
  const broken = await invoke(base, at, 'run_job', { request: '{' });
  assert.match(JSON.parse(broken.answer).error, /^the job is not JSON: /);

  // Another origin is never shown: neither the driver nor the page can take the view there.
  // A navigation the window refuses never loads: the driver is told to give up
  // waiting for it soon, so that no navigation is left pending in the driver
  // while the commands after it run.
  await command(base, 'POST', `${at}/timeouts`, { pageLoad: 2000 });
  await command(base, 'POST', `${at}/url`, { url: 'data:text/html,<p>elsewhere</p>' }).catch(() => {});
  await command(base, 'POST', `${at}/timeouts`, { pageLoad: 300000 });
  assert.equal(await command(base, 'GET', `${at}/url`), 'velmora://app/index.html');
  await inPage(base, at, "location.href = 'https://example.org/'; await new Promise((r) => setTimeout(r, 500));")
    .catch(() => {});
  assert.equal(await command(base, 'GET', `${at}/url`), 'velmora://app/index.html');
  assert.equal(await inPage(base, at, "return window.open('velmora://app/other') === null;"), true);

  // Stored state to find again after a restart.
  await inPage(
    base,
    at,
    `localStorage.setItem('kiv.velmora.window-test', 'kept');
     const db = await new Promise((resolve, reject) => {
       const open = indexedDB.open('kiv-velmora-window-test', 1);
       open.onupgradeneeded = () => open.result.createObjectStore('runs');
       open.onsuccess = () => resolve(open.result);
       open.onerror = () => reject(open.error);
     });
     await new Promise((resolve, reject) => {
       const tx = db.transaction('runs', 'readwrite');
       tx.objectStore('runs').put({ id: 1, note: 'kept' }, 1);
       tx.oncomplete = resolve;
       tx.onerror = () => reject(tx.error);
     });
     db.close();
     return true;`,
  );

  // A page outside the own origin cannot call a command, even with the object in place.
  await command(base, 'POST', `${at}/url`, { url: 'about:blank' });
  assert.equal(await command(base, 'GET', `${at}/url`), 'about:blank');
  const outside = await invoke(base, at, 'signer', {});
  assert.equal(outside.rejected, 'commands are not allowed from this page', JSON.stringify(outside));

  await command(base, 'DELETE', at);
}

async function secondStart(base) {
  const at = await openSession(base);
  const kept = await inPage(
    base,
    at,
    `const stored = localStorage.getItem('kiv.velmora.window-test');
     const db = await new Promise((resolve, reject) => {
       const open = indexedDB.open('kiv-velmora-window-test', 1);
       open.onsuccess = () => resolve(open.result);
       open.onerror = () => reject(open.error);
     });
     const record = await new Promise((resolve, reject) => {
       const get = db.transaction('runs').objectStore('runs').get(1);
       get.onsuccess = () => resolve(get.result);
       get.onerror = () => reject(get.error);
     });
     db.close();
     return { stored, record };`,
  );
  assert.deepEqual(kept, { stored: 'kept', record: { id: 1, note: 'kept' } });
  await command(base, 'DELETE', at);
}

// A drawing of a million gates is made off the window's thread: while it is drawn (for
// minutes; the application closes long before it ends) the window answers a quick call
// within a second. The first signer call waits behind the picture's five megabytes of
// text crossing to the window; the one timed comes after it.
async function aLargePictureLeavesTheWindowAnswering(base) {
  const at = await openSession(base);
  const outcome = await inPage(
    base,
    at,
    `const qasm = 'OPENQASM 3.0;\\nqubit q;\\n' + 'h q;\\nt q;\\n'.repeat(500000);
     let drawn = false;
     kivShell.core.invoke('picture', { qasm, format: 'svg' }).then(() => { drawn = true; }, () => { drawn = true; });
     let asked = performance.now();
     await kivShell.core.invoke('signer', {});
     const crossed = performance.now() - asked;
     asked = performance.now();
     const signer = await kivShell.core.invoke('signer', {});
     return { took: performance.now() - asked, crossed, did: JSON.parse(signer).did, drawn };`,
  );
  assert.ok(outcome.took < 1000, `the signer answered ${JSON.stringify(outcome)}`);
  assert.match(outcome.did ?? '', /^did:key:z6Mk/, JSON.stringify(outcome));
  assert.equal(outcome.drawn, false, JSON.stringify(outcome));
  await command(base, 'DELETE', at);
  console.log(
    `window: answers a quick call in ${Math.round(outcome.took)} ms while it draws a picture of a million gates ` +
      `(whose text took ${Math.round(outcome.crossed)} ms to cross to it)`,
  );
}

try {
  const display = await startXvfb();
  const base = await startDriver(display);
  await firstStart(base);
  await secondStart(base);
  console.log('window: opens its page as Velmora at 1440x960 under its policy, runs the Bell pair from the page through the engine and keeps it in the history, shows the engine’s lint on its badge, answers commands, refuses the updater, keeps its storage across a restart');
  await aLargePictureLeavesTheWindowAnswering(base);
} finally {
  for (const child of started.reverse()) child.kill();
  // The web engine's own processes may still be writing their caches
  // for a moment after the application has gone.
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  } catch (e) {
    // Leaving a temporary folder behind is not a fault of the window.
    console.error(`window test: ${home} was not removed: ${e.message}`);
  }
}
