import assert from 'node:assert/strict';
import { test } from 'node:test';
import { historyByDigest, historyDigest } from './history-by-digest.js';
import { CANCELLED } from './operations.js';

const history = { versions: [{ id: 'v0', digest: 'd0' }, { id: 'v1', digest: 'd1' }] };

// An engine that answers a history named by its digest with `byDigest` (a failure when it has
// "error"), and one sent whole with `whole` (the same); it records the history of every call.
function engineAt(byDigest, whole = { sent: 'whole' }) {
  const sent = [];
  const answer = async (given) => {
    if (given.error) throw new Error(given.error);
    return given;
  };
  const engine = {
    sent,
    history: async (name, args) => {
      sent.push(args.history);
      return answer(typeof args.history === 'string' ? byDigest : whole);
    },
  };
  return engine;
}

test("a history's digest is its newest version's, when it carries one", () => {
  assert.equal(historyDigest(history), 'd1');
  for (const none of [null, {}, { versions: [] }, { versions: [{ id: 'v0' }] }, { versions: 'd1' }]) assert.equal(historyDigest(none), null);
});

// The application holds the histories it answered: an attestation and a job's check name
// theirs by its digest; when that call fails, whatever its words (the engine's, or another
// language's), the history is sent whole, and the answer or refusal of that call is the
// call's. A cancelled call is not made again. An engine that holds none is always sent the
// history itself.
test('to an engine that holds histories an attestation and a check of a job name their history by its digest', async () => {
  const notHeld = (name) => ({ error: `${name}: history: none held here has the digest d1; send the history itself` });
  const reworded = { error: '这里没有保存该历史' };
  const whole = { sent: 'whole' };
  const noVersion = { error: 'attest: no such version v9' };
  // [whether the engine holds histories, call name, its args, the answer to a digest, the answer to the history sent whole, the histories sent in turn, the outcome]
  const cases = [
    [true, 'attest', { history, version: 'v1' }, { head: 'd1' }, whole, ['d1'], { head: 'd1' }],
    [true, 'check_job', { history, job: {} }, { ok: true }, whole, ['d1'], { ok: true }],
    [true, 'attest', { history, version: 'v1' }, notHeld('attest'), whole, ['d1', history], whole],
    [true, 'check_job', { history, job: {} }, notHeld('check_job'), whole, ['d1', history], whole],
    [true, 'attest', { history, version: 'v1' }, reworded, whole, ['d1', history], whole],
    [true, 'attest', { history, version: 'v9' }, noVersion, noVersion, ['d1', history], /no such version v9/],
    [true, 'attest', { history, version: 'v1' }, { error: CANCELLED }, whole, ['d1'], new RegExp(`^Error: ${CANCELLED}$`)],
    [true, 'attest', { history: { versions: [] }, version: 'v0' }, { head: 'x' }, whole, [{ versions: [] }], whole],
    [true, 'log', { history }, {}, whole, [history], whole],
    [false, 'attest', { history, version: 'v1' }, { head: 'd1' }, whole, [history], whole],
  ];
  for (const [held, name, args, byDigest, sentWhole, histories, outcome] of cases) {
    const engine = engineAt(byDigest, sentWhole);
    const call = historyByDigest(engine, held)(name, args);
    if (outcome instanceof RegExp) await assert.rejects(call, outcome, name);
    else assert.deepEqual(await call, outcome, `${held} ${name}`);
    assert.deepEqual(engine.sent, histories, `${held} ${name}`);
  }
});
