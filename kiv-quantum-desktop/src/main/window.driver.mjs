// What the window's tests share to drive the real window under Xvfb: the display, the
// application's environment and the watch on its standard error, WebKitWebDriver and its
// commands, scripts run in the page, and whether the application is still alive.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, readlinkSync, realpathSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// Every process started here, ended in the reverse order by `endStarted`.
export const started = [];
// What a sanitizer, or the script engine's allocator refusing a free of memory it
// does not own, reported in the application's standard error.
export const sanitizerReports = [];
// The last lines of the application's standard error, to show what it said before it died.
export const standardErrorTail = [];
// The driver's process and the executable it starts, by the address it listens on.
const drivers = new Map();

export function freePort() {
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
export function startXvfb() {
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

// The application's environment on `display`, its home and XDG folders under `home`,
// whether the driver starts it or a test starts it directly.
export function windowEnv(display, home) {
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
  return env;
}

// The application's standard error, shown as it comes and watched for a sanitizer's
// report, which fails a test even when the application went on.
export function watchStandardError(stream) {
  let partLine = '';
  stream.on('data', (chunk) => {
    process.stderr.write(chunk);
    const lines = (partLine + chunk.toString()).split('\n');
    partLine = lines.pop().slice(-4096);
    standardErrorTail.push(...lines.slice(-200));
    standardErrorTail.splice(0, Math.max(0, standardErrorTail.length - 200));
    for (const line of lines) {
      if (/ERROR: \w+Sanitizer|runtime error:|pas panic/.test(line) && sanitizerReports.length < 10) {
        sanitizerReports.push(line);
      }
    }
  });
}

// WebKitWebDriver on `display`; the sessions it opens start `executable` with its
// automation argument, under `home`. Answers the driver's address.
export async function startDriver(display, home, executable) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: windowEnv(display, home),
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  started.push(driver);
  // The application's standard error comes through the driver's.
  watchStandardError(driver.stderr);
  const base = `http://127.0.0.1:${port}`;
  drivers.set(base, { driver, executable });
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
export async function command(base, method, path, body, wait = 30000) {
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

export async function openSession(base) {
  // A new session starts the application and its web engine, which a machine busy with the
  // other tests (the page's tests in Chromium among them) may take well over half a minute to do.
  const session = await command(
    base,
    'POST',
    '/session',
    {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: drivers.get(base).executable, args: ['--automation'] } },
      },
    },
    120000,
  );
  return sessionWithPage(base, session.sessionId);
}

// The path of a new session, once its scripts may run as long as a busy machine takes to
// run a job (not the driver's default half minute) and the window shows its page, which it
// loads on its own.
export async function sessionWithPage(base, sessionId) {
  const at = `/session/${sessionId}`;
  await command(base, 'POST', `${at}/timeouts`, { script: 120000 });
  for (let i = 0; i < 100; i += 1) {
    if ((await command(base, 'GET', `${at}/url`)) === 'velmora://app/index.html') return at;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('the window did not show its page');
}

// Runs `body` (the text of an async function body) in the page; it gives back
// what the body returns.
export function inPage(base, at, body) {
  const script = `const done = arguments[arguments.length - 1];
    (async () => { ${body} })().then(done, (fault) => done({ fault: String(fault) }));`;
  return command(base, 'POST', `${at}/execute/async`, { script, args: [] }, 150000);
}

// What one call of a command came to: {answer} or {rejected}.
export function invoke(base, at, name, args) {
  return inPage(
    base,
    at,
    `try { return { answer: await kivShell.core.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }
     catch (fault) { return { rejected: String(fault && fault.message !== undefined ? fault.message : fault) }; }`,
  );
}

// Waits in the page until `condition` (the text of an expression) holds, then gives back
// what `value` (another expression) comes to; a condition never met fails with `what`.
export async function awaitInPage(base, at, condition, value, what) {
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

// The application the driver started for the session: the driver's child running
// the executable.
// The job processes an application has started: its children running the same
// executable with the role "worker".
export function jobProcessesOf(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (parent === pid && args[1] === 'worker') found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

export function applicationOf(base) {
  const { driver, executable } = drivers.get(base);
  const wanted = realpathSync(executable);
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === driver.pid && readlinkSync(`/proc/${entry}/exe`) === wanted) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  throw new Error('the driver runs no application');
}

// Alive: neither gone nor a zombie waiting to be reaped.
export function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !['Z', 'X'].includes(stat[stat.lastIndexOf(')') + 2]);
  } catch {
    return false;
  }
}

// Ends what was started, the last first: the driver and its application before the display.
export function endStarted() {
  for (const child of started.splice(0).reverse()) child.kill();
}

// Removes a run's home folder. The web engine's own processes may still be
// writing their caches for a moment after the application has gone, and a
// folder left behind is not a fault of the window: it is said, not thrown.
export function removeHome(home, who) {
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  } catch (e) {
    console.error(`${who}: ${home} was not removed: ${e.message}`);
  }
}
