import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { finalAnswer, startChatServer, toolCalls } from '../../../../test/harness/chat-server.js';
import { cleanAnswer, createAssistant, cutAnswer, jobSummary, unsourcedNumbers } from './assistant.js';
import { directModelClient } from './model-client.js';
import { desktopClient } from '../../../engine/desktop.js';

const BELL = 'OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n';
const GHZ = 'OPENQASM 3.0;\nqubit[3] q;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\n';

const servers = [];
after(() => Promise.all(servers.map((s) => s.close())));

// An engine client that answers from a table and records every call; a program holding
// "bad" does not read.
function recordingEngine(overrides = {}) {
  const calls = [];
  const answer = (name, value) => (...args) => {
    calls.push([name, ...args]);
    return Promise.resolve(typeof value === 'function' ? value(...args) : value);
  };
  const engine = {
    lint: answer('lint', (qasm) => (qasm.includes('bad') ? { ok: false, error: 'line 2: `bad` is not a gate' } : { ok: true, qubits: 2, gates: 2 })),
    critique: answer('critique', { ok: true }),
    equivalent: answer('equivalent', { verdict: 'equivalent' }),
    shortcuts: answer('shortcuts', { ok: true }),
    novelty: answer('novelty', {}),
    draw: answer('draw', { text: 'q0: ─H─●─' }),
    plan: answer('plan', { method: 'stabilizer' }),
    run: answer('run', (request) => ({
      status: 'done',
      method: 'stabilizer',
      why: 'Clifford only',
      request,
      result: { counts: { '00': 507, 11: 493 }, verdict: { level: 'evidence', holds: true, statement: 'It holds.' }, receipt: { digest: 'd' } },
    })),
    verdict: answer('verdict', { level: 'refused', holds: null }),
    ...overrides,
  };
  return { engine, calls };
}

async function assistantOn(script, { engine = recordingEngine().engine, name = '' } = {}) {
  const server = await startChatServer({ script });
  servers.push(server);
  const assistant = createAssistant({
    engine,
    model: directModelClient({ endpoint: `${server.address}/`, name }),
    context: () => ({ qasm: BELL, job: { shots: 200 }, last: null }),
  });
  return { server, assistant };
}

test('the first request requires a tool, later ones leave it to the model at 0.2; eight tool rounds end the question', async () => {
  const { server, assistant } = await assistantOn([toolCalls([['lint_qasm', {}]])]);
  await assert.rejects(assistant.ask('What does it do?'), { message: 'the model kept calling tools without answering' });
  const chats = server.chats();
  assert.equal(chats.length, 8);
  assert.deepEqual(chats.map((c) => c.tool_choice), ['required', 'auto', 'auto', 'auto', 'auto', 'auto', 'auto', 'auto']);
  assert.ok(chats.every((c) => c.temperature === 0.2 && c.tools.length === 9 && !('model' in c) && !('stream' in c)));
  assert.equal(server.requests[0].path, '/v1/chat/completions');
  // The question carries the program in the editor; no member beyond the loop's own.
  assert.deepEqual(Object.keys(chats[0]).sort(), ['messages', 'temperature', 'tool_choice', 'tools']);
  assert.equal(chats[0].messages[1].content, `What does it do?\n\n(The program in the editor:)\n\`\`\`qasm\n${BELL}\n\`\`\``);
});

test('a tool answer past 6000 characters reaches the model cut, with the count of the rest', async () => {
  const long = { ok: true, note: 'x'.repeat(10000 - JSON.stringify({ ok: true, note: '' }).length) };
  assert.equal(JSON.stringify(long).length, 10000);
  const { engine } = recordingEngine({ critique: async () => long });
  const { server, assistant } = await assistantOn([toolCalls([['critique_qasm', {}]]), finalAnswer('Done.')], { engine, name: 'm1' });
  await assistant.ask('Critique it');
  const tool = server.chats()[1].messages.find((m) => m.role === 'tool');
  assert.equal(tool.content, `${JSON.stringify(long).slice(0, 6000)}… (4000 more characters)`);
  assert.equal(tool.tool_call_id, 'call_0_0');
  assert.equal(server.chats()[1].model, 'm1');
  assert.equal(cutAnswer('abc', 3), 'abc');
});

