import assert from 'node:assert/strict';
import { test } from 'node:test';
import { historyByDigest, historyDigest } from './history-by-digest.js';

const history = { versions: [{ id: 'v0', digest: 'd0' }, { id: 'v1', digest: 'd1' }] };

// An engine that answers a history named by its digest with `byDigest` (a failure when it has
// "error"), and one sent whole with {sent: 'whole'}; it records the history of every call.
function engineAt(byDigest) {
  const sent = [];
  const engine = {
    sent,
    history: async (name, args) => {
      sent.push(args.history);
      if (typeof args.history !== 'string') return { sent: 'whole' };
      if (byDigest.error) throw new Error(byDigest.error);
      return byDigest;
    },
  };
  return engine;
}

test("a history's digest is its newest version's, when it carries one", () => {
  assert.equal(historyDigest(history), 'd1');
  for (const none of [null, {}, { versions: [] }, { versions: [{ id: 'v0' }] }, { versions: 'd1' }]) assert.equal(historyDigest(none), null);
});

// The application holds the histories it answered: an attestation and a job's check name
// theirs by its digest; a history it does not hold is sent whole after all, and any other
// refusal stays the call's. An engine that holds none is always sent the history itself.
test('to an engine that holds histories an attestation and a check of a job name their history by its digest', async () => {
  const notHeld = (name) => ({ error: `${name}: history: none held here has the digest d1; send the history itself` });
  const whole = { sent: 'whole' };
  // [whether the engine holds histories, call name, its args, the answer to a digest, the histories sent in turn, the outcome]
  const cases = [
    [true, 'attest', { history, version: 'v1' }, { head: 'd1' }, ['d1'], { head: 'd1' }],
    [true, 'check_job', { history, job: {} }, { ok: true }, ['d1'], { ok: true }],
    [true, 'attest', { history, version: 'v1' }, notHeld('attest'), ['d1', history], whole],
    [true, 'check_job', { history, job: {} }, notHeld('check_job'), ['d1', history], whole],
    [true, 'attest', { history, version: 'v9' }, { error: 'attest: no such version v9' }, ['d1'], /no such version v9/],
    [true, 'attest', { history: { versions: [] }, version: 'v0' }, { head: 'x' }, [{ versions: [] }], whole],
    [true, 'log', { history }, {}, [history], whole],
    [false, 'attest', { history, version: 'v1' }, { head: 'd1' }, [history], whole],
  ];
  for (const [held, name, args, byDigest, histories, outcome] of cases) {
    const engine = engineAt(byDigest);
    const call = historyByDigest(engine, held)(name, args);
    if (outcome instanceof RegExp) await assert.rejects(call, outcome, name);
    else assert.deepEqual(await call, outcome, `${held} ${name}`);
    assert.deepEqual(engine.sent, histories, `${held} ${name}`);
  }
});
