import assert from 'node:assert/strict';
import { test } from 'node:test';
import { correctnessRecord, countLine, fileText, proposalFields, recordDocument } from './correctness-record.js';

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
    const record = correctnessRecord({ engine: engineAnswering((a) => ({ ...a.fields, checked: true }), calls), now: () => 5 });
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
