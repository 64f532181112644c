import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { startJobService } from '../../test/harness/job-service.js';
import { idempotencyKey, serviceClient } from './service.js';

const services = [];
after(() => Promise.all(services.map((s) => s.close())));

async function service(options) {
  const started = await startJobService(options);
  services.push(started);
  return started;
}

// A client whose pauses are recorded and pass at once.
function client(base, options = {}) {
  const pauses = [];
  const engine = serviceClient(base, {
    wait: async (ms) => {
      pauses.push(ms);
      await options.onPause?.(ms);
    },
    ...options,
  });
  return { engine, pauses };
}

const request = { qasm: 'OPENQASM 3.0; qubit q;', shots: 10 };
const submissions = (s) => s.requests.filter((r) => r.method === 'POST' && r.path === '/v1/jobs');

// A fetch around `inner` that keeps its first DELETE: a cancel sends its deletion before the
// run ends and waits for no answer, so a test checks it was sent and then waits for it to
// settle (`deleted`), rather than for a while.
function watchingDeletes(inner) {
  let settle;
  const watch = { sent: false };
  watch.deleted = new Promise((resolve) => {
    settle = resolve;
  });
  watch.fetch = async (url, init = {}) => {
    const answer = inner(url, init);
    if (init.method === 'DELETE' && !watch.sent) {
      watch.sent = true;
      settle(answer.then(() => {}, () => {}));
    }
    return answer;
  };
  return watch;
}

test('a submission carries an idempotency key only when the description lists "POST /v1/jobs"', async () => {
  const cases = [
    [{ idempotency: { on: ['POST /v1/jobs'] } }, true],
    [{ idempotency: { on: ['GET /v1/jobs'] } }, false],
    [{ idempotency: { on: 'POST /v1/jobs' } }, false],
    [{}, false],
    [{ status: 500, body: { idempotency: { on: ['POST /v1/jobs'] } } }, false],
  ];
  for (const [description, keyed] of cases) {
    const s = await service({ description });
    const { engine } = client(s.url);
    await engine.run(request);
    await engine.run(request);
    const sent = submissions(s);
    assert.equal(sent.length, 2);
    assert.deepEqual(JSON.parse(sent[0].body), request);
    assert.equal(sent[0].headers['content-type'], 'application/json');
    assert.equal('idempotency-key' in sent[0].headers, keyed, JSON.stringify(description));
    if (keyed) assert.notEqual(sent[0].headers['idempotency-key'], sent[1].headers['idempotency-key']);
    assert.equal(s.requests.filter((r) => r.path === '/v1').length, 1, 'the description is asked once');
  }
});

