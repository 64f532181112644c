import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readSettings, shownModelName, shownToolResult, stanceSent } from './assistant-pane.js';

test('the shown model name is the last path segment without a final .gguf in any case', () => {
  for (const [id, shown] of [
    ['/models/llama/model.Q4.GGUF', 'model.Q4'],
    ['C:\\models\\small.gguf', 'small'],
    ['qwen2.5-coder', 'qwen2.5-coder'],
    ['org/name.gguf.bin', 'name.gguf.bin'],
    ['', ''],
  ]) {
    assert.equal(shownModelName(id), shown, id);
  }
});

test('a tool result is shown as its JSON text, cut to 2000 characters and "…" when longer', () => {
  const long = shownToolResult('x'.repeat(5000));
  assert.equal(long.length, 2001);
  assert.ok(long.endsWith('…'));
  assert.equal(long.slice(0, 2000), JSON.stringify('x'.repeat(5000)).slice(0, 2000));
  assert.equal(shownToolResult({ ok: true }), '{\n  "ok": true\n}');
  assert.equal(shownToolResult(undefined), 'null');
});

test('the stance sent: questions while exploring on one’s own, suggest with the feature off, questions when a study holds it', () => {
  for (const [chosen, state, sent] of [
    ['write', {}, 'write'],
    ['write', { organic: true }, 'questions'],
    ['write', { organic: true, on: false }, 'questions'],
    ['write', { on: false }, 'suggest'],
    ['write', { held: true }, 'questions'],
    ['suggest', { on: true, held: false }, 'suggest'],
  ]) {
    assert.equal(stanceSent(chosen, state), sent, JSON.stringify([chosen, state]));
  }
});

test('stored settings are read whole and laid over the defaults; an unknown stance or initiative, or a member of another kind, does not read', () => {
  const defaults = { endpoint: 'http://127.0.0.1:8080/v1', model: '', stance: 'questions', initiative: 'asked' };
  const read = (stored) => (({ ok, value }) => ({ ok, value }))(readSettings(stored));
  assert.deepEqual(read({ model: 'm' }), { ok: true, value: { ...defaults, model: 'm' } });
  assert.deepEqual(read({ stance: 'write', initiative: 'hint' }), { ok: true, value: { ...defaults, stance: 'write', initiative: 'hint' } });
  assert.deepEqual(readSettings({ endpoint: 'http://10.0.0.2:9/v1', model: 'a/b.gguf', stance: 'suggest', initiative: 'asked' }).ok, true);
  const cases = [
    [{ stance: 'shout' }, 'stance'],
    [{ initiative: 'always' }, 'initiative'],
    [{ endpoint: 8080 }, 'endpoint'],
    [{ endpoint: null }, 'endpoint'],
    [{ model: { name: 'm' } }, 'model'],
    [{ stance: ['write'] }, 'stance'],
  ];
  for (const [stored, fault] of cases) assert.deepEqual(readSettings(stored), { ok: false, fault }, JSON.stringify(stored));
});
