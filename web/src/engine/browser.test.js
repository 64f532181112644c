import assert from 'node:assert/strict';
import { test } from 'node:test';
import { SEED_KEY, browserClient, keySeed, memoryBudget } from './browser.js';
import { workerHost } from './worker-host.js';

const PACKAGE = new URL('../../test/harness/stand-in-package.js', import.meta.url).href;
let loads = 0;

// A store over a map; refusing: every access throws, as a browser's switched-off storage.
function memoryStore(entries = {}, { refusing = false } = {}) {
  const map = new Map(Object.entries(entries));
  const guard = () => {
    if (refusing) throw new DOMException('storage is off', 'SecurityError');
  };
  return {
    map,
    getItem: (key) => (guard(), map.has(key) ? map.get(key) : null),
    setItem: (key, value) => (guard(), map.set(key, String(value))),
  };
}

// Random bytes 0, 1, 2, … so that a fresh seed is known.
const countingRandom = { getRandomValues: (bytes) => bytes.map((_, i) => i) };
const COUNTING_HEX = Array.from({ length: 32 }, (_, i) => i.toString(16).padStart(2, '0')).join('');

// Workers that run the worker script's handling in this process, each loading the stand-in
// package afresh; broken: the worker fails as a whole on its first message.
function standInWorkers({ broken = null } = {}) {
  const started = [];
  const startWorker = (address) => {
    const worker = {
      address,
      posted: [],
      terminated: false,
      onmessage: null,
      onerror: null,
      postMessage(message) {
        this.posted.push(structuredClone(message));
        if (broken !== null) {
          setTimeout(() => this.onerror?.({ message: broken, preventDefault() {} }), 0);
          return;
        }
        host.receive(structuredClone(message));
      },
      terminate() {
        this.terminated = true;
      },
    };
    const host = workerHost({
      importPackage: () => import(`${PACKAGE}?load=${++loads}`),
      post: (reply) => setTimeout(() => worker.terminated || worker.onmessage?.({ data: structuredClone(reply) }), 0),
    });
    started.push(worker);
    return worker;
  };
  return { started, startWorker };
}

const client = (options = {}) => {
  const workers = options.workers ?? standInWorkers();
  const engine = browserClient({
    pkg: './pkg/kiv_zuverur_ide.js',
    script: './worker.js',
    startWorker: workers.startWorker,
    store: options.store ?? memoryStore(),
    random: countingRandom,
    deviceMemory: options.deviceMemory ?? 8,
  });
  return { engine, workers };
};

test('a stored seed of 64 lower-case hexadecimal digits is used; anything else is replaced, once kept aside as it was', () => {
  const good = 'ab'.repeat(32);
  assert.deepEqual(keySeed({ store: memoryStore({ [SEED_KEY]: good }), random: countingRandom }), Array(32).fill(0xab));
  for (const stored of [undefined, 'AB'.repeat(32), 'ab'.repeat(31), `${'ab'.repeat(32)}0`, 'xy'.repeat(32)]) {
    const store = memoryStore(stored === undefined ? {} : { [SEED_KEY]: stored });
    const seed = keySeed({ store, random: countingRandom });
    assert.equal(seed.length, 32, stored);
    assert.equal(store.map.get(SEED_KEY), COUNTING_HEX, stored);
    assert.equal(store.map.get(`${SEED_KEY}-set-aside`), stored, stored);
  }
  const refused = keySeed({ store: memoryStore({}, { refusing: true }), random: countingRandom });
  assert.deepEqual(refused, Array.from({ length: 32 }, (_, i) => i));
});

test('the memory budget is 512 MB below 4 GB of reported device memory, else 1024 MB', () => {
  for (const [reported, budget] of [[2, 512], [0.5, 512], [3.99, 512], [4, 1024], [8, 1024], [undefined, 1024], ['2', 1024]]) {
    assert.equal(memoryBudget(reported), budget, String(reported));
  }
});