test('a key is a random UUID, or 32 hexadecimal digits where there is none', () => {
  assert.match(idempotencyKey(globalThis.crypto), /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(idempotencyKey({ getRandomValues: (b) => b.fill(0xa5) }), 'a5'.repeat(16));
});

test('polls of a queued job are spaced 300 ms, growing by half, up to 2000 ms', async () => {
  const states = [...Array(8).fill('queued'), 'running', 'done'];
  const s = await service({ states, done: { result: { counts: { 0: 10 } } } });
  const seen = [];
  const { engine, pauses } = client(`${s.url}//`);
  const job = await engine.run(request, (answer) => seen.push(answer.status));
  assert.deepEqual(pauses, [300, 450, 675, 1012.5, 1518.75, 2000, 2000, 2000, 2000]);
  assert.deepEqual(seen, states);
  assert.deepEqual(job, { id: 'job-1', status: 'done', result: { counts: { 0: 10 } }, request });
  assert.ok(s.requests.every((r) => !r.path.startsWith('//')));
});

test('a job that ends badly fails with its error, or says how it ended', async () => {
  const cases = [
    [{ status: 'failed' }, 'the job failed'],
    [{ status: 'failed', error: 'the simulator ran out of memory' }, 'the simulator ran out of memory'],
    [{ status: 'expired', error: '' }, 'the job expired'],
  ];
  for (const [state, message] of cases) {
    const s = await service({ states: ['queued', state] });
    await assert.rejects(client(s.url).engine.run(request), { message });
  }
});

test('a job whose status cannot be read five times in a row fails; fewer failures pass', async () => {
  const passes = await service({ states: ['done'], failPolls: 4 });
  const { engine, pauses } = client(passes.url);
  assert.equal((await engine.run(request)).status, 'done');
  assert.deepEqual(pauses, [300, 300, 300, 300]);
  const fails = await service({ states: ['done'], failPolls: 5 });
  await assert.rejects(client(fails.url).engine.run(request), { name: 'TypeError' });
});

test('an unreachable service: three submissions with a key, one without', async () => {
  const keyed = await service({ description: { idempotency: { on: ['POST /v1/jobs'] } }, failSubmissions: 5 });
  const { engine, pauses } = client(keyed.url);
  await assert.rejects(engine.run(request), { name: 'TypeError' });
  const sent = submissions(keyed);
  assert.equal(sent.length, 3);
  assert.equal(new Set(sent.map((r) => r.headers['idempotency-key'])).size, 1);
  assert.deepEqual(pauses, [1000, 2000]);

  const recovers = await service({ description: { idempotency: { on: ['POST /v1/jobs'] } }, failSubmissions: 2 });
  assert.equal((await client(recovers.url).engine.run(request)).status, 'done');

  const plain = await service({ failSubmissions: 1 });
  await assert.rejects(client(plain.url).engine.run(request), { name: 'TypeError' });
  assert.equal(submissions(plain).length, 1);
});

test('an answer that is not a success fails with its error or its status', async () => {
  const s = await service({ description: { status: 500, body: { error: 'the service is down' } } });
  await assert.rejects(client(s.url).engine.describe(), { message: 'the service is down' });
  const silent = serviceClient('http://service', { fetch: async () => new Response('<html>', { status: 503 }) });
  await assert.rejects(silent.methods(), { message: 'the service answered 503' });
});

test('the other operations: their addresses and bodies', async () => {
  const s = await service();
  const { engine } = client(s.url);
  assert.equal(engine.where, 'the service');
  assert.deepEqual(await engine.methods(), { methods: [{ method: 'stabilizer', available: true, max_qubits: 64 }] });
  assert.deepEqual(await engine.pulse('schedule'), { operation: 'pulse', name: 'schedule', body: {} });
  assert.deepEqual(await engine.landscape('a b', { seed: 2 }), { operation: 'landscape', name: 'a%20b', body: { seed: 2 } });
  assert.deepEqual(await engine.qec('../x', null), { operation: 'qec', name: '..%2Fx', body: {} });
  assert.equal(s.requests.at(-1).headers['content-type'], 'application/json');
});

test('cancel ends the polling with "cancelled" and deletes the current job', async () => {
  const s = await service({ states: ['queued'], id: 'job/7 a' });
  const watch = watchingDeletes((url, init) => fetch(url, init));
  let engine;
  ({ engine } = client(s.url, { onPause: () => engine.cancel(), fetch: watch.fetch }));
  await assert.rejects(engine.run(request), { message: 'cancelled' });
  assert.ok(watch.sent, 'the cancel sent its deletion');
  await watch.deleted;
  assert.deepEqual(s.requests.filter((r) => r.method === 'DELETE').map((r) => r.path), ['/v1/jobs/job%2F7%20a']);
});

test('a run cancelled while its submission is on the way deletes the job it made', async () => {
  const s = await service({ states: ['queued'] });
  const watch = watchingDeletes(async (url, init) => {
    if (init.method === 'POST') await engine.cancel();
    return fetch(url, init);
  });
  const engine = serviceClient(s.url, { fetch: watch.fetch, wait: async () => {} });
  await assert.rejects(engine.run(request), { message: 'cancelled' });
  assert.ok(watch.sent, 'the cancel sent its deletion');
  await watch.deleted;
  assert.deepEqual(s.requests.map((r) => `${r.method} ${r.path}`), ['GET /v1', 'POST /v1/jobs', 'DELETE /v1/jobs/job-1']);
});

test('a cancelled run whose job the service cannot be reached to delete still ends as cancelled', async () => {
  const s = await service({ states: ['queued'] });
  const deletes = [];
  const watch = watchingDeletes(async (url, init) => {
    if (init.method === 'POST') await engine.cancel();
    if (init.method === 'DELETE') {
      deletes.push(url);
      throw new TypeError('Failed to fetch');
    }
    return fetch(url, init);
  });
  const engine = serviceClient(s.url, { fetch: watch.fetch, wait: async () => {} });
  await assert.rejects(engine.run(request), { message: 'cancelled' });
  assert.ok(watch.sent, 'the cancel sent its deletion');
  await watch.deleted;
  assert.equal(deletes.length, 1);
});
