import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { correctnessRecord, countLine, fileText, proposalFields, readCorrectnessRecord, recordDocument } from './correctness-record.js';
import { memoryStore } from './memory-store.js';

// An entry as the engine completes the fields it is given.
const completed = (fields) => ({ format: 'kiv.zuverur.telemetry/1', ...fields, codes: fields.codes ?? [], repairs: fields.repairs ?? [], decision: fields.decision ?? 'pending' });

// A store in memory for the record (the page's local storage in the browser).
function withStore(run) {
  const saved = globalThis.localStorage;
  const items = new Map();
  globalThis.localStorage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => items.set(k, String(v)) };
  return Promise.resolve(run(items)).finally(() => {
    globalThis.localStorage = saved;
  });
}

const engineAnswering = (answer, calls = []) => ({
  telemetry: async (name, args) => {
    calls.push([name, args]);
    return typeof answer === 'function' ? answer(args) : answer;
  },
});

test('off, nothing is kept and the count says so; one entry counts one answer', async () => {
  await withStore(async (items) => {
    const calls = [];
    const record = correctnessRecord({ engine: engineAnswering((a) => ({ ...completed(a.fields), checked: true }), calls), now: () => 5 });
    assert.equal(await record.record({ task: 'q' }), null);
    assert.deepEqual(calls, []);
    assert.equal(countLine(record.records().length, record.on()), '0 answers recorded; recording is off');
    record.set(true);
    assert.equal(await record.record({ task: 'q', decision: 'pending' }), 0);
    assert.deepEqual(calls, [['record', { fields: { at: 5, surface: 'velmora', task: 'q', decision: 'pending' } }]]);
    assert.equal(countLine(record.records().length, record.on()), '1 answer recorded');
    assert.deepEqual(JSON.parse(items.get('kiv.velmora.telemetry')).records[0].checked, true);
    // Taking the proposal after the record was turned off leaves it pending.
    record.set(false);
    record.decide(0, 'accepted');
    assert.equal(record.records()[0].decision, 'pending');
    record.set(true);
    record.decide(0, 'accepted');
    assert.equal(record.records()[0].decision, 'accepted');
  });
});

test('a refused record call, an answer with an error, or one that arrives after the record was turned off is dropped', async () => {
  await withStore(async () => {
    let release;
    const late = new Promise((resolve) => (release = resolve));
    const answers = [Promise.reject(new Error('no')), Promise.resolve({ error: 'bad fields' }), late];
    const record = correctnessRecord({ engine: { telemetry: () => answers.shift() } });
    record.set(true);
    assert.equal(await record.record({}), null);
    assert.equal(await record.record({}), null);
    const pending = record.record({});
    record.set(false);
    release({ at: 1 });
    assert.equal(await pending, null);
    assert.deepEqual(record.records(), []);
  });
});

test('a record read whole: every entry as the engine completes it; one member of another kind sets the record aside', () => {
  const engines = engineAnswer('telemetry_record');
  const honest = [{}, { on: true, records: [] }, { on: false, records: [engines, { ...engines, decision: 'accepted', verdict: { level: 'proof', holds: 'copied as given' }, receipt: 'AB'.repeat(32) }] }];
  for (const kept of honest) assert.equal(readCorrectnessRecord(kept).ok, true, JSON.stringify(kept).slice(0, 80));
  const cases = [
    ['on that is a text', { on: 'yes' }, 'on'],
    ['records that are an object', { records: {} }, 'records'],
    ['an entry that is a number', { records: [engines, 3] }, 'records[1]'],
    ['an entry of another format', { records: [{ ...engines, format: 'kiv.zuverur.telemetry/2' }] }, 'records[0].format'],
    ['codes of mixed kinds', { records: [{ ...engines, codes: ['Q101', 40] }] }, 'records[0].codes[1]'],
    ['repairs that are a text', { records: [{ ...engines, repairs: 'R1' }] }, 'records[0].repairs'],
    ['a decision of no known word', { records: [{ ...engines, decision: 'maybe' }] }, 'records[0].decision'],
    ['a verdict of no known level', { records: [{ ...engines, verdict: { level: 'Proof', holds: true } }] }, 'records[0].verdict.level'],
    ['a verdict that is null', { records: [{ ...engines, verdict: null }] }, 'records[0].verdict'],
    ['a receipt cut short', { records: [{ ...engines, receipt: 'ab' }] }, 'records[0].receipt'],
  ];
  for (const [what, kept, fault] of cases) assert.deepEqual(readCorrectnessRecord(kept), { ok: false, fault }, what);
  // Set aside as it was: the fresh record is off and empty, and turning it on keeps the text aside.
  const text = JSON.stringify({ on: true, records: [{ ...engines, decision: 'maybe' }] });
  const store = memoryStore({ 'kiv.velmora.telemetry': text });
  const record = correctnessRecord({ engine: engineAnswering(engines), store });
  assert.deepEqual([record.on(), record.records()], [false, []]);
  record.set(true);
  assert.deepEqual(record.asides(), [{ key: 'kiv.velmora.telemetry-set-aside', text }]);
  assert.deepEqual(JSON.parse(store.map.get('kiv.velmora.telemetry')), { on: true, records: [] });
});

test('an entry the engine answers that would not read back is dropped', async () => {
  const record = correctnessRecord({ engine: engineAnswering({ at: 1, decision: 'pending' }), store: memoryStore() });
  record.set(true);
  assert.equal(await record.record({}), null);
  assert.deepEqual(record.records(), []);
});

test('the corpus is the engine’s answer; its refusal is a failure with the engine’s words', async () => {
  await withStore(async () => {
    const corpus = { format: 'kiv.zuverur.eval/1', cases: [] };
    assert.deepEqual(await correctnessRecord({ engine: engineAnswering(corpus) }).corpus(), corpus);
    await assert.rejects(correctnessRecord({ engine: engineAnswering({ error: 'records must be a list' }) }).corpus(), /^Error: records must be a list$/);
  });
});

test('the export is the format and the records, indented by two, with a final line break', () => {
  assert.equal(
    fileText(recordDocument([{ at: 1 }])),
    '{\n  "format": "kiv.zuverur.telemetry/1",\n  "records": [\n    {\n      "at": 1\n    }\n  ]\n}\n',
  );
});

test('a proposal’s entry: its codes once each in order, its verdict, repairs, shots and receipt', () => {
  const fields = proposalFields(
    {
      qasm: 'qubit q;\n',
      lint: { ok: false, code: 'Q101' },
      job: { request: { qasm: 'qubit q;\n', shots: 100, intent: { distribution: { 0: 1 } } }, result: { receipt: { digest: 'ab' } } },
      verdict: { level: 'parsed', holds: null, refusal: { codes: ['Q101', 'J020'] }, parsed: { diagnostics: [{ code: '' }, { code: 'Q7' }] }, repairs: [{ code: 'R1' }] },
    },
    { model: '', task: 'fix it' },
  );
  assert.deepEqual(fields, {
    model: null,
    task: 'fix it',
    program: 'qubit q;\n',
    codes: ['Q101', 'J020', 'Q7'],
    repairs: ['R1'],
    decision: 'pending',
    intent: { distribution: { 0: 1 } },
    run: { shots: 100 },
    verdict: { level: 'parsed', holds: null },
    receipt: 'ab',
  });
});
