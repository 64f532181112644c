import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer, engineCall } from '../../../../test/harness/engine-answers.js';
import { foreignSeal, readKeptWorkbench, unboundEntry, unheldMembers } from './kept-archive.js';

// The engine's archive after a kept submission: the reference e0 and the entry e1, both sealed.
const KEPT = engineAnswer('discover_submit_workbench_kept').archive;
const SPEC = JSON.parse(engineCall('discover_start_workbench').args.spec);

test('a kept Workbench reads only as a specification beside an archive, every member of its kind at every depth', () => {
  // A member edited at one place of the kept Workbench, the rest as the page kept it.
  const edited = (edit) => {
    const kept = structuredClone({ spec: SPEC, archive: KEPT });
    edit(kept);
    return kept;
  };
  const cases = [
    ['as the page kept it', edited(() => {}), null],
    ['without the members the form may leave out, with those of a later page', edited((k) => {
      for (const name of ['name', 'inputs', 'connectivity', 'gates']) delete k.spec[name];
      Object.assign(k.archive.stats, { joules: 0.5, later: 1 });
      delete k.archive.seen;
    }), null],
    ['entries that are an object', edited((k) => (k.archive.entries = {})), 'archive.entries'],
    ['no archive', edited((k) => delete k.archive), 'archive'],
    ['a specification that is a text', edited((k) => (k.spec = 'velmora')), 'spec'],
    ['an archive that is a list', edited((k) => (k.archive = [KEPT])), 'archive'],
    ['a task of no known kind', edited((k) => (k.spec.task = 'improves')), 'spec.task'],
    ['a connectivity of no known kind', edited((k) => (k.spec.connectivity = 'ring')), 'spec.connectivity'],
    ['an axis of no known measure', edited((k) => (k.spec.axes = ['two_qubit', 'width'])), 'spec.axes[1]'],
    ['three axes', edited((k) => (k.spec.axes = ['two_qubit', 'depth', 'gates'])), 'spec.axes'],
    // A weight of a measure this page does not weigh is a later page's member: kept beside.
    ['a weight on a measure not weighed', edited((k) => (k.spec.cost.qubits = 1)), null],
    ['a weight on a measure of a later page, of its own shape', edited((k) => (k.spec.cost.energy = { per: 'shot', w: 2 })), null],
    ['a weight that is a text', edited((k) => (k.spec.cost.depth = '1')), 'spec.cost.depth'],
    ['a weight that is an object', edited((k) => (k.spec.cost.t_count = { w: 1 })), 'spec.cost.t_count'],
    ['sizes of mixed kinds', edited((k) => (k.spec.inputs = { n: [3, '5'] })), 'spec.inputs.n[1]'],
    ['gates that are a text', edited((k) => (k.spec.gates = 'h, cx')), 'spec.gates'],
    ['a reference that is an object', edited((k) => (k.spec.reference = { qasm: 'x' })), 'spec.reference'],
    ['an entry that is null', edited((k) => (k.archive.entries[1] = null)), 'archive.entries[1]'],
    ['a cost that is a text', edited((k) => (k.archive.entries[1].cost = '2.1')), 'archive.entries[1].cost'],
    ['a cost that is null', edited((k) => (k.archive.entries[1].cost = null)), 'archive.entries[1].cost'],
    ['axes of one value', edited((k) => (k.archive.entries[0].axes = [1])), 'archive.entries[0].axes'],
    ['an axis that is negative', edited((k) => (k.archive.entries[0].axes = [1, -4])), 'archive.entries[0].axes[1]'],
    ['an axis past 2^53', edited((k) => (k.archive.entries[0].axes = [2 ** 60, 4])), 'archive.entries[0].axes[0]'],
    ['a source that is a list', edited((k) => (k.archive.entries[1].source = ['x'])), 'archive.entries[1].source'],
    ['a seal that is a text', edited((k) => (k.archive.entries[1].sealed = 'sealed')), 'archive.entries[1].sealed'],
    ['a parent that is a number', edited((k) => (k.archive.entries[1].parent = 0)), 'archive.entries[1].parent'],
    ['a cell past the entries', edited((k) => (k.archive.cells['1,2'] = 9)), 'archive'],
    ['a cell of no two axes', edited((k) => (k.archive.cells.x = 0)), 'archive.cells.x'],
    ['a count that is a fraction', edited((k) => (k.archive.stats.evaluations = 2.5)), 'archive.stats.evaluations'],
    ['a count left out', edited((k) => delete k.archive.stats.duplicates), 'archive.stats.duplicates'],
    ['seen texts of mixed kinds', edited((k) => k.archive.seen.push(7)), 'archive.seen[2]'],
    ['a digest of the specification cut short', edited((k) => (k.archive.spec = k.archive.spec.slice(1))), 'archive.spec'],
  ];
  for (const [what, kept, fault] of cases) assert.equal(readKeptWorkbench(kept).fault ?? null, fault, what);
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
