// The assistant: a model on the person's server, run in a loop of tool calls that the
// system's own engine answers. Its final answer is cleaned, the programs it proposes are
// linted, run and given the engine's verdict before anything offers them, and the figures in
// it that no tool produced are listed.
import './assistant-area.js';
import { TOOLS } from './assistant-tools.js';
import {
  ALTERNATIVES_PROMPT,
  GENERATORS_PROMPT,
  exploreRequest,
  ideasOf,
  improveRequest,
  plainMath,
  proposeRequest,
  ruled as rulesOf,
  systemPrompt,
} from './assistant-prompts.js';
import { text as pageText } from '../../texts/index.js';
import { messageOf } from '../../../engine/operations.js';
import { readChat } from '../../../engine/answers/programs/chat.js';
import { readDraw } from '../../../engine/answers/programs/draw.js';
import { readLint } from '../../../engine/answers/programs/lint.js';
import { valueOf } from '../../../engine/answers/value-of.js';
import { readRun } from '../../../engine/answers/programs/run.js';
import { readVerdict } from '../../../engine/answers/programs/verdict.js';
import { exchangeHistory, questionRecord } from './assistant-state.js';

export const TURNS = 8;
export const HISTORY_KEPT = 12;
export const TOOL_ANSWER_CHARS = 6000;
export const TEMPERATURE = 0.2;
export const DEFAULT_SHOTS = 1000;
const SUMMARY_OUTCOMES = 16;
const DRAW_WIDTH = 80;
const RUN_MEMBERS = ['shots', 'observables', 'amplitudes', 'method', 'intent'];
const FENCE = '```';

const present = (value) => value !== undefined && value !== null && !(Array.isArray(value) && value.length === 0);
const has = (object, key) => object !== null && typeof object === 'object' && Object.prototype.hasOwnProperty.call(object, key);
const program = (text) => `${String(text).trim()}\n`;

// A tool answer as the model gets it: its JSON text, cut past 6000 characters.
export function cutAnswer(json, limit = TOOL_ANSWER_CHARS) {
  return json.length <= limit ? json : `${json.slice(0, limit)}… (${json.length - limit} more characters)`;
}

// What the model is shown of a run.
export function jobSummary(job) {
  if (!job || typeof job !== 'object') return null;
  const summary = {};
  for (const key of ['method', 'why']) if (has(job, key)) summary[key] = job[key];
  const result = job.result ?? {};
  for (const key of ['accuracy', 'qubits', 'gates']) if (has(result, key)) summary[key] = result[key];
  if (has(result, 'counts') && result.counts && typeof result.counts === 'object') {
    // The most frequent outcomes; among equal counts the earlier one in the result.
    const ranked = Object.entries(result.counts)
      .map((entry, at) => [entry, at])
      .sort(([[, a], i], [[, b], j]) => b - a || i - j)
      .slice(0, SUMMARY_OUTCOMES)
      .map(([entry]) => entry);
    summary.counts = Object.fromEntries(ranked);
  }
  for (const key of ['distinct_outcomes', 'expectations']) if (has(result, key)) summary[key] = result[key];
  if (has(result, 'amplitudes')) {
    summary.amplitudes = Array.isArray(result.amplitudes) ? result.amplitudes.slice(0, SUMMARY_OUTCOMES) : result.amplitudes;
  }
  for (const key of ['dynamic', 'warning']) if (has(result, key)) summary[key] = result[key];
  if (has(result, 'verdict') && result.verdict && typeof result.verdict === 'object') {
    const v = result.verdict;
    const verdict = {};
    for (const key of ['level', 'holds', 'statement']) if (has(v, key)) verdict[key] = v[key];
    if (Array.isArray(v.intent)) {
      verdict.intent = v.intent.map((entry) => {
        const reduced = {};
        for (const key of ['kind', 'outcome', 'strength', 'how', 'distance']) if (has(entry, key)) reduced[key] = entry[key];
        return reduced;
      });
    }
    summary.verdict = verdict;
  }
  return summary;
}

// The run settings a tool call or proposal carries: the members given, 1000 shots when it
// asks for no shots, observables or amplitudes.
export function runSettings(args) {
  const settings = {};
  for (const key of RUN_MEMBERS) if (present(args?.[key])) settings[key] = args[key];
  if (!('shots' in settings) && !('observables' in settings) && !('amplitudes' in settings)) settings.shots = DEFAULT_SHOTS;
  return settings;
}

// The request of plan_job and run_job: the program with the settings, the engine's verdict
// asked for when no intent is given.
export function toolRequest(qasm, settings) {
  const request = { qasm, ...settings };
  if (!('intent' in settings)) request.verdict = true;
  return request;
}

// The answer's text without the model's thinking, trimmed, its TeX made plain.
export function cleanAnswer(content) {
  return plainMath(String(content ?? '').replace(/<think>[^]*?<\/think>\s*/g, '').trim());
}

