import assert from 'node:assert/strict';
import { test } from 'node:test';
import { gatherCandidates, rulesBreach, tasteOrder } from './candidates.js';
import { modelCandidates } from './gallery-state.js';

const DRAFT = 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nh q[0];\ncx q[0], q[1];\n';
const SHORT = 'OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\n';
const OTHER = 'OPENQASM 3.0;\nqubit[2] q;\nx q[0];\ncx q[0], q[1];\n';
const BROKEN = 'OPENQASM 3.0;\nqubit[2] q;\nhx q[0];\n';
const GENERATOR = 'OPENQASM 3.0;\ninput uint[4] n;\nqubit[n] q;\nh q[0];\nh q[0];\n';

// An engine that reads every program but BROKEN, calls OTHER different from the draft and
// records what it is asked.
function fakeEngine() {
  const asked = [];
  const engine = {
    async lint(qasm) {
      asked.push(['lint', qasm]);
      return qasm === BROKEN ? { ok: false, error: 'line 3: no gate hx' } : { ok: true };
    },
    async critique(qasm) {
      asked.push(['critique', qasm]);
      return { ok: true, qubits: 2, gates: qasm.split(';').length, two_qubit: 1, depth: 2, t_count: 0 };
    },
    async equivalent(a, b) {
      asked.push(['equivalent', b]);
      return b === OTHER ? { verdict: 'different', how: 'exact', why: 'they differ on |00⟩' } : { verdict: 'equivalent', how: 'exact', why: '' };
    },
    async novelty(args) {
      asked.push(['novelty', args.qasm]);
      throw new Error('no novelty here');
    },
    async rewrite(name, args) {
      asked.push(['rewrite', name, args.b]);
      return { ok: true, found: true, reordered: false, a_steps: [{ rule: 'cancel', why: 'h q[0] and h q[0] cancel' }], b_steps: [] };
    },
  };
  return { engine, asked };
}

const passes = async () => ({ ok: true, changes: [], allowed: [] });

test('Improve: a variant equal to the draft and a repeated rewrite are dropped without a line; one that does not parse or is different is not offered', async () => {
  const { engine, asked } = fakeEngine();
  const candidates = [
    { label: 'the draft again', qasm: `${DRAFT}\n`, source: 'engine', changes: [], equivalence: { verdict: 'equivalent', how: 'exact' } },
    { label: 'cancel the pair', qasm: SHORT, source: 'engine', changes: ['h q[0] twice cancels'], equivalence: { verdict: 'equivalent', how: 'rewrites' } },
    ...modelCandidates([{ idea: 'shorter', qasm: SHORT }, { idea: '', qasm: BROKEN }, { idea: 'flip first', qasm: OTHER }], 'a rewrite'),
  ];
  const { kept, refused } = await gatherCandidates({ engine, check: passes, draft: DRAFT, base: { ok: true }, candidates, improve: true });
  assert.deepEqual(kept.map((c) => c.label), ['cancel the pair']);
  assert.deepEqual(refused, ['a rewrite: does not parse: line 3: no gate hx', 'flip first: not the same circuit (they differ on |00⟩)']);
  assert.equal(asked.filter(([what]) => what === 'equivalent').length, 1, 'an engine variant brings its own equivalence');
  const [card] = kept;
  assert.deepEqual(card.distance, { changed: 2, of: 5 });
  assert.deepEqual(card.novelty, { ok: false, error: 'no novelty here' }, 'a failed novelty call gives its failure, which shows no badge');
  assert.deepEqual(card.chain.a_steps, [{ rule: 'cancel', why: 'h q[0] and h q[0] cancel' }]);
});

test('Explore keeps a different candidate and one equal to the draft, drops a repeat; a rules breach is not offered, with the first breach’s why', async () => {
  const { engine } = fakeEngine();
  const check = async (base, proposed) =>
    proposed === SHORT
      ? { ok: false, changes: [{ breaches: [] }, { breaches: [{ why: 'cx is not among the gates you allow' }, { why: 'second' }] }], allowed: [] }
      : { ok: true, changes: [{ breaches: [] }], allowed: [0] };
  const candidates = modelCandidates(
    [{ idea: 'as it is', qasm: DRAFT }, { idea: 'other', qasm: OTHER }, { idea: 'other again', qasm: OTHER }, { idea: 'short', qasm: SHORT }],
    'an idea',
  );
  const { kept, refused } = await gatherCandidates({ engine, check, draft: DRAFT, base: { ok: true }, candidates, improve: false });
  assert.deepEqual(kept.map((c) => [c.label, c.equivalence.verdict]), [['as it is', 'equivalent'], ['other', 'different']]);
  assert.deepEqual(refused, ['short: it breaks your rules: cx is not among the gates you allow']);
});

