import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fixFor, signerLine, startingProgram } from './frame.js';
import { paneClient, qecClient } from './folded-panes.js';

const text = (key, values = {}) => `${key}${JSON.stringify(values)}`;

test('the link wins over the draft, the draft over the first example', () => {
  assert.deepEqual(startingProgram('#qasm=qubit%20q%3B', 'draft', text), { source: 'qubit q;', shows: 'frame.from_link{}', from: 'link' });
  assert.deepEqual(startingProgram('#qasm=', 'draft', text), { source: 'draft', shows: '', from: 'draft' });
  const example = startingProgram('', null, text);
  assert.equal(example.from, 'example');
  assert.match(example.source, /cx q\[0\], q\[1\];/);
  assert.equal(example.shows, 'examples.bell_shows{}');
});

test('the signer line shows the first 32 characters and whose key it is', () => {
  const did = 'did:key:z6Mk0123456789abcdefghijklmnopqrstuvwxyz';
  assert.equal(signerLine(did, true), 'Signs as did:key:z6Mk0123456789abcdefghij… (this computer’s key)');
  assert.equal(signerLine(did, false), 'Signs as did:key:z6Mk0123456789abcdefghij… (a key made for this browser)');
});

test('the fix of a smell is the candidate whose one change is that smell', () => {
  const same = { verdict: 'equivalent', how: 'tableau', why: '' };
  const variants = {
    candidates: [
      { qasm: 'both', changes: ['a', 'b'], equivalence: same },
      { qasm: 'b only', changes: ['b'], equivalence: same },
      { qasm: 'a only', changes: ['a'], equivalence: same },
    ],
  };
  assert.equal(fixFor(variants, 'a').qasm, 'a only');
  assert.equal(fixFor(variants, 'c'), null);
  assert.equal(fixFor({}, 'a'), null);
});

test('a candidate the engine did not find equivalent is no fix', () => {
  const wide = { verdict: 'unchecked', how: 'none', why: '30 qubits and not both Clifford: wider than this check runs (22 qubits)' };
  for (const equivalence of [wide, { verdict: 'different', how: 'random', why: '' }, undefined]) {
    assert.equal(fixFor({ candidates: [{ qasm: 'a only', changes: ['a'], equivalence }] }, 'a'), null, JSON.stringify(equivalence));
  }
});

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
