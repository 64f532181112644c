import assert from 'node:assert/strict';
import { test } from 'node:test';
import { convergeByDigest, historyByDigest, historyDigest } from './history-by-digest.js';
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

// The application holds the histories it answered: the calls on the pane's history name it
// by its digest; when that call fails, whatever its words (the engine's, or another
// language's), the history is sent whole, and the answer or refusal of that call is the
// call's. A cancelled call is not made again. An engine that holds none is always sent the
// history itself.
test('to an engine that holds histories the calls on the history name it by its digest', async () => {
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
    [true, 'log', { history }, { versions: [] }, whole, ['d1'], { versions: [] }],
    [true, 'blame', { history, version: 'v1' }, notHeld('blame'), whole, ['d1', history], whole],
    [true, 'changes', { base: 'a', proposed: 'b' }, {}, whole, [undefined], whole],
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

// A version recorded on the held history sends the edit with the digest alone and is answered
// with the version appended: the caller gets the grown history as a whole answer gives it. An
// appended version that does not continue the pane's history (another id than the next), or a
// call on the digest that fails in any words but a cancel, has the edit sent with the whole
// history: none is lost.
test('a recording on a held history sends the edit alone and takes the version appended', async () => {
  const next = { id: 'v2', parents: ['v1'], digest: 'd2' };
  const grown = { history: { versions: [...history.versions, next] }, version: 'v2' };
  const edit = { parent: 'v1', source: 'qubit q;', by: { kind: 'person' }, at: 3 };
  // [call, the answer to a digest, the histories sent in turn, the outcome]
  const cases = [
    ['commit', { recorded: next, version: 'v2' }, ['d1'], grown],
    ['merge', { recorded: next, version: 'v2' }, ['d1'], grown],
    ['propose', { recorded: next, version: 'v2' }, ['d1'], grown],
    ['commit', { recorded: { ...next, id: 'v5' }, version: 'v5' }, ['d1', history], { sent: 'whole' }],
    ['commit', { recorded: next, version: 'v3' }, ['d1', history], { sent: 'whole' }],
    ['commit', { version: 'v2' }, ['d1', history], { sent: 'whole' }],
    ['commit', { error: 'commit: history: none held here has the digest d1; send the history itself' }, ['d1', history], { sent: 'whole' }],
    ['commit', { error: '这里没有保存该历史' }, ['d1', history], { sent: 'whole' }],
    ['commit', { error: CANCELLED }, ['d1'], new RegExp(`^Error: ${CANCELLED}$`)],
  ];
  for (const [name, byDigest, histories, outcome] of cases) {
    const engine = engineAt(byDigest);
    const sentArgs = [];
    const recording = { ...engine, history: (n, args) => (sentArgs.push(args), engine.history(n, args)) };
    const call = historyByDigest(recording, true)(name, { history, ...edit });
    if (outcome instanceof RegExp) await assert.rejects(call, outcome, name);
    else assert.deepEqual(await call, outcome, `${name} ${JSON.stringify(byDigest)}`);
    assert.deepEqual(engine.sent, histories, `${name} ${JSON.stringify(byDigest)}`);
    // What goes with the digest is the edit itself.
    assert.deepEqual(sentArgs[0], { history: 'd1', ...edit });
  }
});

test('the convergence of a held history names it by its digest', async () => {
  const notHeld = { error: 'history: history: none held here has the digest d1; send the history itself' };
  // [whether the engine holds histories, call, the answer to a digest, the histories sent in turn, the outcome]
  const cases = [
    [true, 'history', { converging: false }, ['d1'], { converging: false }],
    [true, 'history', notHeld, ['d1', history], { sent: 'whole' }],
    [true, 'cohort', { converging: false }, [history], { sent: 'whole' }],
    [false, 'history', { converging: false }, [history], { sent: 'whole' }],
  ];
  for (const [held, name, byDigest, histories, outcome] of cases) {
    const engine = engineAt(byDigest);
    const converge = convergeByDigest({ converge: engine.history }, held);
    assert.deepEqual(await converge(name, { history, inputs: {} }), outcome, `${held} ${name}`);
    assert.deepEqual(engine.sent, histories, `${held} ${name}`);
  }
});
