import assert from 'node:assert/strict';
import { test } from 'node:test';
import { SHELL_GLOBAL } from '../shell.js';
import { browserClient } from './browser.js';
import { desktopClient } from './desktop.js';
import { BROWSER_WHERE, DESKTOP_WHERE, baseEngine } from './index.js';

// A window whose shell answers every command with `answer` and records the calls.
function desktopScope(answer) {
  const calls = [];
  const invoke = async (command, args) => (calls.push({ command, args }), JSON.stringify(answer));
  return { calls, invoke, scope: { [SHELL_GLOBAL]: { core: { invoke } } } };
}

const sorted = (client) => Object.keys(client).sort();

// The clients are made with their first operation; until then their names stand for the
// table's, so a name missing from either list fails here.
test('the engine of each host offers, before it is made, the operations of the client it makes', () => {
  const { invoke, scope } = desktopScope({});
  assert.deepEqual(sorted(baseEngine({ scope })), sorted(desktopClient(invoke)));
  const browser = browserClient({ pkg: 'p.js', script: 'w.js', startWorker: () => ({}), store: {}, random: () => new Uint8Array(32) });
  assert.deepEqual(sorted(baseEngine({ pkg: 'p.js', script: 'w.js', scope: {} })), sorted(browser));
  assert.deepEqual([baseEngine({ scope }).where, baseEngine({ scope: {} }).where], [DESKTOP_WHERE, BROWSER_WHERE]);
});

test("an operation of the desktop's engine is the command of the client made with the first one", async () => {
  const { calls, scope } = desktopScope({ error: 'refused here' });
  const engine = baseEngine({ scope });
  await assert.rejects(engine.draw('q', 80), /^Error: refused here$/);
  assert.deepEqual(await engine.lint('q'), { error: 'refused here' });
  assert.deepEqual(calls, [
    { command: 'draw', args: { qasm: 'q', width: 80 } },
    { command: 'lint', args: { qasm: 'q' } },
  ]);
});
