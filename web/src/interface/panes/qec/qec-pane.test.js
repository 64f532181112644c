import assert from 'node:assert/strict';
import { test } from 'node:test';
import { aroundCentre, codeTexts, decodeText, flippedText, readingText, spreadLabels, syndromeOf } from './qec-pane.js';
import { makeLookup } from '../../texts/lookup.js';
import { TABLES } from '../../texts/tables.js';

// Two weight-4 checks sharing qubits 1 and 2, and a weight-2 check.
const code = { name: 'toy', n: 5, k: 1, checks: [[0, 1, 2, 3], [1, 2, 4], [3, 4]], stabs: [[0, 1]] };
const sorted = (set) => [...set].sort((a, b) => a - b);

test('a check is violated by an odd number of flipped qubits, and flipping twice restores it', () => {
  assert.deepEqual(sorted(syndromeOf(code, [])), []);
  assert.deepEqual(sorted(syndromeOf(code, [1])), [0, 1]);
  // Qubits 1 and 2 flip both shared checks twice: neither is violated.
  assert.deepEqual(sorted(syndromeOf(code, [1, 2])), []);
  assert.deepEqual(sorted(syndromeOf(code, [3])), [0, 2]);
  assert.deepEqual(sorted(syndromeOf(code, [3, 4])), [0, 1]);
});

test('points ordered by angle around their centroid make an outline that does not cross', () => {
  assert.deepEqual(
    aroundCentre([
      [1, 1],
      [0, 0],
      [1, 0],
      [0, 1],
    ]),
    [
      [0, 0],
      [1, 0],
      [1, 1],
      [0, 1],
    ],
  );
});

test('a code without a certificate shows "?" for its distance', () => {
  assert.deepEqual(codeTexts(code, undefined, true), {
    summary: 'toy: [[5, 1, ?]], 3 Z checks (shown) and 1 X stabilizers.',
    cert: 'Not certified.',
  });
  const certificate = { distance: 3, reading: 'Distance 3.', x: { nodes: 4, witness: [0, 1, 2] }, z: { nodes: 5 } };
  assert.equal(codeTexts(code, certificate, false).cert, 'Distance 3. 9 search nodes; the certificate is sealed and its seal DOES NOT VERIFY here.');
});

test('the decode line: correction, residual and seal', () => {
  const cases = [
    [
      { decoder: 'matching', correction: [4], weight: 1, explains: true, residual: { logical: false, qubits: [] } },
      true,
      'exact matching: correction on qubits 4 (weight 1), which explains the syndrome. The residual is a product of stabilizers: the logical state is unharmed. Sealed; the seal verifies here.',
    ],
    [
      { decoder: 'own', correction: [], weight: 0, explains: false },
      false,
      'own: correction on no qubits (weight 0), which DOES NOT explain the syndrome. The seal DOES NOT VERIFY here.',
    ],
    [
      { decoder: 'union_find', correction: [0, 1], weight: 2, explains: true, residual: { logical: true, qubits: [0, 3, 6] } },
      true,
      'union-find: correction on qubits 0, 1 (weight 2), which explains the syndrome. The residual on qubits 0, 3, 6 is a logical operator: a logical error. Sealed; the seal verifies here.',
    ],
    [
      { decoder: 'search', correction: [1], weight: 1, explains: true, residual: { logical: true, qubits: [] } },
      true,
      'exact search: correction on qubits 1 (weight 1), which explains the syndrome. The residual is a logical operator: a logical error. Sealed; the seal verifies here.',
    ],
  ];
  for (const [result, holds, line] of cases) assert.equal(decodeText(result, holds), line);
});

test('the threshold reading: the rates below threshold, the fit when given, the seal', () => {
  const result = {
    noise: 'Independent X errors',
    decoder: 'color',
    below_threshold: [
      { p: 0.02, distance_helps: true },
      { p: 0.05, distance_helps: true },
      { p: 0.08, distance_helps: false },
    ],
    fit: { prefactor: 0.1234567, threshold: 0.0912345 },
  };
  assert.equal(
    readingText(result, true),
    'Independent X errors; decoder colour (restriction). At p = 0.02, 0.05 every larger distance fails less: below this decoder’s threshold. ' +
      'The code model fitted to these points: a = 0.1235, p* = 0.09123. Each point has its standard error in its title; few shots make a crossing a guess. Sealed; the seal verifies here.',
  );
  assert.equal(
    readingText({ ...result, below_threshold: [], fit: undefined }, false),
    'Independent X errors; decoder colour (restriction). At no rate here does every larger distance fail less. Each point has its standard error in its title; few shots make a crossing a guess. The seal DOES NOT VERIFY here.',
  );
  // A fit its own points contradict comes without a threshold, never as p* = 0.
  const refuted = { prefactor: null, threshold: null, note: 'distance helps at none of the sampled rates' };
  assert.equal(
    readingText({ ...result, below_threshold: [{ p: 0.01, distance_helps: false }], fit: refuted }, true),
    'Independent X errors; decoder colour (restriction). At no rate here does every larger distance fail less. ' +
      'The code model fitted to these points gives no threshold (distance helps at none of the sampled rates). Each point has its standard error in its title; few shots make a crossing a guess. Sealed; the seal verifies here.',
  );
});

test('line labels at the plot’s edge keep their gap, in their order, inside the plot', () => {
  const cases = [
    ['apart already', [20, 100, 180], [20, 100, 180]],
    ['piled on one height', [50, 50, 50], [50, 63, 76]],
    ['given out of order', [60, 55, 200], [68, 55, 200]],
    ['piled on the bottom', [200, 200, 198], [187, 200, 174]],
    ['above the top', [5, 10], [14, 27]],
    ['none', [], []],
  ];
  for (const [name, ys, placed] of cases) assert.deepEqual(spreadLabels(ys, 13, 14, 200), placed, name);
});

test('in Simplified Chinese the lines are Chinese, their sentences joined without blanks', () => {
  const zh = makeLookup(TABLES, 'zh-CN');
  assert.equal(
    decodeText({ decoder: 'union_find', correction: [0, 1], weight: 2, explains: true, residual: { logical: true, qubits: [0, 3, 6] } }, true, zh),
    '并查集：纠正作用于量子比特 0, 1（权重 2），能够解释该症状。量子比特 0, 3, 6 上的残差是一个逻辑算符：发生了逻辑错误。已封存；封存在此处验证通过。',
  );
  assert.equal(decodeText({ decoder: 'own', correction: [], weight: 0, explains: false }, false, zh), 'own：不作任何纠正（权重 0），不能解释该症状。封存在此处未通过验证。');
  assert.equal(flippedText([4], new Set([1, 2]), zh), '已翻转 1 个量子比特，违反了 2 个校验。按“解码”来纠正。');
  assert.equal(flippedText([], new Set(), zh), '点击量子比特将其翻转，然后按“解码”。');
  assert.equal(
    readingText({ noise: 'Independent X errors', decoder: 'color', below_threshold: [{ p: 0.02, distance_helps: true }] }, true, zh),
    'Independent X errors；解码器：色码（限制法）。在 p = 0.02 时，码距越大失败越少：低于此解码器的阈值。每个点的标准误差见其提示；采样次数少时，交叉点只是猜测。已封存；封存在此处验证通过。',
  );
});
