import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { askOperation, begin, checkFailed, end, landscapeRequest, landscapeState } from './landscape-state.js';
import { receiptLine } from './landscape-pane.js';

test('one operation at a time: a second start is refused until the first ends', () => {
  const state = landscapeState();
  assert.equal(begin(state), true);
  assert.equal(begin(state), false);
  end(state);
  assert.equal(begin(state), true);
});

test('a check that failed as a call reads as a receipt that does not verify, saying why', () => {
  assert.equal(receiptLine(checkFailed(new Error('the engine went away'))), 'Its receipt DOES NOT VERIFY here: the check failed (the engine went away).');
});

test('the request: seed and temperature only when not blank, as trimmed texts; seeds 4 for all but a run', () => {
  const fields = { program: 'vars 1\n', seed: '', temperature: '  ' };
  assert.deepEqual(landscapeRequest('run', fields), { program: 'vars 1\n' });
  assert.deepEqual(landscapeRequest('run', { ...fields, seed: ' 12 ', temperature: ' 0.5 ' }), {
    program: 'vars 1\n',
    seed: '12',
    temperature: '0.5',
  });
  for (const op of ['replay', 'sweep', 'compare']) {
    assert.deepEqual(landscapeRequest(op, fields), { program: 'vars 1\n', seeds: 4 }, op);
  }
  // A seed of many digits stays the text typed: a number would lose its last digits.
  assert.equal(landscapeRequest('run', { ...fields, seed: '18446744073709551615' }).seed, '18446744073709551615');
});

// An engine that answers the landscape and verify calls from the given answers (a function
// throws instead), and records the calls in their order.
function stubEngine(landscape, verify) {
  const calls = [];
  const answer = (given, args) => (typeof given === 'function' ? given(...args) : given);
  return {
    calls,
    landscape: async (...args) => (calls.push(['landscape', ...args]), answer(landscape, args)),
    verify: async (...args) => (calls.push(['verify', ...args]), answer(verify, args)),
  };
}

test('a run asks the operation with its request, shows the result, then checks the whole answer’s receipt', async () => {
  const answer = engineAnswer('landscape_example_run');
  const engine = stubEngine(answer, engineAnswer('verify_landscape_example_run'));
  const shown = [];
  const asked = await askOperation(engine, 'replay', { program: 'vars 1\n', seed: ' 7 ', temperature: '' }, (result) => shown.push([result.member.id, engine.calls.length]));
  assert.deepEqual(engine.calls, [['landscape', 'replay', { program: 'vars 1\n', seed: '7', seeds: 4 }], ['verify', answer]]);
  // The result is shown before the receipt is checked.
  assert.deepEqual(shown, [[answer.result.member.id, 1]]);
  assert.equal(asked.ok, true);
  assert.equal(asked.value.check.valid, true);
  assert.equal(asked.value.result.member.id, answer.result.member.id);
});

test('a refusal or a failed call is the failure and nothing is checked; a check that fails as a call does not verify', async () => {
  const fields = { program: 'vars 1\n' };
  for (const [landscape, error] of [
    [{ error: 'line 1: no such word' }, 'line 1: no such word'],
    [() => { throw new Error('the engine went away'); }, 'the engine went away'],
  ]) {
    const engine = stubEngine(landscape, null);
    assert.deepEqual(await askOperation(engine, 'run', fields), { ok: false, error }, error);
    assert.deepEqual(engine.calls.map(([name]) => name), ['landscape'], error);
  }
  const engine = stubEngine(engineAnswer('landscape_example_run'), () => { throw new Error('no verifier'); });
  const asked = await askOperation(engine, 'run', fields);
  assert.deepEqual(asked.value.check, checkFailed(new Error('no verifier')));
});