// The programs of an answer: every fenced block (bare or marked qasm, openqasm or openqasm3
// in any case) that holds the word qubit, qreg or OPENQASM.
export function answerPrograms(answer) {
  const blocks = /```(?:qasm|openqasm3|openqasm)?[ \t]*\r?\n([^]*?)```/gi;
  const programs = [];
  for (const [, body] of String(answer).matchAll(blocks)) {
    if (/\b(?:qubit|qreg|OPENQASM)\b/.test(body)) programs.push(program(body));
  }
  return programs;
}

// The numbers of an answer that no source holds: outside program blocks, not a lone digit,
// each listed once, as written.
export function unsourcedNumbers(answer, sources) {
  const prose = String(answer).replace(/```[^]*?```/g, ' ');
  const numbers = /(?<![A-Za-z0-9_.])(?:\d+(?:\.\d+)?|\.\d+)%?/g;
  const listed = [];
  for (const [written] of prose.matchAll(numbers)) {
    const bare = written.replace(/%$/, '');
    if (/^\d$/.test(written)) continue;
    if (sources.includes(bare) || listed.includes(written)) continue;
    listed.push(written);
  }
  return listed;
}

// A run's job, or a failure with the reason when the answer is not one.
async function ranJob(engine, request) {
  return valueOf(readRun(await engine.run(request)));
}

// One tool call answered by the engine. ctx: the context read once by the question that calls
// the tool; read now when not given. The engine's answers go to the model as they are, but
// for a drawing (its text) and a run (its summary).
async function runTool(ai, name, args, ctx = null) {
  const { engine } = ai;
  const { qasm: P = '', job: J = null, last: L = null } = ctx ?? (await ai.context()) ?? {};
  const the = typeof args?.qasm === 'string' && args.qasm !== '' ? args.qasm : P;
  switch (name) {
    case 'get_program':
      return { qasm: P, job: J, last_result: jobSummary(L) };
    case 'lint_qasm':
      return engine.lint(the);
    case 'critique_qasm':
      return engine.critique(the);
    case 'check_equivalent':
      return engine.equivalent(args?.a || P, args?.b || P);
    case 'classical_shortcuts':
      return engine.shortcuts(the, args?.thorough === true);
    case 'novelty_qasm':
      return engine.novelty({
        qasm: the,
        against: the.trim() === P.trim() ? [] : [{ name: 'the program in the editor', qasm: P }],
      });
    case 'draw_circuit': {
      return { text: valueOf(readDraw(await engine.draw(the, DRAW_WIDTH))).text };
    }
    case 'plan_job':
      return engine.plan(toolRequest(the, runSettings(args)));
    case 'run_job':
      return jobSummary((await ranJob(engine, toolRequest(the, runSettings(args)))).job);
    default:
      throw new Error(`no tool ${name}`);
  }
}

// The engine's verdict on a proposal that did not run, or null when it gives none: the
// proposal then shows its refusal's own words.
async function refusedVerdict(engine, request, error) {
  if (typeof engine.verdict !== 'function') return null;
  try {
    const read = readVerdict(await engine.verdict({ request, error }, null));
    return read.ok ? read.value : null;
  } catch {
    return null;
  }
}

// One proposal linted, run and judged: a sealed verdict from its run, else the verdict of
// its refusal.
async function judgedProposal(engine, [qasm, lint], settingsFor, J) {
  const proposal = { qasm, lint, verdict: null, sealed: false };
  if (!lint.ok) {
    proposal.verdict = await refusedVerdict(engine, { qasm }, lint.error);
    return proposal;
  }
  const settings = settingsFor.get(qasm.trim()) ?? {
    shots: J?.shots ?? DEFAULT_SHOTS,
    ...(present(J?.observables) ? { observables: J.observables } : {}),
  };
  const request = toolRequest(qasm, settings);
  try {
    const ran = await ranJob(engine, request);
    proposal.job = ran.job;
    const verdict = readVerdict(ran.result?.verdict);
    proposal.verdict = verdict.ok ? verdict.value : null;
    proposal.sealed = verdict.ok;
  } catch (failure) {
    proposal.error = messageOf(failure);
    proposal.verdict = await refusedVerdict(engine, request, proposal.error);
  }
  return proposal;
}

// The arguments of a tool call: its JSON object, or none when it is not one (the tool then
// works on the editor's program, and its answer shows the model what it was given).
function callArguments(call) {
  try {
    const args = JSON.parse(call?.function?.arguments ?? '');
    return args !== null && typeof args === 'object' && !Array.isArray(args) ? args : {};
  } catch {
    return {};
  }
}