test('the rules check passes a failed call, an answer without changes and one that allows a change', async () => {
  const candidate = { qasm: SHORT };
  const blocked = { changes: [{ breaches: [{ why: 'held lines' }] }], allowed: [] };
  const cases = [
    [async () => Promise.reject(new Error('no engine')), null],
    [() => null, null],
    [async () => ({ changes: [], allowed: [] }), null],
    [async () => ({ changes: [{ breaches: [{ why: 'x' }] }, { breaches: [] }], allowed: [1] }), null],
    [async () => blocked, 'held lines'],
  ];
  for (const [check, why] of cases) assert.equal(await rulesBreach(check, DRAFT, candidate), why);
});

test('a generator draft: no rewrite chain is asked and no taste ordering is done', async () => {
  const { engine, asked } = fakeEngine();
  const candidates = [{ label: 'v', qasm: 'OPENQASM 3.0;\ninput uint[4] n;\nqubit[n] q;\n', source: 'engine', equivalence: { verdict: 'equivalent' } }];
  const { kept } = await gatherCandidates({ engine, check: passes, draft: GENERATOR, base: { ok: true }, candidates, improve: true });
  assert.equal(kept[0].chain, null);
  assert.equal(asked.some(([what]) => what === 'rewrite'), false);

  let ranked = 0;
  const taste = { profile: () => ({ choices: [{}] }), name: () => 'mine', rank: async () => (ranked += 1, { ranked: [], choices: 1 }) };
  const two = [{ qasm: 'a' }, { qasm: 'b' }];
  assert.deepEqual(await tasteOrder(taste, two, { on: true, draft: GENERATOR }), { candidates: two, sentence: '' });
  assert.equal(ranked, 0);
});

test('ordering by taste: only with a store, the feature on, two candidates and a choice; a failed ranking keeps the order', async () => {
  const asked = [];
  const taste = (choices, rank) => ({ profile: () => ({ choices }), name: () => 'bold', rank: async (...args) => (asked.push(args), rank()) });
  const three = [{ qasm: 'a' }, { qasm: 'b' }, { qasm: 'c' }];
  const ranking = () => ({ ranked: [{ name: '2' }, { name: '0' }, { name: '1' }], choices: 1 });
  const ordered = await tasteOrder(taste([{}], ranking), three, { on: true, draft: DRAFT });
  assert.deepEqual(ordered, { candidates: [three[2], three[0], three[1]], sentence: 'Ordered by your taste (bold, 1 choice).' });
  assert.deepEqual(asked[0], [[{ name: '0', qasm: 'a' }, { name: '1', qasm: 'b' }, { name: '2', qasm: 'c' }], {}, 0]);
  const many = await tasteOrder(taste([{}, {}], () => ({ ...ranking(), choices: 2 })), three, { on: true, draft: DRAFT });
  assert.equal(many.sentence, 'Ordered by your taste (bold, 2 choices).');

  const unchanged = { candidates: three, sentence: '' };
  const failing = () => {
    throw new Error('taste: no');
  };
  for (const [name, store, on, candidates] of [
    ['no store', null, true, three],
    ['the feature off', taste([{}], ranking), false, three],
    ['no choice yet', taste([], ranking), true, three],
    ['a failed ranking', taste([{}], failing), true, three],
  ]) {
    assert.deepEqual(await tasteOrder(store, candidates, { on, draft: DRAFT }), { ...unchanged, candidates }, name);
  }
  const one = [{ qasm: 'a' }];
  assert.deepEqual(await tasteOrder(taste([{}], ranking), one, { on: true, draft: DRAFT }), { candidates: one, sentence: '' }, 'one candidate');
});

test('a failed explanation leaves an equivalent candidate without a chain; a failed comparison refuses it with the reason', async () => {
  const { engine } = fakeEngine();
  engine.rewrite = async () => {
    throw new Error('no rewrite here');
  };
  const shortOne = { label: 'short', qasm: SHORT, source: 'model' };
  const { kept } = await gatherCandidates({ engine, check: passes, draft: DRAFT, base: { ok: true }, candidates: [shortOne], improve: true });
  assert.equal(kept[0].chain, null);
  engine.equivalent = async () => {
    throw new Error('the engine stopped');
  };
  const { refused } = await gatherCandidates({ engine, check: passes, draft: DRAFT, base: { ok: true }, candidates: [shortOne], improve: true });
  assert.deepEqual(refused, ['short: the engine stopped']);
});
