// What the window's tests share to drive the real window under Xvfb: the display, the
// application's environment and the watch on its standard error, WebKitWebDriver and its
// commands, scripts run in the page, and whether the application is still alive.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, readlinkSync, realpathSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { FRAME_BUILT } from '../../../web/test/harness/frame.js';
import { patience, WINDOW_WAIT_MS, waitedInVain } from '../../../web/test/harness/patience.js';

export { WINDOW_WAIT_MS };

// Every process started here, ended in the reverse order by `endStarted`.
export const started = [];
// What a sanitizer, or the script engine's allocator refusing a free of memory it
// does not own, reported in the application's standard error.
export const sanitizerReports = [];
// The last lines of the application's standard error, to show what it said before it died.
export const standardErrorTail = [];
// What the window said each time the web process behind its page ended on its own (it
// crashed, or went over its memory limit).
export const pageDeaths = [];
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

// Xvfb on a display of its own. The number is picked here, at random among many, and
// Xvfb is told it, so it never walks the displays other programs on the machine hold;
// descriptor 3 says when it is ready. A number taken meanwhile makes it end at once, and
// another is tried.
export async function startXvfb() {
  for (let attempt = 1; ; attempt += 1) {
    const number = 1000 + Math.floor(Math.random() * 60000);
    if (existsSync(`/tmp/.X${number}-lock`) || existsSync(`/tmp/.X11-unix/X${number}`)) continue;
    try {
      return await xvfbOn(number);
    } catch (failure) {
      if (attempt >= 20) throw failure;
    }
  }
}

function xvfbOn(number) {
  return new Promise((resolve, reject) => {
    // -noreset: by default the server starts afresh whenever its last client goes (between
    // one window's close and the next one's start, say), and on a busy machine a window
    // once found no display there then. The display stays as it is for the whole run.
    const xvfb = spawn('Xvfb', [`:${number}`, '-displayfd', '3', '-noreset', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let said = '';
    let serving = false;
    xvfb.stderr.on('data', (chunk) => {
      said = (said + chunk).slice(-2000);
      if (serving && /maximum number of clients|fatal/i.test(String(chunk))) console.error(`Xvfb on :${number}: ${String(chunk).trim()}`);
    });
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        serving = true;
        started.push(xvfb);
        resolve(`:${text.trim()}`);
      }
    });
    // A display that goes away under a test leaves the window unable to open; what the
    // server said last is then the one clue to why.
    xvfb.on('exit', (code, signal) => {
      if (!serving) reject(new Error(`Xvfb on :${number} ended with ${code}: ${said.trim()}`));
      // Ended by the test, the server leaves with 0 (or by the signal).
      else if (code !== 0 && signal !== 'SIGTERM' && signal !== 'SIGKILL') console.error(`Xvfb on :${number} ended with ${code ?? signal}: ${said.trim()}`);
    });
  });
}

// The application's environment on `display`, its home and XDG folders under `home`,
// whether the driver starts it or a test starts it directly; `more` adds to it or replaces
// (a locale, say).
export function windowEnv(display, home, more = {}) {
  const env = {
    ...process.env,
    ...more,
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
  for (const [name, value] of Object.entries(more)) if (value === undefined) delete env[name];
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
      if (/the page's web process (crashed|exceeded its memory limit)/.test(line)) pageDeaths.push(line);
    }
  });
}

// Three of the processors this process may use (all of them where it may use fewer), as
// taskset writes a list: the window's burst checks run on a window limited to them, as on a
// machine of three cores. The last three: a busy machine's other work tends to the first.
export function threeCores() {
  const allowed = /Cpus_allowed_list:\s*(\S+)/.exec(readFileSync('/proc/self/status', 'utf8'))[1];
  const cores = allowed.split(',').flatMap((range) => {
    const [first, last = first] = range.split('-').map(Number);
    return Array.from({ length: last - first + 1 }, (_, i) => first + i);
  });
  return cores.slice(-3).join(',');
}

// The program and arguments that start `executable` with `args`, limited to `cores` (a
// taskset list) when given: the application and every process it starts (its web engine's,
// its job processes) run on those processors alone.
export function limitedTo(cores, executable, args) {
  if (!cores) return [executable, args];
  const taskset = (process.env.PATH ?? '').split(':').map((dir) => join(dir, 'taskset')).find((path) => existsSync(path));
  assert.ok(taskset, 'taskset (util-linux) limits the window to some processors; it is not on PATH');
  return [taskset, ['-c', cores, executable, ...args]];
}