// The model's tool calls answered in order, each answer (or its failure) told to the model.
async function answerCalls(ai, calls, record, onEvent) {
  for (const call of calls) {
    const args = callArguments(call);
    const name = call?.function?.name;
    let result;
    try {
      result = await runTool(ai, name, args, record.context);
    } catch (failure) {
      result = { error: messageOf(failure) };
    }
    record.used(name, args, runSettings(args));
    onEvent({ type: 'tool', name, args, result });
    const json = JSON.stringify(result) ?? 'null';
    record.messages.push({ role: 'tool', tool_call_id: call?.id, content: cutAnswer(json) });
    record.sources.push(JSON.stringify(args), json);
  }
}

// The model's final answer: its programs linted (one that does not read sent back once),
// then judged and the answer told. Answers false when the model was asked again.
async function finalAnswer(ai, question, message, usage, record, onEvent) {
  const cleaned = cleanAnswer(message.content);
  let programs = answerPrograms(cleaned);
  if (programs.length === 0 && record.lastUsed() !== null) programs = [record.lastUsed()];
  const linted = [];
  for (const qasm of programs) linted.push([qasm, readLint(await ai.engine.lint(qasm))]);
  const unread = linted.find(([, lint]) => !lint.ok);
  if (unread && record.retry()) {
    const { error } = unread[1];
    onEvent({ type: 'retry', error });
    record.messages.push({
      role: 'user',
      content: `The engine could not read the program you proposed: ${error}. Give the corrected whole program in one ${FENCE}qasm block.`,
    });
    return false;
  }
  const proposals = [];
  for (const entry of linted) proposals.push(await judgedProposal(ai.engine, entry, record.settingsFor, record.context.job));
  ai.history.add(question, cleaned);
  onEvent({ type: 'answer', text: cleaned, proposals, usage, unsourced: unsourcedNumbers(cleaned, record.sources.join(' ')) });
  return true;
}

// One question: up to eight rounds of the model calling tools, ending at its final answer.
async function ask(ai, question, onEvent = () => {}) {
  const { model, text } = ai;
  const ctx = (await ai.context()) ?? {};
  const context = { qasm: typeof ctx.qasm === 'string' ? ctx.qasm : '', job: ctx.job ?? null, last: ctx.last ?? null };
  const paragraph = await rulesOf(ai.rules);
  const record = questionRecord(context, [
    { role: 'system', content: systemPrompt(ai.stance()) },
    ...ai.history.messages(),
    { role: 'user', content: `${question}${paragraph}\n\n(The program in the editor:)\n${FENCE}qasm\n${context.qasm}\n${FENCE}` },
  ], [context.qasm, JSON.stringify(context.job ?? {}), JSON.stringify(jobSummary(context.last) ?? {})]);
  for (let turn = 0; turn < TURNS; turn += 1) {
    const body = { messages: record.messages, tools: TOOLS, tool_choice: turn === 0 ? 'required' : 'auto', temperature: TEMPERATURE };
    if (model.name) body.model = model.name;
    const { message, usage } = valueOf(readChat(await model.chat(body)));
    if (!message) throw new Error(text('assistant.no_answer'));
    const calls = message.tool_calls.length > 0 ? message.tool_calls : null;
    record.messages.push({ role: 'assistant', content: message.content, ...(calls ? { tool_calls: calls } : {}) });
    if (calls) await answerCalls(ai, calls, record, onEvent);
    else if (await finalAnswer(ai, question, message, usage, record, onEvent)) return;
  }
  throw new Error(text('assistant.kept_calling'));
}

// One request without tools: the ideas and programs of the answer.
async function muse(ai, prompt, temperature, system = ALTERNATIVES_PROMPT) {
  const { model } = ai;
  const body = {
    ...(model.name ? { model: model.name } : {}),
    temperature,
    messages: [
      { role: 'system', content: system },
      { role: 'user', content: prompt },
    ],
  };
  return ideasOf(cleanAnswer(valueOf(readChat(await model.chat(body))).message?.content ?? ''));
}

// engine: the generator-aware engine client; model: a model client; context () → {qasm, job,
// last}; stance () → a stance key; rules () → a promise of the person's rules.
export function createAssistant({ engine, model, context, stance = () => 'questions', rules = async () => [], text = pageText }) {
  const ai = { engine, model, context, stance, rules, text, history: exchangeHistory(HISTORY_KEPT) };
  return {
    ask: (question, onEvent) => ask(ai, question, onEvent),
    tool: (name, args, ctx) => runTool(ai, name, args, ctx),
    muse: (prompt, temperature, system) => muse(ai, prompt, temperature, system),
    improve: async (source, n = 3) => muse(ai, improveRequest(source, n, await rulesOf(rules)), 0.4),
    explore: async (source, aim, n = 4) => muse(ai, exploreRequest(source, aim, n, await rulesOf(rules)), 0.9),
    propose: (specification, entries, n = 3) => muse(ai, proposeRequest(specification, entries, n), 0.9, GENERATORS_PROMPT),
    ruled: () => rulesOf(rules),
    history: () => ai.history.messages(),
    model,
  };
}
