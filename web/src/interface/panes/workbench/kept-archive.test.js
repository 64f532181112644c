import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer, engineCall } from '../../../../test/harness/engine-answers.js';
import { isKeptWorkbench, unboundEntry } from './kept-archive.js';

// The engine's archive after a kept submission: the reference e0 and the entry e1, both sealed.
const KEPT = engineAnswer('discover_submit_workbench_kept').archive;
const SPEC = JSON.parse(engineCall('discover_start_workbench').args.spec);

test('a kept Workbench reads only as a specification beside an archive of entries', () => {
  const cases = [
    [{ spec: SPEC, archive: KEPT }, true],
    [{ spec: SPEC, archive: { ...KEPT, entries: {} } }, false],
    [{ spec: SPEC }, false],
    [{ spec: 'velmora', archive: KEPT }, false],
    [{ spec: SPEC, archive: [KEPT] }, false],
  ];
  for (const [kept, reads] of cases) assert.equal(isKeptWorkbench(kept), reads, JSON.stringify(Object.keys(kept)));
});

test('every entry as the engine sealed it is bound; an entry edited beside its seal is named', () => {
  assert.equal(KEPT.entries.length, 2);
  assert.equal(unboundEntry(KEPT), null);
  // The archive as the page writes it back: its numbers written anew keep their values.
  assert.equal(unboundEntry(JSON.parse(JSON.stringify(KEPT))), null);
  const cases = [
    ['the cost lowered', (e) => (e.cost = 0.5)],
    ['the program replaced by one that only measures', (e) => (e.source = 'OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc = measure q;\n')],
    ['the proposer renamed', (e) => (e.proposer = 'mutate')],
    ['a parent given', (e) => (e.parent = 'e7')],
    ['the axes moved', (e) => (e.axes = [0, 0])],
    ['the strength raised', (e) => (e.strength = 'proof')],
    ['the seal dropped', (e) => delete e.sealed],
    ['the receipt dropped', (e) => delete e.sealed.receipt],
    ['sealed for another archive', (e) => (e.sealed.request.workbench = 'ab'.repeat(32))],
  ];
  for (const [what, edit] of cases) {
    for (const at of [0, 1]) {
      const archive = structuredClone(KEPT);
      edit(archive.entries[at]);
      assert.equal(unboundEntry(archive), `e${at}`, `${what} at e${at}`);
    }
  }
  // An entry that is not an object is named by its place.
  assert.equal(unboundEntry({ ...KEPT, entries: [KEPT.entries[0], 'e1'] }), 'e1');
});
