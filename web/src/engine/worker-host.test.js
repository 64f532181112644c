import assert from 'node:assert/strict';
import { test } from 'node:test';
import { workerHost } from './worker-host.js';

const PACKAGE = new URL('../../test/harness/stand-in-package.js', import.meta.url).href;
const SEED = Array.from({ length: 32 }, (_, i) => i);
const SEED_HEX = SEED.map((b) => b.toString(16).padStart(2, '0')).join('');

let loads = 0;
// A fresh load of the stand-in package, as a fresh worker would import it.
const freshPackage = () => import(`${PACKAGE}?load=${++loads}`);

// A worker host over the stand-in package; send(message) answers the worker's reply.
function host({ importPackage = freshPackage } = {}) {
  const replies = [];
  const imports = [];
  const worker = workerHost({
    importPackage: (address) => {
      imports.push(address);
      return importPackage(address);
    },
    post: (reply) => replies.push(reply),
  });
  let id = 0;
  const send = async (op, members = {}, extra = {}) => {
    const message = { id: ++id, op, pkg: 'pkg/engine.js', seed: SEED, memoryMb: 512, ...members, ...extra };
    await worker.receive(message);
    return replies.find((r) => r.id === message.id);
  };
  return { send, replies, imports, worker };
}

const job = { request: { qasm: 'q' }, result: {} };
const absent = { absent: true };

// [operation, members, the package call made, its arguments]
const CALLS = [
  ['run', { request: { qasm: 'q' } }, 'run', ['{"qasm":"q"}']],
  ['methods', {}, 'methods', []],
  ['lint_with', { qasm: 'q' }, 'engine_lint_with', ['q', '{}']],
  ['draw', { qasm: 'q' }, 'engine_draw', ['q', 100]],
  ['draw', { qasm: 'q', width: 80 }, 'engine_draw', ['q', 80]],
  ['verify', { job: '{"sealed":true}' }, 'engine_verify', ['{"sealed":true}']],
  ['verify', { job }, 'engine_verify', [JSON.stringify(job)]],
  ['target_place', { qasm: 'q', target: { n: 1 } }, 'engine_target_place', ['q', '{"n":1}']],
  ['qec', { name: 'code', args: undefined }, 'qec', ['code', '{}']],
  ['landscape', { name: 'run' }, 'landscape', ['run', '{}']],
  ['history', { name: 'log' }, 'history', ['log', '{}']],
  ['locks', { name: 'held', args: { source: 's' } }, 'engine_locks', ['held', '{"source":"s"}']],
  ['visual_edit', { qasm: 'q' }, 'engine_visual_edit', ['q', '{}']],
  ['verdict', { job }, 'engine_verdict', [JSON.stringify(job), '', 512]],
  ['verdict', { job, intent: { kind: 'prepares' } }, 'engine_verdict', [JSON.stringify(job), '{"kind":"prepares"}', 512]],
  ['discover_submit', { spec: {}, archive: {}, source: 's', parent: null, proposer: 'me' }, 'discover_submit', ['{}', '{}', 's', absent, 'me', absent]],
  ['discover_search', { spec: {}, archive: {}, from: '7', evaluations: -1 }, 'discover_search', ['{}', '{}', 7, 4294967295]],
  ['discover_novelty', { spec: {}, archive: {}, entry: 'e1' }, 'engine_discover_novelty', ['{}', '{}', 'e1']],
  ['course', {}, 'engine_course', ['en']],
  ['course_check', { lesson: 'l', qasm: 'q', locale: 'zh-CN' }, 'engine_course_check', ['l', 'q', 'zh-CN', 512]],
  ['course_hint', { lesson: 'l', qasm: 'q', level: 2.7 }, 'engine_course_hint', ['l', 'q', 2, 'en', 512]],
  ['answer', { name: 'parse', args: { text: 'a' } }, 'engine_answer_parse', ['a']],
  ['answer', { name: 'snapshot', args: { text: 'a' } }, 'AnswerStream.snapshot', ['a']],
  ['answer', { name: 'value', args: { text: 't', name: 'x', complete: 1 } }, 'answer_value', ['t', 'x', true]],
  ['answer', { name: 'verify', args: { text: 't' } }, 'engine_answer_verify', ['t', 512]],
  ['answer', { name: 'marker', args: { statement: 's', sealed: { a: 1 } } }, 'engine_answer_marker', ['s', '{"a":1}']],
  ['answer', { name: 'prompt' }, 'engine_answer_prompt', []],
  ['telemetry', { name: 'record' }, 'engine_telemetry_record', ['{}']],
  ['telemetry', { name: 'corpus' }, 'engine_telemetry_corpus', ['[]']],
];