test('calls are messages counted from 1 with the package, seed, budget and members', async () => {
  const store = memoryStore({ [SEED_KEY]: 'AB'.repeat(32) });
  const { engine, workers } = client({ store, deviceMemory: 2 });
  assert.equal(engine.where, 'this browser');
  assert.equal(engine.saveJob, undefined);
  assert.equal(engine.chat, undefined);
  const run = await engine.run({ qasm: 'q' });
  const searched = await engine.discoverSearch({ s: 1 }, { a: 1 }, 9, 3);
  assert.equal(await engine.signer(), 'did:key:stand-in-1');
  assert.equal(workers.started.length, 1);
  assert.equal(workers.started[0].address, './worker.js');
  const seed = Array.from({ length: 32 }, (_, i) => i);
  assert.deepEqual(workers.started[0].posted.slice(0, 2), [
    { id: 1, op: 'run', pkg: './pkg/kiv_zuverur_ide.js', seed, memoryMb: 512, request: { qasm: 'q' } },
    { id: 2, op: 'discover_search', pkg: './pkg/kiv_zuverur_ide.js', seed, memoryMb: 512, spec: { s: 1 }, archive: { a: 1 }, from: 9, evaluations: 3 },
  ]);
  assert.deepEqual(run.engine, { serial: 1, seed: COUNTING_HEX, memoryMb: 512 });
  assert.deepEqual(searched.args, ['{"s":1}', '{"a":1}', 9, 3]);
  assert.equal(store.map.get(SEED_KEY), COUNTING_HEX);
});

test('a failed answer rejects its call only', async () => {
  const { engine } = client();
  const [failed, drawn] = await Promise.allSettled([engine.plan({ qasm: '@error:too wide' }), engine.draw('q')]);
  assert.equal(failed.reason.message, 'too wide');
  assert.deepEqual(drawn.value.args, ['q', 100]);
  assert.equal((await engine.lint('unreadable')).ok, false);
});

test('cancel rejects the waiting calls with "cancelled"; the next call loads the package afresh from the same seed', async () => {
  const { engine, workers } = client();
  const before = await engine.methods();
  const waiting = [engine.run({ qasm: '@hang' }), engine.layout('q')];
  await engine.cancel();
  for (const outcome of await Promise.allSettled(waiting)) assert.equal(outcome.reason?.message, 'cancelled');
  assert.equal(workers.started[0].terminated, true);
  const after = await engine.methods();
  assert.equal(workers.started.length, 2);
  assert.notEqual(after.load, before.load);
  assert.equal(after.engine.seed, before.engine.seed);
  assert.equal(workers.started[1].posted[0].id, 4);
});

test('a worker that fails as a whole rejects its waiting calls; the next call starts a fresh one', async () => {
  for (const [message, expected] of [['', 'the engine did not load in this browser'], ['SyntaxError: bad module', 'SyntaxError: bad module']]) {
    const broken = standInWorkers({ broken: message });
    const { engine } = client({ workers: broken });
    const outcomes = await Promise.allSettled([engine.methods(), engine.targets()]);
    assert.deepEqual(outcomes.map((o) => o.reason?.message), [expected, expected]);
    assert.equal(broken.started[0].terminated, true);
    await assert.rejects(engine.methods(), { message: expected });
    assert.equal(broken.started.length, 2);
  }
});

test('a worker the browser refuses to start fails the call; the next call tries again', async () => {
  let attempts = 0;
  const refusing = {
    started: [],
    startWorker: () => {
      attempts += 1;
      throw new DOMException("Failed to construct 'Worker': the policy refuses it", 'SecurityError');
    },
  };
  const { engine } = client({ workers: refusing });
  await assert.rejects(engine.methods(), { message: "Failed to construct 'Worker': the policy refuses it" });
  await assert.rejects(engine.lint('q'), { message: "Failed to construct 'Worker': the policy refuses it" });
  assert.equal(attempts, 2);
});
