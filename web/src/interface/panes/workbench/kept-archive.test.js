import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer, engineCall } from '../../../../test/harness/engine-answers.js';
import { foreignSeal, isKeptWorkbench, unboundEntry, unheldMembers } from './kept-archive.js';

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
  // An entry renamed from the id its seal binds.
  const renamed = structuredClone(KEPT);
  renamed.entries[1].id = 'e7';
  assert.equal(unboundEntry(renamed), 'e7');
  // An entry that is not an object is named by its place.
  assert.equal(unboundEntry({ ...KEPT, entries: [KEPT.entries[0], 'e1'] }), 'e1');
});

test('members no entry’s seal covers are held to what the sealed entries give', () => {
  assert.equal(unheldMembers(KEPT), null);
  assert.equal(unheldMembers(JSON.parse(JSON.stringify(KEPT))), null);
  const counted = { key: 'workbench.counts_unheld' };
  const cases = [
    ['the counters of another archive', (a) => Object.assign(a.stats, { evaluations: 999999, verified: 999, kept: 99, improvements: 42 }), counted],
    ['improvements made up', (a) => (a.stats.improvements += 5), counted],
    ['evaluations beyond the programs seen', (a) => (a.stats.evaluations += 1), counted],
    ['a sealed entry copied under a new id', (a) => a.entries.push({ ...a.entries[1], id: 'e2' }), { key: 'workbench.copied', params: { id: 'e2', of: 'e1' } }],
    ['two ids swapped', (a) => ([a.entries[0].id, a.entries[1].id] = [a.entries[1].id, a.entries[0].id]), { key: 'workbench.misnamed', params: { id: 'e1', place: 0 } }],
    ['a cell naming the elite it lost', (a) => (a.cells = Object.fromEntries(Object.keys(a.cells).map((k) => [k, 0]))), { key: 'workbench.cells_unheld' }],
    ['a cell left out', (a) => delete a.cells[Object.keys(a.cells)[0]], { key: 'workbench.cells_unheld' }],
  ];
  for (const [what, edit, fault] of cases) {
    const archive = structuredClone(KEPT);
    edit(archive);
    const found = unheldMembers(archive);
    assert.equal(found?.key, fault.key, what);
    if (fault.params) assert.deepEqual(found.params, fault.params, what);
  }
});

test('in a plain browser every seal must name its own key; one of another key is named with its did:key', () => {
  const own = engineAnswer('signer').did;
  const theirs = engineAnswer('signer_stranger').did;
  assert.equal(foreignSeal(KEPT, own), null);
  const stranger = engineAnswer('discover_start_workbench_stranger').archive;
  assert.deepEqual(foreignSeal(stranger, own), { id: 'e0', signer: theirs });
  // e1 signed anew by the stranger's key, the archive's own seal taken off.
  assert.deepEqual(foreignSeal(JSON.parse(engineCall('discover_search_workbench_resealed').args.archive), own), { id: 'e1', signer: theirs });
  // Entries of this key under a seal of the archive's by another.
  assert.deepEqual(foreignSeal({ ...KEPT, seal: stranger.seal }, own), { id: null, signer: theirs });
  // A browser that names no key of its own finds every seal foreign.
  assert.deepEqual(foreignSeal(KEPT, null), { id: 'e0', signer: own });
});
