import assert from 'node:assert/strict';
import { test } from 'node:test';
import { paneClient, qecClient } from './folded-panes.js';

test('error correction goes to the service while runs do; its seals are checked on this host', async () => {
  const host = { qec: async (op, args) => ['host', op, args], verify: async (job) => ['host verify', job] };
  const service = { qec: async (op, args) => ['service', op, args] };
  let where = 'local';
  const client = qecClient(host, service, () => where);
  assert.deepEqual(await client.qec('code', { code: 'steane' }), ['host', 'code', { code: 'steane' }]);
  where = 'service';
  assert.deepEqual(await client.qec('decode', { error: [] }), ['service', 'decode', { error: [] }]);
  assert.deepEqual(await client.verify('sealed'), ['host verify', 'sealed']);
  // Without a service the host answers wherever runs are meant to go.
  assert.deepEqual(await qecClient(host, null, () => 'service').qec('code', {}), ['host', 'code', {}]);
});

test('the pulse pane\'s schedule and run both go where runs go, with every argument; only the named operations are offered', async () => {
  const answer = (who) => async (...args) => [who, ...args];
  const host = { pulse: answer('host'), run: answer('host run'), landscape: answer('host'), verify: answer('host verify') };
  const service = { pulse: answer('service'), run: answer('service run') };
  let where = 'local';
  const client = paneClient(host, service, () => where, ['pulse', 'run']);
  assert.deepEqual(Object.keys(client).sort(), ['pulse', 'run', 'verify']);
  assert.deepEqual(await client.run({ qasm: 'q', method: 'pulse', shots: 5 }), ['host run', { qasm: 'q', method: 'pulse', shots: 5 }]);
  where = 'service';
  assert.deepEqual(await client.pulse('schedule', { qasm: 'q' }), ['service', 'schedule', { qasm: 'q' }]);
  assert.deepEqual(await client.run({ qasm: 'q' }), ['service run', { qasm: 'q' }]);
  assert.deepEqual(await client.verify('sealed'), ['host verify', 'sealed']);
});