test('run_job without shots, observables or amplitudes runs 1000 shots with the verdict asked for; its summary goes to the model', async () => {
  const { engine, calls } = recordingEngine();
  const events = [];
  const { server, assistant } = await assistantOn(
    [toolCalls([['run_job', { qasm: GHZ }], ['run_job', { qasm: BELL, observables: ['Z0 Z1'], intent: { distribution: { '00': 0.5, 11: 0.5 } } }]]), finalAnswer('It gives 00 and 11.')],
    { engine },
  );
  await assistant.ask('Run it', (e) => events.push(e));
  const runs = calls.filter(([name]) => name === 'run').map(([, request]) => request);
  assert.deepEqual(runs.slice(0, 2), [
    { qasm: GHZ, shots: 1000, verdict: true },
    { qasm: BELL, observables: ['Z0 Z1'], intent: { distribution: { '00': 0.5, 11: 0.5 } } },
  ]);
  const tool = events.find((e) => e.type === 'tool');
  assert.deepEqual(tool.result, { method: 'stabilizer', why: 'Clifford only', counts: { '00': 507, 11: 493 }, verdict: { level: 'evidence', holds: true, statement: 'It holds.' } });
  assert.equal(server.chats()[1].messages.filter((m) => m.role === 'tool').length, 2);
  // No program block in the answer: the last program the model used other than the editor's
  // is the proposal, run again with the settings of its tool call.
  const answer = events.at(-1);
  assert.equal(answer.type, 'answer');
  assert.deepEqual(answer.proposals.map((p) => [p.qasm, p.sealed]), [[GHZ, true]]);
  assert.deepEqual(runs[2], { qasm: GHZ, shots: 1000, verdict: true });
});

test('a proposal that does not read is sent back once; the second unreadable answer is reported with its refusal', async () => {
  const { engine, calls } = recordingEngine();
  const bad = finalAnswer('Try this:\n```qasm\nOPENQASM 3.0;\nqubit q;\nbad q;\n```');
  const events = [];
  const { server, assistant } = await assistantOn([bad, bad], { engine });
  await assistant.ask('Fix it', (e) => events.push(e));
  assert.deepEqual(events.map((e) => e.type), ['retry', 'answer']);
  assert.equal(events[0].error, 'line 2: `bad` is not a gate');
  assert.equal(
    server.chats()[1].messages.at(-1).content,
    'The engine could not read the program you proposed: line 2: `bad` is not a gate. Give the corrected whole program in one ```qasm block.',
  );
  const [proposal] = events[1].proposals;
  assert.equal(proposal.qasm, 'OPENQASM 3.0;\nqubit q;\nbad q;\n');
  assert.equal(proposal.lint.ok, false);
  assert.deepEqual([proposal.sealed, proposal.verdict.level], [false, 'refused']);
  assert.deepEqual(calls.find(([name]) => name === 'verdict')[1], { request: { qasm: proposal.qasm }, error: 'line 2: `bad` is not a gate' });
  assert.equal(calls.some(([name]) => name === 'run'), false);
  // The conversation keeps the question as asked and the cleaned answer.
  assert.deepEqual(assistant.history().map((m) => m.role), ['user', 'assistant']);
});

test('a text answer in the first round is final: cleaned, its program run with the job’s shots, its numbers checked', async () => {
  const { engine, calls } = recordingEngine();
  const events = [];
  const { assistant } = await assistantOn(
    [finalAnswer('<think>maybe 0.7</think>\n  About 73% of shots give $|00\\rangle$, 0.5 each in theory, 2 outcomes.\n```\nOPENQASM 3.0;\nqubit[2] q;\nh q[0]; // 99 ways\n```')],
    { engine },
  );
  await assistant.ask('What comes out?', (e) => events.push(e));
  const [answer] = events;
  assert.ok(answer.text.startsWith('About 73% of shots give |00⟩'));
  assert.deepEqual(answer.unsourced, ['73%', '0.5']);
  assert.deepEqual(answer.usage, { prompt_tokens: 20, completion_tokens: 7, total_tokens: 27 });
  assert.deepEqual(calls.find(([name]) => name === 'run')[1], { qasm: 'OPENQASM 3.0;\nqubit[2] q;\nh q[0]; // 99 ways\n', shots: 200, verdict: true });
});

test('numbers a source holds are not flagged; lone digits and numbers in program blocks never are', () => {
  const cases = [
    ['It is 73%.', '', ['73%']],
    ['It is 0.5.', '{"p":0.5}', []],
    ['About 50%.', '{"counts":{"00":500}}', []],
    ['Use 2 qubits.', '', []],
    ['Use 2.0 or .25 or 12', '', ['2.0', '.25', '12']],
    ['x1 q_12 v2.5 and 3.5 and 3.5', '', ['3.5']],
    ['```\nrz(0.123) q;\n```', '', []],
  ];
  for (const [answer, sources, listed] of cases) assert.deepEqual(unsourcedNumbers(answer, sources), listed, answer);
});

