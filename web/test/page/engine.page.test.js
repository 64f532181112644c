// The engine clients in the page: the desktop bridge over the shell's command call, and the
// browser engine worker running the built worker script over a stand-in engine package.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, engineAnswer, rejection } from '../harness/index.js';
import { SEED_KEY } from '../../src/interface/stores/stored.js';
import { PACKAGE_PATH, pageSession, readStandInPackage } from './session.js';

let session;
let standInPackage;
before(async () => {
  session = await pageSession();
  standInPackage = await readStandInPackage();
});
after(() => session.close());

const reportsMemory = (gigabytes) =>
  `Object.defineProperty(Navigator.prototype, 'deviceMemory', { configurable: true, get: () => ${gigabytes} });`;

// Opens the page in the browser host with a stand-in package beside it.
async function browserPage(options = {}) {
  const server = await session.server({ [PACKAGE_PATH]: standInPackage });
  return session.open(server, options);
}

// Counts the workers the page starts.
const COUNT_WORKERS = `(() => {
  const Started = window.Worker;
  window.workersStarted = 0;
  window.Worker = class extends Started {
    constructor(...args) {
      super(...args);
      window.workersStarted += 1;
    }
  };
})();`;

test('on the desktop: lint answers as it is, an {"error"} answer and a refused call fail', async () => {
  const server = await session.server();
  // The engine's own answers: a lint of a program that does not read, a run refused at once,
  // and its signer; a call the shell fails stands for a command the shell refuses.
  const unreadable = engineAnswer('lint_bad');
  const refusedRun = engineAnswer('run_refused');
  const did = engineAnswer('signer').did;
  assert.equal(unreadable.ok, false);
  const { page, errors } = await session.open(server, {
    bridge: { lint: unreadable, methods: rejection('command methods not found'), run_job: refusedRun, signer: { did } },
  });
  const outcome = await page.evaluate(async () => {
    const engine = window.probe.engine.baseEngine({ pkg: './nowhere.js', script: './nowhere.js' });
    const settle = (promise) => promise.then((value) => ({ value }), (error) => ({ error: error.message }));
    return {
      where: engine.where,
      lint: await settle(engine.lint('qubit q')),
      methods: await settle(engine.methods()),
      run: await settle(engine.run({ qasm: 'qubit q;' })),
      signer: await settle(engine.signer()),
    };
  });
  assert.deepEqual(outcome, {
    where: 'this computer',
    lint: { value: unreadable },
    methods: { error: 'command methods not found' },
    run: { error: refusedRun.error },
    signer: { value: did },
  });
  assert.deepEqual((await bridgeCalls(page)).map((c) => [c.command, c.args]), [
    ['lint', { qasm: 'qubit q' }],
    ['methods', {}],
    ['run_job', { request: '{"qasm":"qubit q;"}' }],
    ['signer', {}],
  ]);
  assert.deepEqual(errors, []);
});

test('in the browser: an upper-case stored seed is replaced by a fresh lower-case one, which the engine uses', async () => {
  const { page, errors } = await browserPage({ before: [reportsMemory(2)] });
  await page.evaluate((key) => localStorage.setItem(key, 'AB'.repeat(32)), SEED_KEY);
  const outcome = await page.evaluate(async (key) => {
    const engine = window.probe.engine.baseEngine({ pkg: './pkg/kiv_zuverur_ide.js', script: './worker.js' });
    const answer = await engine.run({ qasm: 'qubit q;' });
    return { where: engine.where, stored: localStorage.getItem(key), engine: answer.engine, args: answer.args };
  }, SEED_KEY);
  assert.equal(outcome.where, 'this browser');
  assert.match(outcome.stored, /^[0-9a-f]{64}$/);
  assert.notEqual(outcome.stored, 'ab'.repeat(32));
  assert.deepEqual(outcome.engine, { serial: 1, seed: outcome.stored, memoryMb: 512 });
  assert.deepEqual(outcome.args, ['{"qasm":"qubit q;"}']);
  assert.deepEqual(errors, []);
});

