import assert from 'node:assert/strict';
import { test } from 'node:test';
import { SHELL_GLOBAL } from '../shell.js';
import { desktopClient, shellInvoke } from './desktop.js';

// A command call that answers from a table (a function of the arguments, a text as it is,
// anything else as its JSON text, an Error thrown) and records every call.
function standInInvoke(answers = {}) {
  const calls = [];
  const invoke = async (command, args) => {
    calls.push({ command, args });
    if (!(command in answers)) throw new Error(`command ${command} not found`);
    let answer = answers[command];
    if (typeof answer === 'function') answer = answer(args);
    if (answer instanceof Error) throw answer;
    return typeof answer === 'string' ? answer : JSON.stringify(answer);
  };
  return { invoke, calls };
}

const job = { request: { qasm: 'OPENQASM 3.0;' }, result: { counts: { 0: 1 } } };

// [operation, the values given, the command called, its arguments]
const CALLS = [
  ['run', [{ qasm: 'x', shots: 2 }], 'run_job', { request: '{"qasm":"x","shots":2}' }],
  ['plan', [{ qasm: 'x' }], 'plan_job', { request: '{"qasm":"x"}' }],
  ['methods', [], 'methods', {}],
  ['lintWith', ['q', undefined], 'lint', { qasm: 'q', inputs: '{}' }],
  ['lintWith', ['q', { n: 3 }], 'lint', { qasm: 'q', inputs: '{"n":3}' }],
  ['verify', ['{"request":1}'], 'verify', { job: '{"request":1}' }],
  ['verify', [job], 'verify', { job: JSON.stringify(job) }],
  ['shortcuts', ['q'], 'shortcuts', { qasm: 'q', thorough: false }],
  ['targetPlace', ['q', { name: 't' }], 'target_place', { qasm: 'q', target: '{"name":"t"}' }],
  ['qec', ['code', undefined], 'qec', { op: 'code', args: '{}' }],
  ['landscape', ['run', { seed: 1 }], 'landscape', { op: 'run', request: '{"seed":1}' }],
  ['verdict', [job], 'verdict', { job: JSON.stringify(job), intent: '' }],
  ['verdict', [job, { kind: 'sampled' }], 'verdict', { job: JSON.stringify(job), intent: '{"kind":"sampled"}' }],
  ['discoverSubmit', [{ s: 1 }, { a: 1 }, 'src', undefined, 'me', undefined], 'discover_submit',
    { spec: '{"s":1}', archive: '{"a":1}', source: 'src', parent: null, proposer: 'me', note: null }],
  ['discoverSearch', [{ s: 1 }, { a: 1 }, 7, 20], 'discover_search', { spec: '{"s":1}', archive: '{"a":1}', seed: 7, evaluations: 20 }],
  ['discoverNovelty', [{ s: 1 }, { a: 1 }, 'e3'], 'discover_novelty', { spec: '{"s":1}', archive: '{"a":1}', id: 'e3' }],
  ['history', ['log', { history: [] }], 'history', { name: 'log', args: '{"history":[]}' }],
  ['novelty', [{ qasm: 'q' }], 'novelty', { args: '{"qasm":"q"}' }],
  ['visualEdit', ['q', { op: 'delete', gate: 1 }], 'visual_edit', { qasm: 'q', edit: '{"op":"delete","gate":1}' }],
  ['answer', ['prompt'], 'answer', { op: 'prompt', args: '{}' }],
  ['courseHint', ['l1', 'q', 2, 'zh-CN'], 'course_hint', { lesson: 'l1', qasm: 'q', level: 2, locale: 'zh-CN' }],
  ['saveJob', ['a.json', { b: [1] }], 'save_job', { name: 'a.json', job: '{\n  "b": [\n    1\n  ]\n}' }],
  ['saveProgram', ['program.qasm', 'q'], 'save_program', { name: 'program.qasm', text: 'q' }],
  ['chat', ['http://127.0.0.1:8080/v1', { messages: [] }], 'chat', { endpoint: 'http://127.0.0.1:8080/v1', body: '{"messages":[]}' }],
  ['models', ['http://127.0.0.1:8080/v1'], 'models', { endpoint: 'http://127.0.0.1:8080/v1' }],
  ['updateCheck', [], 'update_check', {}],
  ['updateInstall', [], 'update_install', {}],
  ['providersList', [], 'providers_list', {}],
  ['providerEstimate', ['lab', { qasm: 'q' }], 'provider_estimate', { name: 'lab', request: '{"qasm":"q"}' }],
  ['runOnProvider', ['lab', { qasm: 'q' }, false], 'run_on_provider', { name: 'lab', request: '{"qasm":"q"}', confirmCost: false, plan: null }],
  ['runOnProvider', ['lab', { qasm: 'q' }, true, { free: false }], 'run_on_provider',
    { name: 'lab', request: '{"qasm":"q"}', confirmCost: true, plan: '{"free":false}' }],
  ['providerJob', ['pj-1'], 'provider_job', { id: 'pj-1', cancel: false }],
];

