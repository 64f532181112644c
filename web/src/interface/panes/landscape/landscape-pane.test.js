import assert from 'node:assert/strict';
import { test } from 'node:test';
import { EXAMPLE, kernelsText, memberLine, receiptLine, resultLines } from './landscape-pane.js';
import { readVerify } from '../../../engine/answers/views/verify.js';
import { makeLookup } from '../../texts/lookup.js';
import { TABLES } from '../../texts/tables.js';

test('the example is the nine lines of the three people, the last empty', () => {
  const lines = EXAMPLE.split('\n');
  assert.equal(lines.length, 9);
  assert.equal(lines[0], '#! title Three people, one quarrel');
  assert.equal(lines.at(-2), 'solve restarts=4 steps=20');
  assert.equal(lines.at(-1), '');
});

test('a member with one kernel and one with a kernel list give the same kind of member line', () => {
  const single = { member: { id: 'ref', kernel: 'kernels/x86/settle', parity: 'exact' }, label: 'The reference.' };
  const listed = { member: { id: 'ref', kernels: [{ kernel: 'a/b/settle', parity: 'exact' }, { kernel: 'tally', parity: 'bounded' }] }, label: 'The reference.' };
  assert.equal(memberLine(single), 'Ran on ref (settle exact). The reference.');
  assert.equal(memberLine(listed), 'Ran on ref (settle exact, tally bounded). The reference.');
  assert.equal(kernelsText({ parity: 'exact' }), ' exact');
});

test('a run: the verdict in capitals, the state with or without the whole truth, the joules trimmed', () => {
  const result = {
    verdict: 'certified',
    summary: 'The lowest state.',
    state: '021',
    energy: -2,
    truth: { arrangements: 27, lowest: -2 },
    replay: 'ab12',
    joules: { line: '1.2 µJ priced.', left_out: { line: 'The host is left out.' } },
  };
  assert.deepEqual(resultLines('run', result), {
    verdict: 'CERTIFIED: The lowest state.',
    state: 'State 021, energy -2; all 27 arrangements checked, the lowest -2. Replay digest ab12.',
    joules: '1.2 µJ priced. The host is left out.',
    table: '',
  });
  const { truth, ...wide } = result;
  const shown = resultLines('run', { ...wide, joules: { line: '1.2 µJ priced.' } });
  assert.equal(shown.state, 'State 021, energy -2; too many arrangements to check them all. Replay digest ab12.');
  assert.equal(shown.joules, '1.2 µJ priced.');
});

test('replay, sweep and compare: their verdict lines and table lines', () => {
  assert.deepEqual(resultLines('replay', { seeds: 4, lines: '1 aa\n2 bb' }), {
    verdict: '4 seeds, one line each: the seed, a digest of its answer, the state, its energy, the verdict, the accumulates, the replay digest.',
    state: '',
    joules: '',
    table: '1 aa\n2 bb',
  });
  const sweep = resultLines('sweep', {
    rows: [
      { temperature: '0.5', is_default: false, mode: 'anneal', best_energy: -2, mean_energy: -1.5, priced_per_run: '3 nJ a run' },
      { temperature: '2', is_default: true, mode: 'anneal', best_energy: -1, mean_energy: -0.5, priced_per_run: '3 nJ a run' },
    ],
  });
  assert.equal(sweep.verdict, '2 temperatures, the same budget at each.');
  assert.equal(sweep.table, 'T 0.5  anneal  best -2  mean -1.5  3 nJ a run\nT 2*  anneal  best -1  mean -0.5  3 nJ a run');
  const rows = [{ solver: 'greedy', reached_target: 3, runs: 4, best_energy: -2, operations_per_run: 120 }];
  assert.deepEqual(resultLines('compare', { target: -2, target_is_exact: true, rows }), {
    verdict: 'Target -2, from every arrangement.',
    state: '',
    joules: '',
    table: 'greedy  3/4 at target  best -2  120 operations a run',
  });
  assert.equal(resultLines('compare', { target: -2, target_is_exact: false, rows }).verdict, 'Target -2, the lowest any solver found.');
});

test('the receipt line: sealed and recomputed, no signer named, or not verifying with its reasons', () => {
  const holds = receiptLine(readVerify({ valid: true, signer: 'did:key:z6Mk', landscape: { recomputed: { energy: true, plan: true }, problems: [] } }).value);
  assert.match(holds, /^Sealed by did:key:z6Mk; the seal verifies here, the answer holds every rule of its form \(.+\), and its energy and plan are its program’s\.$/);
  const plain = /^Sealed by this engine; the seal verifies here, the answer holds every rule of its form \([^)]+\)\.$/;
  // Not recomputed (a sweep's), or recomputed in part only, says nothing of energy and plan.
  for (const said of [undefined, null, false, {}, { energy: true, plan: false }]) {
    assert.match(receiptLine(readVerify({ valid: true, landscape: { recomputed: said } }).value), plain, JSON.stringify(said));
  }
  assert.match(receiptLine(readVerify({ valid: true, landscape: { recomputed: true } }).value), /, and its energy and plan are its program’s\.$/);
  assert.equal(
    receiptLine(readVerify({ valid: false, reasons: ['bad_signature', 'landscape'], landscape: { problems: ['the energy differs', 'the plan differs'] } }).value),
    'Its receipt DOES NOT VERIFY here: bad_signature, landscape (the energy differs; the plan differs).',
  );
  // "valid" must be exactly true; a verification that gives no reasons reads as unread.
  assert.equal(receiptLine(readVerify({ valid: 'true', reasons: [] }).value), 'Its receipt DOES NOT VERIFY here: unread.');
  assert.equal(receiptLine(readVerify({}).value), 'Its receipt DOES NOT VERIFY here: unread.');
});

test('in Simplified Chinese the lines and the table are Chinese; the engine’s verdict and summary stay its own', () => {
  const zh = makeLookup(TABLES, 'zh-CN');
  const result = { verdict: 'certified', summary: 'The lowest state.', state: '021', energy: -2, replay: 'ab12', joules: { line: '1.2 µJ priced.' } };
  assert.deepEqual(resultLines('run', result, zh), {
    verdict: 'CERTIFIED: The lowest state.',
    state: '状态 021，能量 -2；取值组合太多，无法全部检查。重放摘要 ab12。',
    joules: '1.2 µJ priced.',
    table: '',
  });
  const rows = [{ solver: 'greedy', reached_target: 3, runs: 4, best_energy: -2, operations_per_run: 120 }];
  assert.equal(resultLines('compare', { target: -2, target_is_exact: true, rows }, zh).table, 'greedy  3/4 次达到目标  最佳 -2  每次运行 120 次操作');
  assert.equal(memberLine({ member: { id: 'ref', kernel: 'a/settle', parity: 'exact' }, label: 'The reference.' }, zh), '运行于 ref（settle exact）。The reference.');
  assert.equal(
    receiptLine(readVerify({ valid: false, reasons: ['bad_signature'], landscape: { problems: ['the energy differs'] } }).value, zh),
    '其回执在此处未通过验证：bad_signature（the energy differs）。',
  );
});