// WebKitWebDriver on `display`; the sessions it opens start `executable` with its
// automation argument (limited to `cores` when given, see `limitedTo`), under `home`, in the
// environment `windowEnv` makes with `more`. Answers the driver's address.
export async function startDriver(display, home, executable, more = {}, cores = null) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: windowEnv(display, home, more),
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  started.push(driver);
  // The application's standard error comes through the driver's.
  watchStandardError(driver.stderr);
  const base = `http://127.0.0.1:${port}`;
  drivers.set(base, { driver, executable, cores });
  const end = Date.now() + WINDOW_WAIT_MS;
  let seen = 'no answer';
  while (Date.now() < end) {
    try {
      const status = await fetch(`${base}/status`);
      if (status.ok) return base;
      seen = `status ${status.status}`;
    } catch (failure) {
      seen = failure.message;
    }
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${driver.exitCode}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  throw waitedInVain('WebKitWebDriver to listen', WINDOW_WAIT_MS, seen);
}

// A command of the driver, given `wait` ms to answer.
export async function command(base, method, path, body, wait = WINDOW_WAIT_MS) {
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
  const { executable, cores } = drivers.get(base);
  const [binary, args] = limitedTo(cores, executable, ['--automation']);
  const session = await command(base, 'POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
  });
  return sessionWithPage(base, session.sessionId);
}