test('an unknown tool, or one that fails, answers the model with the error and the loop goes on', async () => {
  const { engine } = recordingEngine({ shortcuts: async () => { throw new Error('too wide'); } });
  const events = [];
  const { server, assistant } = await assistantOn([toolCalls([['fly', {}], ['classical_shortcuts', '{not json']]), finalAnswer('ok')], { engine });
  await assistant.ask('?', (e) => events.push(e));
  assert.deepEqual(events.filter((e) => e.type === 'tool').map((e) => [e.name, e.args, e.result]), [
    ['fly', {}, { error: 'no tool fly' }],
    ['classical_shortcuts', {}, { error: 'too wide' }],
  ]);
  assert.equal(server.chats().length, 2);
});

test('the answer is cleaned of thinking and TeX; a run is summarised to 16 outcomes, the earlier first on a tie', () => {
  assert.equal(cleanAnswer('<think>a</think>\n\nx <think>b</think> $\\pi$ '), 'x π');
  // (Outcomes with a leading 0, so that the object keeps them in the order given.)
  const counts = Object.fromEntries(Array.from({ length: 20 }, (_, i) => [i.toString(2).padStart(6, '0'), i < 18 ? 5 : 9]));
  const summary = jobSummary({ method: 'm', result: { counts, amplitudes: Array(20).fill({}), receipt: {} } });
  assert.deepEqual(Object.keys(summary.counts), ['010010', '010011', ...Object.keys(counts).slice(0, 14)]);
  assert.equal(summary.amplitudes.length, 16);
  assert.equal('receipt' in summary, false);
  assert.equal(jobSummary(null), null);
});

test('every tool goes to the engine client it is given: on the desktop bridge, no provider command is ever called', async () => {
  const commands = [];
  const invoke = async (command) => {
    commands.push(command);
    return JSON.stringify(command === 'run_job' ? { status: 'done', result: { counts: { 0: 1 } } } : { ok: true, text: '' });
  };
  const engine = desktopClient(invoke);
  const assistant = createAssistant({ engine, model: null, context: () => ({ qasm: BELL, job: null, last: null }) });
  const names = ['get_program', 'lint_qasm', 'critique_qasm', 'check_equivalent', 'classical_shortcuts', 'novelty_qasm', 'draw_circuit', 'plan_job', 'run_job'];
  for (const name of names) await assistant.tool(name, { qasm: GHZ, shots: 10 });
  assert.deepEqual(commands, ['lint', 'critique', 'equivalent', 'shortcuts', 'novelty', 'draw', 'plan_job', 'run_job']);
  assert.ok(!commands.some((c) => c.startsWith('provider_') || c === 'run_on_provider'));
  await assert.rejects(assistant.tool('run_on_provider', {}), { message: 'no tool run_on_provider' });
});

test('improve, explore and propose are one request each, without tools, at 0.4, 0.9 and 0.9 with their system prompts', async () => {
  const answer = finalAnswer('<think>hm</think>Idea: fewer gates\n```qasm\nOPENQASM 3.0;\nqubit[2] q;\n```');
  const { server, assistant } = await assistantOn([answer], { name: 'm2' });
  assert.deepEqual(await assistant.improve(BELL), [{ idea: 'fewer gates', qasm: 'OPENQASM 3.0;\nqubit[2] q;\n' }]);
  await assistant.explore(BELL, 'more symmetry');
  await assistant.propose({ task: 'prepares', inputs: { n: [2] }, cost: { depth: 1 } }, [{ cost: 2, source: 'qubit[n] q;' }]);
  const chats = server.chats();
  assert.deepEqual(chats.map((c) => [c.temperature, 'tools' in c, 'tool_choice' in c, c.model]), [
    [0.4, false, false, 'm2'],
    [0.9, false, false, 'm2'],
    [0.9, false, false, 'm2'],
  ]);
  assert.ok(chats[0].messages[0].content.startsWith('You propose OpenQASM 3 programs for Velmora\'s Alternatives.'));
  assert.ok(chats[1].messages[1].content.startsWith('Imagine 4 different programs in the spirit of this one, toward this aim: more symmetry.'));
  assert.ok(chats[2].messages[0].content.startsWith('You propose OpenQASM 3 generators for Velmora\'s Workbench'));
  assert.ok(chats[2].messages[1].content.startsWith('Write 3 generators that meet this specification'));
});
