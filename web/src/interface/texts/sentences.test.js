import assert from 'node:assert/strict';
import { test } from 'node:test';
import { joinSentences } from './sentences.js';

test('sentences join with a blank, but none after a full-width stop; empty parts are left out', () => {
  const cases = [
    [['One.', 'Two.'], 'One. Two.'],
    [['', 'One.', null, 'Two.', ''], 'One. Two.'],
    [['已封存。', '无法完成检查。'], '已封存。无法完成检查。'],
    [['Refused: the engine said no.', '已封存。'], 'Refused: the engine said no. 已封存。'],
    [[], ''],
  ];
  for (const [parts, joined] of cases) assert.equal(joinSentences(parts), joined, JSON.stringify(parts));
});
