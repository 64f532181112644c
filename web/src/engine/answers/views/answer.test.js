import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../../test/harness/engine-answers.js';
import { readAnswer } from './answer.js';

test('a reading: root, order, statements with what they wait on, diagnostics and their tally', () => {
  const answer = engineAnswer('answer_parse_error');
  const read = readAnswer('parse', answer).value;
  assert.equal(read.error, null);
  assert.deepEqual(read.order, answer.order);
  assert.deepEqual(read.statements.find((s) => s.name === 'counts').deps, ['bel']);
  assert.deepEqual(read.diagnostics.map((d) => d.code), ['J106']);
  assert.equal(read.errors, 1);
});

test('a text the engine could not read is a reading with its error and nothing else', () => {
  const read = readAnswer('snapshot', { error: 'the text is not an answer' }).value;
  assert.deepEqual([read.error, read.statements, read.diagnostics], ['the text is not an answer', [], []]);
});

test('values: a drawn one, a refused one with its code', () => {
  const drawn = readAnswer('value', engineAnswer('answer_value_drawn')).value;
  assert.deepEqual([drawn.ok, drawn.codes], [true, []]);
  const refused = readAnswer('value', { ok: false, error: 'a number the model wrote', code: 'J301', codes: ['J301'] }).value;
  assert.deepEqual([refused.ok, refused.error, refused.code, refused.codes], [false, 'a number the model wrote', 'J301', ['J301']]);
});

test('the marker and the prompt are texts; without them, or refused, they fail', () => {
  assert.match(readAnswer('marker', engineAnswer('answer_marker_seal')).value.marker, /^\]\]>kiv:receipt /);
  assert.match(readAnswer('prompt', engineAnswer('answer_prompt')).value.prompt, /^Answer in the answer view layer/);
  const failures = [
    [['marker', {}], 'answer: the answer carries no "marker"'],
    [['prompt', { error: 'no prompt here' }], 'no prompt here'],
    [['parse', [1]], 'answer parse: the answer is not an object'],
    [['draw', {}], 'answer: no call "draw"'],
  ];
  for (const [[name, answer], error] of failures) assert.deepEqual(readAnswer(name, answer), { ok: false, error }, name);
});

test('a marker names the key its receipt carries, and none when the receipt is missing or the line does not read', () => {
  const sealed = engineAnswer('answer_marker_seal');
  const key = JSON.parse(sealed.marker.slice(']]>kiv:receipt '.length)).receipt.key;
  const cases = [
    [sealed.marker, key],
    [']]>kiv:receipt {"statement":"seal","receipt":null}', null],
    [']]>kiv:receipt {"statement":"seal"', null],
    ['kiv:receipt {"receipt":{"key":"ab"}}', null],
  ];
  for (const [marker, signer] of cases) assert.equal(readAnswer('marker', { marker }).value.signer, signer, marker);
});