// The path of a new session, once its scripts may run as long as a busy machine takes to
// run a job (not the driver's default half minute) and the window shows its page, which it
// loads on its own.
export async function sessionWithPage(base, sessionId) {
  const at = `/session/${sessionId}`;
  await command(base, 'POST', `${at}/timeouts`, { script: SCRIPT_WAIT_MS });
  const end = Date.now() + WINDOW_WAIT_MS;
  let shown = null;
  while (Date.now() < end) {
    shown = await command(base, 'GET', `${at}/url`);
    if (shown === 'velmora://app/index.html') return at;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw waitedInVain('the window to show its page', WINDOW_WAIT_MS, JSON.stringify(shown));
}

// A script in the page may wait as long as a window test waits for anything, and the
// driver's call that carries it a while longer.
const SCRIPT_WAIT_MS = WINDOW_WAIT_MS + 30000;

// Runs `body` (the text of an async function body) in the page; it gives back what the
// body returns, and fails with what the body threw (a page not built yet, say, has no
// `window.velmora` to reach: its step must fail then, not pass unseen).
export async function inPage(base, at, body) {
  const script = `const done = arguments[arguments.length - 1];
    (async () => { ${body} })().then(done, (fault) => done({ threwInPage: String(fault) + ' ' + String(fault && fault.stack) }));`;
  const outcome = await command(base, 'POST', `${at}/execute/async`, { script, args: [] }, SCRIPT_WAIT_MS + 30000);
  if (outcome !== null && typeof outcome === 'object' && 'threwInPage' in outcome) {
    throw new Error(`a script in the page threw: ${outcome.threwInPage.slice(0, 2000)}\n  the script: ${body.slice(0, 400)}`);
  }
  return outcome;
}

// Whether the page's script has put the frame's handle in `window.velmora`, as an expression
// for the scripts run in the page.
export { FRAME_BUILT };

// Once the page has built its frame (its script builds it when the chosen language's texts
// are in, a while after the window shows the page) and the frame is ready.
export async function pageReady(base, at) {
  await awaitInPage(base, at, FRAME_BUILT, 'true', 'the page to build its frame', '({ state: document.readyState, url: location.href })');
  await inPage(base, at, 'await window.velmora.ready; return true;');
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
// what `value` (another expression) comes to; a condition not met within `bound` ms (the
// window tests' bound unless given) fails with `what` and what `seen` (an expression, the
// value's unless given) came to at the end.
export async function awaitInPage(base, at, condition, value, what, seen = value, bound = WINDOW_WAIT_MS) {
  const outcome = await inPage(
    base,
    at,
    `const end = Date.now() + ${bound};
     const seen = () => { try { return ${seen}; } catch (e) { return 'unreadable: ' + String(e); } };
     while (!(${condition})) {
       if (Date.now() > end) return { timedOut: true, seen: seen() };
       await new Promise((r) => setTimeout(r, 20));
     }
     return { value: ${value} };`,
  );
  if (outcome.timedOut) throw waitedInVain(what, bound, JSON.stringify(outcome.seen));
  assert.ok(!outcome.fault, `${what}: ${JSON.stringify(outcome)}`);
  return outcome.value;
}

// A press is aimed where the element is when it is aimed, and lands a moment later. On a
// busy machine the page may move in between (a drawing that arrives grows what stands above
// the element), and the press then falls on whatever moved there: the press is lost, and the
// test waited its whole patience for what the press should have done. So every press made
// here is checked by the page: the element aimed at is marked, the page says on which element
// the next pointer press came down, and a press that came down elsewhere is made again once
// the page has drawn its next frame, as a person presses again what moved from under the
// pointer. A disabled control takes no press at all and is not checked.
const AIM = '__velmoraAim';
const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

// The script that marks `el` (a name in scope) as aimed at; answers whether the press on it
// will be checked.
const aimAt = (el) => `const aimed = ${el};
  if (aimed.matches(':disabled')) { window.${AIM} = null; return false; }
  if (!window.${AIM}Heard) {
    window.${AIM}Heard = true;
    // A pointer's press comes as pointerdown, then mousedown unless a handler of the first
    // kept the second from coming (the diagram's gates do): the first one heard tells. A
    // press on the label of a control reaches the control, as the person meant: pressing it
    // again would undo it (a box ticked twice).
    const on = (el, target) => el === target || el.contains(target) || target.closest?.('label')?.control === el;
    const heard = (e) => {
      const aim = window.${AIM};
      if (aim && aim.landed === null && e.isTrusted) aim.landed = on(aim.el, e.target);
    };
    window.addEventListener('pointerdown', heard, true);
    window.addEventListener('mousedown', heard, true);
  }
  window.${AIM} = { el: aimed, landed: null };
  return true;`;

// Once the press aimed at has come down: whether it came down on the element aimed at. A page
// the press replaced (a reload, a navigation) took it.
async function pressLanded(base, at, what) {
  const landed = await inPage(
    base,
    at,
    `const aim = window.${AIM};
     if (!aim) return true;
     const end = Date.now() + ${WINDOW_WAIT_MS};
     while (aim.landed === null) {
       if (Date.now() > end) return null;
       await new Promise((r) => setTimeout(r, 20));
     }
     window.${AIM} = null;
     return aim.landed;`,
  );
  if (landed === null) throw waitedInVain(`the press on ${what} to come down in the page`, WINDOW_WAIT_MS, 'no pointer press');
  return landed;
}

const nextFrame = (base, at) => inPage(base, at, 'await new Promise((r) => requestAnimationFrame(() => r())); return true;');

// Clicks an element as a pointer does, until the press comes down on it (above). On a busy
// machine the page may also not have laid the element out yet when it is found, or may have
// moved it out of view since, and the driver then calls it "not interactable"; the element
// is brought into view, as a person scrolls to what they mean to press, and the click is
// tried again after the page's next frame, until the element takes it.
export async function clickElement(base, at, element) {
  const end = Date.now() + WINDOW_WAIT_MS;
  for (;;) {
    let clicked;
    try {
      const checked = await command(base, 'POST', `${at}/execute/async`, {
        script: `const done = arguments[arguments.length - 1]; done((() => { ${aimAt('arguments[0]')} })());`,
        args: [{ [ELEMENT_KEY]: element }],
      });
      clicked = await command(base, 'POST', `${at}/element/${element}/click`, {});
      if (!checked || (await pressLanded(base, at, `element ${element}`))) return clicked;
      if (Date.now() > end) throw new Error(`every click on element ${element} came down beside it while the page moved`);
    } catch (failure) {
      if (!/element not interactable/.test(failure.message) || Date.now() > end) throw failure;
      await command(base, 'POST', `${at}/execute/async`, {
        script: `const done = arguments[arguments.length - 1]; arguments[0].scrollIntoView({ block: 'center', inline: 'nearest' }); done(true);`,
        args: [{ [ELEMENT_KEY]: element }],
      });
    }
    await nextFrame(base, at);
  }
}

// Opens a fold (a details element, by its selector) with a click on its summary, as a
// person does. A click aimed while the page above the fold still moves (an answer drawn a
// moment before) may land beside the summary; the fold is then still shut a page's frame
// later, and the click is made again, as a person would make it.
export async function openFold(base, at, selector) {
  const shut = `return !document.querySelector(${JSON.stringify(selector)}).open;`;
  if (!(await inPage(base, at, shut))) return;
  const end = Date.now() + WINDOW_WAIT_MS;
  for (;;) {
    const found = await command(base, 'POST', `${at}/element`, { using: 'css selector', value: `${selector} > summary` });
    await clickElement(base, at, Object.values(found)[0]);
    const open = await inPage(
      base,
      at,
      `await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
       return document.querySelector(${JSON.stringify(selector)}).open;`,
    );
    if (open) return;
    if (Date.now() > end) throw new Error(`the fold ${selector} stayed shut after its summary was clicked`);
  }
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

// The processor time the main thread of process `pid` (the thread that runs the window's
// event loop) has spent so far, in milliseconds.
export function mainThreadMs(pid) {
  return Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]) / 1e6;
}

// Waits until the window's main thread of `pid` has spent under 5 ms in each of three
// seconds in a row: the page has drawn what it opens with (its panes come in one by one,
// the update banner asks three seconds after the start), so what the thread spends next
// is the calls' own.
export async function mainThreadSettled(pid) {
  const end = Date.now() + WINDOW_WAIT_MS;
  let quiet = 0;
  let spent = Infinity;
  while (quiet < 3) {
    if (Date.now() > end) throw waitedInVain("the window's main thread to settle", WINDOW_WAIT_MS, `${spent.toFixed(1)} ms in the last second`);
    const before = mainThreadMs(pid);
    await new Promise((r) => setTimeout(r, 1000));
    spent = mainThreadMs(pid) - before;
    quiet = spent < 5 ? quiet + 1 : 0;
  }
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

// The web engine's processes that the application started (the page's own among them),
// found by their name among its children.
export function webProcessesOf(pid) {
  const children = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      children.push(...readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
    }
  } catch {
    // the application gone
  }
  return children.filter((child) => {
    try {
      return readFileSync(`/proc/${child}/comm`, 'utf8').startsWith('WebKitWebProces') && isAlive(child);
    } catch {
      return false;
    }
  });
}

// The application started here with its automation argument (limited to `cores` when
// given), its automation reached through the web engine's inspector server by a driver of
// its own (`--target`), so that a session ended by its page's death can be followed by
// another on the same window.
export async function startAttached(display, home, executable, cores = null) {
  const inspector = await freePort();
  const app = spawn(...limitedTo(cores, executable, ['--automation']), {
    env: { ...windowEnv(display, home), WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  started.push(app);
  watchStandardError(app.stderr);
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, `--target=127.0.0.1:${inspector}`], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  started.push(driver);
  return { app, driver, base: `http://127.0.0.1:${port}` };
}

// After the page a session drives has died: the driver lets go of that session once it is
// next asked there and answers that the session is gone ("invalid session id"). A question
// it has not answered yet, or answered otherwise (the page still there for a moment, another
// error on a busy machine), is asked again: only that answer ends the wait, and until the
// driver has given it, it holds the session and refuses a new one.
export async function sessionLetGo(base, at, alive = () => {}) {
  const end = Date.now() + WINDOW_WAIT_MS;
  let seen = null;
  for (;;) {
    try {
      seen = await command(base, 'GET', `${at}/url`, undefined, patience(10000));
    } catch (failure) {
      if (/"error":"invalid session id"/.test(failure.message)) return;
      seen = failure.message;
    }
    alive();
    if (Date.now() > end) throw waitedInVain('the driver to let go of the session whose page died', WINDOW_WAIT_MS, JSON.stringify(seen));
    await new Promise((r) => setTimeout(r, patience(200)));
  }
}

// A session of a driver attached to an application started by `startAttached`: tried
// until the application listens, then until it shows its page.
export async function attachedSession(base) {
  const end = Date.now() + WINDOW_WAIT_MS;
  for (;;) {
    try {
      const session = await command(base, 'POST', '/session', { capabilities: {} });
      return await sessionWithPage(base, session.sessionId);
    } catch (fault) {
      if (Date.now() > end) throw fault;
      await new Promise((r) => setTimeout(r, 500));
    }
  }
}

// A person at the application's window: real X key presses and pointer clicks through the X
// test extension (xdotool, which scripts/setup installs), on the visible window of process
// `pid` that is of the window's size (GTK's leader window is 10x10). The window gets the
// keyboard as a window manager would give it.
export async function personAt(display, home, pid) {
  const env = windowEnv(display, home);
  const xdotool = (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
  const visible = () => {
    try {
      return xdotool('search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean);
    } catch {
      return [];
    }
  };
  const geometry = (id) => {
    const text = xdotool('getwindowgeometry', id);
    const at = /Position: (-?\d+),(-?\d+)/.exec(text);
    const size = /Geometry: (\d+)x(\d+)/.exec(text);
    return { x: Number(at[1]), y: Number(at[2]), width: Number(size[1]), height: Number(size[2]) };
  };
  let window = null;
  const end = Date.now() + WINDOW_WAIT_MS;
  while (window === null) {
    for (const id of visible()) if (geometry(id).width >= 700) window = id;
    if (window !== null) break;
    if (Date.now() > end) throw waitedInVain('the application to show its window', WINDOW_WAIT_MS, 'no window of its size');
    await new Promise((r) => setTimeout(r, 250));
  }
  // Without a window manager the keyboard can fall back to following the pointer (a menu
  // that closed, say), and a tooltip window that opens under it would take the keys typed
  // then: before each key press the window has the keyboard again, as a window manager
  // keeps it.
  const focus = () => xdotool('windowfocus', '--sync', window);
  focus();
  // xdotool waits half its delay after a key's press and half after its release.
  const typeDelay = (msPerKey) => String(Math.max(1, 2 * msPerKey - 1));
  const person = {
    window,
    xdotool,
    // Types `text` at about `msPerKey` ms a key; answers the ms a key it took.
    type(text, msPerKey = 8) {
      focus();
      const began = Date.now();
      xdotool('type', '--delay', typeDelay(msPerKey), text);
      return (Date.now() - began) / Math.max(1, [...text].length);
    },
    keys: (...names) => {
      focus();
      return xdotool('key', ...names);
    },
    // A click at (x, y) of the page (CSS pixels of the window's view).
    click: (x, y) => xdotool('mousemove', '--window', window, String(Math.round(x)), String(Math.round(y)), 'click', '1'),
    // A click on the middle of the element `selector` of the page the session shows, made
    // again while it comes down beside the element (the page moved: `clickElement`). It is
    // brought into view first, as a person scrolls to what they mean to click.
    async clickOn(base, at, selector) {
      const end = Date.now() + WINDOW_WAIT_MS;
      for (;;) {
        const box = await inPage(
          base,
          at,
          `const el = document.querySelector(${JSON.stringify(selector)});
           el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
           await new Promise((r) => requestAnimationFrame(() => r()));
           const r = el.getBoundingClientRect();
           const checked = (() => { ${aimAt('el')} })();
           return { x: r.left + r.width / 2, y: r.top + r.height / 2, checked };`,
        );
        person.click(box.x, box.y);
        if (!box.checked || (await pressLanded(base, at, selector))) return;
        if (Date.now() > end) throw new Error(`every click on ${selector} came down beside it while the page moved`);
        await nextFrame(base, at);
      }
    },
    // The language chosen from the header's list as a person chooses it: a click on the list
    // opens its menu (a window of its own), a click on the language's row in it chooses.
    async chooseLanguage(base, at, lang) {
      const { index, count } = await inPage(
        base,
        at,
        `const list = document.querySelector('#vl-lang'); const options = [...list.options];
         return { index: options.findIndex((o) => o.value === ${JSON.stringify(lang)}), count: options.length };`,
      );
      const before = new Set(visible());
      await person.clickOn(base, at, '#vl-lang');
      let menu = null;
      const shown = Date.now() + WINDOW_WAIT_MS;
      while (menu === null) {
        menu = visible().find((id) => !before.has(id) && id !== window) ?? null;
        if (menu !== null) break;
        if (Date.now() > shown) throw waitedInVain("the language list's menu to open", WINDOW_WAIT_MS, 'no menu window');
        await new Promise((r) => setTimeout(r, 20));
      }
      const box = geometry(menu);
      const row = box.height / count;
      xdotool('mousemove', '--sync', String(Math.round(box.x + box.width / 2)), String(Math.round(box.y + row * (index + 0.5))), 'click', '1');
    },
  };
  return person;
}
