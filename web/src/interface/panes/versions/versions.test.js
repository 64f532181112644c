import assert from 'node:assert/strict';
import { test } from 'node:test';
import { counted, handPhrase, handWord, lanes, versionPhrase } from './versions.js';

test('a hand in words: an origin by its name, anyone else by the kind’s word and the name in brackets', () => {
  const cases = [
    [{ kind: 'origin', name: 'a link' }, 'a link'],
    [{ kind: 'origin' }, 'where it came from'],
    [{ kind: 'person' }, 'you'],
    [{ kind: 'assistant', name: 'qwen' }, 'the assistant (qwen)'],
    [{ kind: 'robot' }, 'robot'],
    [{}, '?'],
    [null, '?'],
  ];
  for (const [by, words] of cases) assert.equal(handPhrase(by), words, JSON.stringify(by));
  assert.equal(handWord('agent_then_person'), 'an agent, then you');
});

// The names the page gives the engine's hands are kept in the history in English; a Chinese
// page shows them in its own words. A name of anyone else stays as it is.
test("the engine's hands the page names read in the page's language; other names as they are", async () => {
  const { makeLookup } = await import('../../texts/lookup.js');
  const { TABLES } = await import('../../texts/tables.js');
  const zh = makeLookup(TABLES, 'zh-CN');
  assert.equal(handPhrase({ kind: 'engine', name: 'Compile' }, zh), '引擎 (编译)');
  assert.equal(handPhrase({ kind: 'engine', name: 'Rewrite lens' }, zh), '引擎 (改写透镜)');
  assert.equal(handPhrase({ kind: 'assistant', name: 'Compile' }, zh), '助手 (Compile)');
});

test('a version in words: where an origin started or opened it, else how and by whom', () => {
  assert.equal(versionPhrase({ how: 'start', by: { kind: 'origin', name: 'the example Bell pair' } }), 'started from the example Bell pair');
  assert.equal(versionPhrase({ how: 'edit', by: { kind: 'origin', name: 'the file a.qasm' } }), 'opened the file a.qasm');
  assert.equal(versionPhrase({ how: 'proposal', by: { kind: 'engine', name: 'a fix' } }), 'proposed by the engine (a fix)');
  assert.equal(versionPhrase({ how: 'merge', by: { kind: 'person' } }), 'merged by you');
  assert.deepEqual([counted(1, 'change_one', 'changes'), counted(2, 'gate_one', 'gates'), counted(0, 'line_one', 'lines')], ['1 change', '2 gates', '0 lines']);
});

test('lanes: a line of work keeps its lane; a second child of one version, and a root, open new ones', () => {
  const versions = [
    { id: 'v0', parents: [] },
    { id: 'v1', parents: ['v0'] },
    { id: 'v2', parents: ['v0'] },
    { id: 'v3', parents: ['v1'] },
    { id: 'v4', parents: ['v2', 'v3'] },
    { id: 'w0', parents: [] },
  ];
  const { lane, count } = lanes(versions);
  assert.deepEqual(Object.fromEntries(lane), { v0: 0, v1: 0, v2: 1, v3: 0, v4: 1, w0: 2 });
  assert.equal(count, 3);
  assert.equal(lanes([]).count, 1);
});
