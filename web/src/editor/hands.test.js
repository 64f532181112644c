import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Text } from '@codemirror/state';
import { handMarkers, handOperations } from './hands.js';

test('a marker for each blamed line that exists and holds text', () => {
  const doc = Text.of(['h q[0];', '', 'cx q[0], q[1];']);
  const lines = [
    { hand: 'assistant', version: 'v2' },
    { hand: 'person', version: 'v3' },
    { hand: 'agent_then_person', version: 'v4', from: 'v1' },
    { hand: 'person', version: 'v5' },
  ];
  assert.deepEqual(
    handMarkers(doc, lines).map((m) => [m.from, m.hand]),
    [
      [0, 'assistant'],
      [9, 'agent_then_person'],
    ],
  );
  const titles = handMarkers(doc, lines).map((m) => m.title);
  assert.match(titles[0], / · v2$/u);
  assert.match(titles[1], / · v4 \(from v1\)$/u);
});

test('operations are grouped by the hand that wrote them; unknown hands mark nothing', () => {
  const byKind = handOperations(['person', 'assistant', null, 'person', { kind: 'engine' }, 'martian']);
  assert.deepEqual(byKind.get('person'), [0, 3]);
  assert.deepEqual(byKind.get('assistant'), [1]);
  assert.deepEqual(byKind.get('engine'), [4]);
  assert.deepEqual(byKind.get('origin'), []);
  assert.equal(byKind.has('martian'), false);
});