test('each operation calls its package function with the texts and values it takes', async () => {
  const { send } = host();
  for (const [op, members, fn, args] of CALLS) {
    const reply = await send(op, members);
    assert.equal(reply.ok, true, `${op}: ${reply.error}`);
    assert.deepEqual([reply.value.fn, reply.value.args], [fn, args], op);
  }
});

test('one engine instance serves while the seed and the memory stay the same', async () => {
  const { send } = host();
  const first = await send('run', { request: {} });
  const again = await send('plan', { request: {} });
  assert.deepEqual(first.value.engine, { serial: 1, seed: SEED_HEX, memoryMb: 512 });
  assert.equal(again.value.engine.serial, 1);
  const bigger = await send('methods', {}, { memoryMb: 1024 });
  assert.deepEqual(bigger.value.engine, { serial: 2, seed: SEED_HEX, memoryMb: 1024 });
  const { standIn } = await import(`${PACKAGE}?load=${loads}`);
  assert.equal(standIn.freed, 1);
  assert.deepEqual((await send('signer')).value, { did: 'did:key:stand-in-3' }, 'the worker hands on the whole answer');
});

test('unknown operations and names fail with their messages', async () => {
  const { send } = host();
  assert.deepEqual(await send('foo'), { id: 1, ok: false, error: 'no operation foo' });
  assert.deepEqual(await send('answer', { name: 'foo' }), { id: 2, ok: false, error: 'no answer call foo' });
  assert.deepEqual(await send('telemetry', { name: 'toString' }), { id: 3, ok: false, error: 'no telemetry call toString' });
  assert.deepEqual(await send('save_job', { name: 'a' }), { id: 4, ok: false, error: 'no operation save_job' });
});

test("an {\"error\"} answer fails the call, except where the caller reads it; a thrown value's text fails it", async () => {
  const { send } = host();
  assert.deepEqual(await send('plan', { request: { qasm: '@error:too many qubits' } }), { id: 1, ok: false, error: 'too many qubits' });
  assert.deepEqual(await send('convert', { request: '@error:not qir' }), { id: 2, ok: false, error: 'not qir' });
  assert.deepEqual((await send('lint', { qasm: 'unreadable' })).value.ok, false);
  assert.deepEqual((await send('critique_with', { qasm: '@error:bad inputs' })).value, { error: 'bad inputs' });
  assert.deepEqual((await send('answer', { name: 'parse', args: { text: '@error:x' } })).value, { error: 'x' });
  assert.deepEqual(await send('layout', { qasm: '@throw:the engine broke' }), { id: 6, ok: false, error: 'the engine broke' });
  const { send: sendOdd } = host({ importPackage: async () => ({ engine_layout: () => { throw 42; }, engine_draw: () => 'not json' }) });
  assert.deepEqual(await sendOdd('layout', { qasm: 'q' }), { id: 1, ok: false, error: '42' });
  assert.equal((await sendOdd('draw', { qasm: 'q' })).ok, false);
});

test('the package loads once; a load that failed fails every later message with its error', async () => {
  let release;
  const gate = new Promise((resolve) => {
    release = resolve;
  });
  const waiting = host({ importPackage: async () => (await gate, freshPackage()) });
  const both = Promise.all([waiting.send('methods'), waiting.send('targets')]);
  release();
  assert.deepEqual((await both).map((r) => r.ok), [true, true]);
  assert.deepEqual(waiting.imports, ['pkg/engine.js']);

  const broken = host({ importPackage: async () => ({ default: async () => { throw new Error('wasm: out of memory'); } }) });
  for (const [i, op] of ['methods', 'lint', 'foo'].entries()) {
    assert.deepEqual(await broken.send(op, { qasm: 'q' }), { id: i + 1, ok: false, error: 'wasm: out of memory' }, op);
  }
  const missing = host({ importPackage: () => Promise.reject(new TypeError('Failed to fetch dynamically imported module')) });
  await missing.send('methods');
  await missing.send('run', { request: {} });
  assert.deepEqual(missing.replies.map((r) => r.error), Array(2).fill('Failed to fetch dynamically imported module'));
  assert.equal(missing.imports.length, 1);
});

test('messages are answered in their order, one after another', async () => {
  const { worker, replies } = host();
  const sent = [1, 2, 3].map((id) => worker.receive({ id, op: id === 2 ? 'run' : 'layout', pkg: 'p', seed: SEED, memoryMb: 512, request: {}, qasm: 'q' }));
  await Promise.all(sent);
  assert.deepEqual(replies.map((r) => r.id), [1, 2, 3]);
});

