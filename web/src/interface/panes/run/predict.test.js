import assert from 'node:assert/strict';
import { test } from 'node:test';
import { PREDICTIONS_KEPT, keptPredictions, percent, predictionFault, predictionTally, scorePrediction } from './predict.js';

test('on a tie the smaller outcome is on top: "11" against an even Bell pair is not right, and got half the shots', () => {
  const score = scorePrediction({ bits: '11', share: 0.6 }, { '11': 500, '00': 500 });
  assert.equal(score.top, '00');
  assert.equal(score.right, false);
  assert.equal(score.got, 0.5);
  assert.equal(percent(score.got), '50%');
  assert.equal(score.topShare, 0.5);
  assert.ok(Math.abs(score.off - 0.1) < 1e-12);
  assert.equal(score.width, 2);
});

test('omitted shots count in the total; an outcome that never came up got nothing; no counts, no score', () => {
  const score = scorePrediction({ bits: '10', share: 0 }, { '01': 300, '00': 100 }, 100);
  assert.deepEqual(
    { top: score.top, topShare: score.topShare, got: score.got, right: score.right, off: score.off },
    { top: '01', topShare: 0.6, got: 0, right: false, off: 0 },
  );
  assert.equal(scorePrediction({ bits: '0', share: 0.5 }, undefined), null);
  assert.equal(scorePrediction({ bits: '0', share: 0.5 }, {}), null);
});

test('a share is written with one decimal below 10% and none from there', () => {
  const cases = [
    [0.05, '5.0%'],
    [0.5, '50%'],
    [0, '0.0%'],
    [0.1, '10%'],
    [1, '100%'],
    [0.123, '12%'],
  ];
  for (const [share, words] of cases) assert.equal(percent(share), words, String(share));
});

test('the tally keeps the newest predictions: the 201st drops the oldest', () => {
  let list = [];
  for (let at = 1; at <= PREDICTIONS_KEPT + 1; at += 1) list = keptPredictions(list, { at, right: at % 2 === 0, off: 0.1 });
  assert.equal(PREDICTIONS_KEPT, 200);
  assert.equal(list.length, 200);
  assert.equal(list[0].at, 2);
  assert.equal(list[199].at, 201);
  assert.deepEqual(keptPredictions('not a list', { at: 1 }), [{ at: 1 }]);
  const tally = predictionTally(list);
  assert.equal(tally.n, 200);
  assert.equal(tally.right, 100);
  assert.ok(Math.abs(tally.off - 0.1) < 1e-12);
  assert.equal(predictionTally([]), null);
  assert.equal(predictionTally({}), null);
});

test('a prediction reads when its outcome is bits of the program’s width and its share a percentage', () => {
  const cases = [
    [['11', '50', 2], null],
    [['11', '0', 0], null],
    [['0101', '100', 0], null],
    [['1x', '50', 2], { key: 'predict.not_bits', field: 'bits' }],
    [['', '50', 0], { key: 'predict.not_bits', field: 'bits' }],
    [['110', '50', 2], { key: 'predict.wrong_width_other', values: { width: 2, length: 3 }, field: 'bits' }],
    [['10', '50', 1], { key: 'predict.wrong_width_one', values: { width: 1, length: 2 }, field: 'bits' }],
    [['11', '', 2], { key: 'predict.bad_share', field: 'share' }],
    [['11', '101', 2], { key: 'predict.bad_share', field: 'share' }],
    [['11', '-1', 2], { key: 'predict.bad_share', field: 'share' }],
    [['11', 'half', 2], { key: 'predict.bad_share', field: 'share' }],
  ];
  for (const [[bits, share, width], fault] of cases) {
    assert.deepEqual(predictionFault(bits, share, width), fault, JSON.stringify([bits, share, width]));
  }
});
