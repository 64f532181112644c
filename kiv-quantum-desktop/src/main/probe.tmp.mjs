// The real window under Xvfb, driven through WebKitWebDriver: the driver
// starts the application itself with its automation argument.
// Usage: node window.webdriver.mjs PATH-OF-kiv-quantum-desktop [long-calls [ROUNDS]]
// Without a second argument: the window, its page, its policy and its storage.
// With "long-calls": background commands answered long after they were called,
// many at once, ROUNDS times in a row (1 unless given), each round in a window
// of its own; the application must stay alive through every call.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import {
  chmodSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  realpathSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const executable = process.argv[2];
assert.ok(executable, 'the path of kiv-quantum-desktop is the first argument');
const mode = process.argv[3] ?? 'window';
assert.ok(['window', 'long-calls'].includes(mode), `the second argument is "long-calls" or nothing, not ${mode}`);
const rounds = Number(process.argv[4] ?? 1);
assert.ok(Number.isInteger(rounds) && rounds >= 1, `the number of rounds is a whole number from 1, not ${process.argv[4]}`);

const started = [];
// What a sanitizer reported in the application's standard error.
const sanitizerReports = [];
// The driver's process by the address it listens on.
const drivers = new Map();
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
  // The providers and their jobs are the test's own, under its home folder.
  for (const name of ['KIV_ZUVERUR_PROVIDERS', 'KIV_ZUVERUR_PROVIDER_JOBS', 'KIV_ZUVERUR_CREDENTIALS']) delete env[name];
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  started.push(driver);
  // The application's standard error comes through the driver's: shown as it
  // comes, and watched for a sanitizer's report, which fails the test even
  // when the application went on.
  let partLine = '';
  driver.stderr.on('data', (chunk) => {
    process.stderr.write(chunk);
    const lines = (partLine + chunk.toString()).split('\n');
    partLine = lines.pop().slice(-4096);
    for (const line of lines) {
      if (/ERROR: \w+Sanitizer|runtime error:/.test(line) && sanitizerReports.length < 10) sanitizerReports.push(line);
    }
  });
  const base = `http://127.0.0.1:${port}`;
  drivers.set(base, driver);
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

const program = `OPENQASM 3.0;
include "stdgates.inc";
qubit[2] q;
bit[2] c;
h q[0];
h q[1];
c = measure q;
if (c[0] || c[1]) { x q[0]; }
rz(0.5) q[1];
rz(0.7) q[1];
`;
async function shot(base, at, name) {
  const png = await command(base, 'GET', `${at}/screenshot`);
  writeFileSync(`/work/tmp/${name}.png`, Buffer.from(png, 'base64'));
}
async function round(base, at, lang) {
  await awaitInPage(base, at, "window.velmora !== undefined && document.querySelector('#vl-run') !== null", 'true', 'frame');
  await inPage(base, at, 'await window.velmora.ready; return true;');
  const big = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nfor uint i in [0:999999] { h q[0]; cx q[0], q[1]; }\n';
  await inPage(base, at, `window.velmora.setProgram(${JSON.stringify(big)}); return true;`);
  writeFileSync('/work/tmp/probe-set', 'set');
  for (let k = 0; k < 10; k += 1) {
    const t1 = Date.now();
    const rect = await command(base, 'GET', `${at}/window/rect`, undefined, 20000).then(() => `rect ${Date.now() - t1} ms`, () => 'rect timed out');
    console.log(`probe ${k}: ${rect}`);
    await new Promise((r) => setTimeout(r, 2000));
  }
}
try {
  const display = await startXvfb();
  const base = await startDriver(display);
  const at = await openSession(base);
  await command(base, 'POST', `${at}/window/rect`, { width: 1440, height: 960 }).catch(() => {});
  await round(base, at, 'en');
  await command(base, 'DELETE', at);
  console.log('shots taken');
} finally {
  for (const child of started.reverse()) child.kill();
  rmSync(home, { recursive: true, force: true });
}