test('an answer that cannot be posted still answers its call, and later calls go on', async () => {
  const replies = [];
  const worker = workerHost({
    importPackage: freshPackage,
    post: (reply) => {
      if (reply.ok && reply.id === 1) throw new DOMException('the value could not be cloned', 'DataCloneError');
      replies.push(reply);
    },
  });
  await worker.receive({ id: 1, op: 'layout', pkg: 'p', seed: SEED, memoryMb: 512, qasm: 'q' });
  await worker.receive({ id: 2, op: 'layout', pkg: 'p', seed: SEED, memoryMb: 512, qasm: 'q' });
  assert.deepEqual(replies.map((r) => [r.id, r.ok, r.error]), [[1, false, 'the value could not be cloned'], [2, true, undefined]]);
});

test('a page that cannot be posted to at all holds up no later call', async () => {
  const replies = [];
  const worker = workerHost({
    importPackage: freshPackage,
    post: (reply) => {
      if (reply.id === 1) throw new Error('the page is gone');
      replies.push(reply);
    },
  });
  await worker.receive({ id: 1, op: 'layout', pkg: 'p', seed: SEED, memoryMb: 512, qasm: 'q' });
  await worker.receive({ id: 2, op: 'layout', pkg: 'p', seed: SEED, memoryMb: 512, qasm: 'q' });
  assert.deepEqual(replies.map((r) => [r.id, r.ok]), [[2, true]]);
});

// A package whose engine keeps a history as the real one does: a recording appends the next
// version to the history it is handed and answers the grown one; it records every history
// handed to it.
function historyPackage() {
  const handed = [];
  const grow = (history, parent) => {
    const n = history.versions.length;
    return { versions: [...history.versions, { id: `v${n}`, parents: [parent], digest: `d${n}` }] };
  };
  class ZuverurEngine {
    free() {}
    history(name, text) {
      const args = JSON.parse(text);
      handed.push([name, args.history ?? null]);
      if (name === 'start') return JSON.stringify({ history: { versions: [{ id: 'v0', digest: 'd0' }] }, version: 'v0' });
      if (name === 'commit') {
        const history = grow(args.history, args.parent);
        return JSON.stringify({ history, version: history.versions.at(-1).id });
      }
      if (name === 'log') return JSON.stringify({ versions: args.history.versions.map((v) => ({ id: v.id })), check: { ok: true } });
      return JSON.stringify({ version: args.version, versions: args.history.versions.length });
    }
  }
  const pkg = { ZuverurEngine, engine_converge: (name, text) => (handed.push([`converge ${name}`, JSON.parse(text).history]), JSON.stringify({ series: [] })) };
  return { pkg, handed };
}

// The worker holds the histories its engine answered, as the application does: the page names
// one by its digest and the package is handed it whole; a recording so named answers only the
// version it appended; a digest of none held (a fresh worker) is refused in the application's
// words, and nothing reaches the package.
test('the worker holds the histories its engine answered and takes them named by their digest', async () => {
  const { pkg, handed } = historyPackage();
  const { send } = host({ importPackage: async () => pkg });
  const started = (await send('history', { name: 'start', args: { source: 's' } })).value.history;
  const recorded = await send('history', { name: 'commit', args: { history: 'd0', parent: 'v0', source: 't' } });
  assert.deepEqual(recorded.value, { recorded: { id: 'v1', parents: ['v0'], digest: 'd1' }, version: 'v1' });
  const grown = { versions: [...started.versions, recorded.value.recorded] };
  assert.deepEqual((await send('history', { name: 'blame', args: { history: 'd1', version: 'v1' } })).value, { version: 'v1', versions: 2 });
  assert.deepEqual((await send('converge', { name: 'history', args: { history: 'd1' } })).value, { series: [] });
  // Sent whole, a recording answers the grown history as the engine gives it.
  const whole = await send('history', { name: 'commit', args: { history: grown, parent: 'v1', source: 'u' } });
  assert.equal(whole.value.history.versions.length, 3);
  assert.deepEqual(handed, [
    ['start', null],
    ['commit', started],
    ['blame', grown],
    ['converge history', grown],
    ['commit', grown],
  ]);

  handed.length = 0;
  for (const [op, name] of [['history', 'commit'], ['history', 'log'], ['converge', 'history']]) {
    const { ok, error } = await send(op, { name, args: { history: 'd9', parent: 'v0' } });
    assert.deepEqual({ ok, error }, { ok: false, error: `${name}: history: none held here has the digest d9; send the history itself` }, `${op} ${name}`);
  }
  assert.deepEqual(handed, []);
});
