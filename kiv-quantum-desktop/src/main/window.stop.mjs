// A start stopped before the window by a setting the application cannot use (a signing
// key, a memory budget), as from a launcher under Xvfb, where nobody reads the standard
// error: the application says why in a message window of its own, titled "Velmora", stays
// until that window is closed (Escape), then ends with status 1, its line on the standard
// error as without a display.
// Usage: node window.stop.mjs PATH-OF-kiv-quantum-desktop
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { endStarted, isAlive, removeHome, startXvfb, started, WINDOW_WAIT_MS, windowEnv } from './window.driver.mjs';

const executable = process.argv[2];
assert.ok(executable, 'the path of kiv-quantum-desktop is the first argument');

// What a run ends with, or that its bound passed first.
function bounded(promise, what) {
  let timer;
  const passed = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`waited ${Math.round(WINDOW_WAIT_MS / 1000)} s for ${what}`)), WINDOW_WAIT_MS);
  });
  return Promise.race([promise, passed]).finally(() => clearTimeout(timer));
}

async function stopsInAWindow(display, setting) {
  const home = mkdtempSync(join(tmpdir(), 'velmora-window-stop-'));
  try {
    const badKey = join(home, 'bad-key');
    writeFileSync(badKey, '0123\n');
    chmodSync(badKey, 0o600);
    const { more, line } = setting(badKey);
    const env = windowEnv(display, home, more);
    const app = spawn(executable, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    started.push(app);
    let said = '';
    app.stderr.on('data', (chunk) => {
      said += chunk;
    });
    const ended = new Promise((resolve) => app.on('exit', (code, signal) => resolve({ code, signal })));
    // Waits until a visible window of the application exists.
    const search = spawn('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(app.pid)], {
      env,
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    started.push(search);
    let found = '';
    search.stdout.on('data', (chunk) => {
      found += chunk;
    });
    const shown = new Promise((resolve) => search.on('exit', () => resolve(found.trim().split('\n')[0])));
    const first = await bounded(
      Promise.race([ended.then((end) => ({ end })), shown.then((id) => ({ id }))]),
      'the message window or the end of the application',
    );
    if (first.end) {
      search.kill();
      assert.fail(`${line.trim()}: the application ended (${first.end.code ?? first.end.signal}) without a window; it said ${JSON.stringify(said)}`);
    }
    assert.ok(first.id, 'a window of the application was found');
    assert.ok(isAlive(app.pid), 'the application waits while its message is shown');
    const xdotool = (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
    assert.equal(xdotool('getwindowname', first.id), 'Velmora');
    assert.ok(said.startsWith(line), `the line is said on the standard error too: ${JSON.stringify(said)}`);
    xdotool('windowfocus', '--sync', first.id);
    xdotool('key', 'Escape');
    const end = await bounded(ended, 'the application to end once its message was closed');
    assert.deepEqual(end, { code: 1, signal: null }, `the application ends with status 1; it said ${JSON.stringify(said)}`);
    assert.doesNotMatch(said, /AddressSanitizer|runtime error:/, 'no sanitizer report');
    // A start that stops makes nothing: no key beside the refused setting.
    assert.equal(existsSync(join(home, 'config', 'kiv', 'zuverur-key')), false, 'no key was made');
  } finally {
    removeHome(home, 'window stop test');
  }
}

const settings = [
  (badKey) => ({
    more: { KIV_ZUVERUR_KEY: badKey },
    line: `kiv-quantum-desktop: no signing key: ${badKey}: a key file holds 64 hex digits\n`,
  }),
  () => ({
    more: { KIV_ZUVERUR_MEMORY_GB: '8G' },
    line:
      'kiv-quantum-desktop: KIV_ZUVERUR_MEMORY_GB is "8G": it takes the memory one job may use as a decimal number of ' +
      'GiB above 0, such as 8 or 0.5 (unset, it is 16)\n',
  }),
];

try {
  const display = await startXvfb();
  for (const setting of settings) await stopsInAWindow(display, setting);
  console.log('window: a signing key or a memory setting that cannot be used is said in a message window, and the application ends with status 1 once it is closed');
} finally {
  endStarted();
}