test('each operation calls its command with its arguments, documents as JSON text', async () => {
  for (const [operation, values, command, args] of CALLS) {
    const { invoke, calls } = standInInvoke({ [command]: {} });
    await desktopClient(invoke)[operation](...values);
    assert.deepEqual(calls, [{ command, args }], operation);
  }
});

test("a lint of an unreadable program is the caller's answer, never a failure", async () => {
  const unreadable = { ok: false, error: 'expected `;`', code: 'E002', line: 1 };
  const { invoke } = standInInvoke({
    lint: unreadable,
    critique: { ok: false, error: 'no' },
    telemetry: { error: 'no telemetry call x' },
    convert: { error: 'not a QIR module' },
  });
  const client = desktopClient(invoke);
  assert.deepEqual(await client.lint('qubit q'), unreadable);
  assert.deepEqual(await client.lintWith('qubit q', { n: 1 }), unreadable);
  assert.deepEqual(await client.critique('qubit q'), { ok: false, error: 'no' });
  assert.deepEqual(await client.telemetry('x', {}), { error: 'no telemetry call x' });
  assert.deepEqual(await client.convert({ from: 'qir' }), { error: 'not a QIR module' });
});

test('an answer with an error fails with it; a failed command call fails with its message', async () => {
  const { invoke } = standInInvoke({
    methods: { error: 'x' },
    layout: { error: '' },
    lint: new Error('missing argument qasm'),
    draw: () => {
      throw 'the bridge is gone';
    },
    target: 'not json',
  });
  const client = desktopClient(invoke);
  await assert.rejects(client.methods(), { message: 'x' });
  assert.deepEqual(await client.layout('q'), { error: '' });
  await assert.rejects(client.lint('q'), { message: 'missing argument qasm' });
  await assert.rejects(client.draw('q', 80), { message: 'the bridge is gone' });
  await assert.rejects(client.targets(), { message: 'command targets not found' });
  await assert.rejects(client.target('t'), /^Error: target: the answer is not JSON: /);
});

test("signer answers the key's identity; cancel ignores its own failure", async () => {
  const { invoke, calls } = standInInvoke({ signer: { did: 'did:key:z6Mk' }, cancel: new Error('no run') });
  const client = desktopClient(invoke);
  assert.equal(client.where, 'this computer');
  assert.equal(await client.signer(), 'did:key:z6Mk');
  assert.equal(await client.cancel(), undefined);
  assert.deepEqual(calls.at(-1), { command: 'cancel', args: {} });
});

test("the page is on the desktop exactly when the shell's object offers its command call", async () => {
  assert.equal(shellInvoke({}), null);
  assert.equal(shellInvoke({ [SHELL_GLOBAL]: {} }), null);
  assert.equal(shellInvoke({ [SHELL_GLOBAL]: { core: { invoke: 'no' } } }), null);
  const core = {
    seen: null,
    invoke(name, args) {
      this.seen = [name, args];
      return Promise.resolve('{"methods":[]}');
    },
  };
  const invoke = shellInvoke({ [SHELL_GLOBAL]: { core } });
  assert.deepEqual(await desktopClient(invoke).methods(), { methods: [] });
  assert.deepEqual(core.seen, ['methods', {}]);
});