test('in the browser: no reported device memory gives a budget of 1024 MB; lint answers as it is', async () => {
  const { page } = await browserPage({ before: [reportsMemory('undefined')] });
  const outcome = await page.evaluate(async () => {
    const engine = window.probe.engine.baseEngine({ pkg: './pkg/kiv_zuverur_ide.js', script: './worker.js' });
    return { methods: await engine.methods(), lint: await engine.lint('unreadable') };
  });
  assert.equal(outcome.methods.engine.memoryMb, 1024);
  assert.deepEqual([outcome.lint.ok, outcome.lint.error], [false, 'expected a statement']);
});

test('the built worker script answers unknown operations and answer calls by id', async () => {
  const { page } = await browserPage();
  const replies = await page.evaluate(async () => {
    const worker = new Worker('./worker.js', { type: 'module' });
    const replies = [];
    const seed = Array.from({ length: 32 }, (_, i) => i);
    const done = new Promise((resolve) => {
      worker.onmessage = (event) => {
        replies.push(event.data);
        if (replies.length === 2) resolve();
      };
    });
    const base = { pkg: './pkg/kiv_zuverur_ide.js', seed, memoryMb: 512 };
    worker.postMessage({ id: 1, op: 'foo', ...base });
    worker.postMessage({ id: 2, op: 'answer', name: 'foo', args: {}, ...base });
    await done;
    worker.terminate();
    return replies;
  });
  assert.deepEqual(replies, [
    { id: 1, ok: false, error: 'no operation foo' },
    { id: 2, ok: false, error: 'no answer call foo' },
  ]);
});

test('in the browser: cancel rejects the waiting calls with "cancelled"; the next call loads the package again', async () => {
  const { page, errors } = await browserPage({ before: [COUNT_WORKERS] });
  const outcome = await page.evaluate(async () => {
    const engine = window.probe.engine.baseEngine({ pkg: './pkg/kiv_zuverur_ide.js', script: './worker.js' });
    const before = await engine.methods();
    const waiting = [engine.run({ qasm: '@hang' }), engine.layout('qubit q;')].map((p) =>
      p.then(() => 'answered', (error) => error.message),
    );
    await new Promise((resolve) => setTimeout(resolve, 50));
    await engine.cancel();
    const cancelled = await Promise.all(waiting);
    const after = await engine.methods();
    return { cancelled, loads: [before.load, after.load], seeds: [before.engine.seed, after.engine.seed], started: window.workersStarted };
  });
  assert.equal(outcome.started, 2);
  assert.deepEqual(outcome.cancelled, ['cancelled', 'cancelled']);
  assert.notEqual(outcome.loads[0], outcome.loads[1]);
  assert.equal(outcome.seeds[0], outcome.seeds[1]);
  assert.deepEqual(errors, []);
});

test('in the browser: a package that does not load fails every call with the same error', async () => {
  const { page } = await browserPage();
  const messages = await page.evaluate(async () => {
    const engine = window.probe.engine.baseEngine({ pkg: './pkg/missing.js', script: './worker.js' });
    const messages = [];
    for (const call of [() => engine.methods(), () => engine.lint('q'), () => engine.answer('foo', {})]) {
      messages.push(await call().then(() => null, (error) => error.message));
    }
    return messages;
  });
  assert.ok(messages[0], 'the load failed');
  assert.deepEqual(messages, [messages[0], messages[0], messages[0]]);
});

test('in the browser: a worker script that does not load fails the call, and the next call tries afresh', async () => {
  const { page } = await browserPage({ before: [COUNT_WORKERS] });
  const outcome = await page.evaluate(async () => {
    const engine = window.probe.engine.baseEngine({ pkg: './pkg/kiv_zuverur_ide.js', script: './no-such-worker.js' });
    const failed = (promise) => promise.then(() => null, (error) => error.message);
    return { messages: [await failed(engine.methods()), await failed(engine.targets())], started: window.workersStarted };
  });
  const message = 'the engine did not load in this browser';
  assert.deepEqual(outcome, { messages: [message, message], started: 2 });
});
