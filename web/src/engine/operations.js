// The engine's operations as the page calls them, one row each: the desktop command with its
// argument names and how each value travels there, and the engine worker's operation with
// its member names and how the worker script hands each member to the engine package. Every
// host builds its operations from these rows, so a name is written here and nowhere else but
// in the list of names index.js offers before a client is made (index.test.js holds the two
// alike).
export { CANCELLED, answerError, callFailed, messageOf } from './failures.js';
export { BROWSER_WHERE } from './hosts.js';

// How a value travels. The desktop command call takes JSON documents as text; the worker
// posts plain values and its script makes the texts the package takes.
export const PLAIN = (value) => value;
export const TEXT = (value) => JSON.stringify(value);
export const TEXT_OR_EMPTY = (value) => JSON.stringify(value ?? {});
export const INDENTED_TEXT = (value) => JSON.stringify(value, null, 2);
// A job may arrive already as the text that was sealed; re-encoding it would break its seal.
export const JOB_TEXT = (value) => (typeof value === 'string' ? value : JSON.stringify(value));
export const INTENT_TEXT = (value) => (value == null ? '' : JSON.stringify(value));
export const NULL_WHEN_ABSENT = (value) => value ?? null;
export const TEXT_OR_NULL = (value) => (value == null ? null : JSON.stringify(value));
export const ABSENT_WHEN_NULL = (value) => value ?? undefined;
export const UNSIGNED_32 = (value) => Number(value) >>> 0;
export const orDefault = (fallback) => (value) => value ?? fallback;

// One argument of an operation. desktop: how it is sent to the command; worker: how the
// worker script passes it on (the desktop's way unless told). as / member: its name in the
// command's arguments / in the worker's message when it differs. fallback: the value the
// caller gets when it leaves the argument out, in every host.
function arg(name, desktop = PLAIN, { as = name, member = name, worker = desktop, fallback } = {}) {
  return { name, desktop, worker, commandName: as, member, fallback };
}

// options: op: the worker's operation (the command's name unless told; null: none in the
// browser); asIs: the answer reaches the caller whatever it holds (its callers read "ok" and
// "error" themselves); workerAsIs: the same in the worker script when it differs; pick: the
// member of the answer the caller gets; instance: the engine instance's method (the others
// are the package's free functions `engine_{op}`); memory: the memory budget goes last.
function row(name, command, args, options = {}) {
  const asIs = options.asIs ?? false;
  return {
    name,
    command,
    args,
    op: options.op === undefined ? command : options.op,
    asIs,
    workerAsIs: options.workerAsIs ?? asIs,
    pick: options.pick ?? null,
    instance: options.instance ?? null,
    memory: options.memory ?? false,
  };
}

const qasm = arg('qasm');
const named = arg('name', PLAIN, { as: 'op' });
const textArgs = (name = 'args') => arg(name, TEXT, { worker: TEXT_OR_EMPTY });
const orEmpty = (name) => arg(name, TEXT_OR_EMPTY);
const spec = arg('spec', TEXT);
const archive = arg('archive', TEXT);
const locale = arg('locale', PLAIN, { worker: orDefault('en') });

export const OPERATIONS = [
  row('run', 'run_job', [arg('request', TEXT)], { op: 'run', instance: 'run' }),
  row('plan', 'plan_job', [arg('request', TEXT)], { op: 'plan', instance: 'plan' }),
  row('methods', 'methods', [], { instance: 'methods' }),
  row('lint', 'lint', [qasm], { asIs: true }),
  row('lintWith', 'lint', [qasm, orEmpty('inputs')], { op: 'lint_with', asIs: true }),
  row('critique', 'critique', [qasm], { asIs: true }),
  row('critiqueWith', 'critique', [qasm, orEmpty('inputs')], { op: 'critique_with', asIs: true }),
  row('draw', 'draw', [qasm, arg('width', PLAIN, { worker: orDefault(100) })]),
  row('layout', 'layout', [qasm]),
  row('verify', 'verify', [arg('job', JOB_TEXT)]),
  row('equivalent', 'equivalent', [arg('a'), arg('b')]),
  // The worker script answers a conversion's {"error"} as a failure; only the desktop hands
  // it back as it is.
  row('convert', 'convert', [arg('request', TEXT)], { asIs: true, workerAsIs: false }),
  row('variants', 'variants', [qasm]),
  row('shortcuts', 'shortcuts', [qasm, arg('thorough', PLAIN, { fallback: false })]),
  row('compile', 'compile', [arg('request', TEXT)], { instance: 'compile' }),
  row('targets', 'targets', []),
  row('target', 'target', [arg('spec')]),
  row('targetPlace', 'target_place', [qasm, arg('target', TEXT)]),
  row('estimate', 'estimate', [arg('request', TEXT)], { instance: 'estimate' }),
  row('estimateVerify', 'estimate_verify', [arg('body', TEXT)]),
  row('qec', 'qec', [named, orEmpty('args')], { instance: 'qec' }),
  row('pulse', 'pulse', [named, orEmpty('args')], { instance: 'pulse' }),
  row('landscape', 'landscape', [named, orEmpty('request')], { instance: 'landscape' }),
  row('verdict', 'verdict', [arg('job', TEXT), arg('intent', INTENT_TEXT)], { memory: true }),
  row('repair', 'repair', [qasm, orEmpty('options')]),
  row('instantiate', 'instantiate', [qasm, orEmpty('inputs')]),
  row('discoverEvaluate', 'discover_evaluate', [spec, arg('source')]),
  row('discoverStart', 'discover_start', [spec], { instance: 'discover_start' }),
  row(
    'discoverSubmit',
    'discover_submit',
    [
      spec,
      archive,
      arg('source'),
      arg('parent', NULL_WHEN_ABSENT, { worker: ABSENT_WHEN_NULL }),
      arg('proposer'),
      arg('note', NULL_WHEN_ABSENT, { worker: ABSENT_WHEN_NULL }),
    ],
    { instance: 'discover_submit' },
  ),
  row(
    'discoverSearch',
    'discover_search',
    [spec, archive, arg('seed', PLAIN, { member: 'from', worker: UNSIGNED_32 }), arg('evaluations', PLAIN, { worker: UNSIGNED_32 })],
    { instance: 'discover_search' },
  ),
  row('discoverNovelty', 'discover_novelty', [spec, archive, arg('entry', PLAIN, { as: 'id' })]),
  row('history', 'history', [arg('name'), textArgs()], { instance: 'history' }),
  row('locks', 'locks', [arg('name'), textArgs()]),
  row('novelty', 'novelty', [textArgs()]),
  row('taste', 'taste', [arg('name'), textArgs()]),
  row('rewrite', 'rewrite', [arg('name'), textArgs()]),
  row('converge', 'converge', [arg('name'), textArgs()]),
  row('study', 'study', [arg('name'), textArgs()], { instance: 'study' }),
  row('debug', 'debug', [arg('name'), textArgs()]),
  row('visualEdit', 'visual_edit', [qasm, textArgs('edit')]),
  row('picture', 'picture', [qasm, arg('format')]),
  row('answer', 'answer', [named, orEmpty('args')], { asIs: true }),
  row('telemetry', 'telemetry', [named, orEmpty('args')], { asIs: true }),
  row('course', 'course', [locale]),
  row('courseLesson', 'course_lesson', [arg('lesson'), locale]),
  row('courseCheck', 'course_check', [arg('lesson'), qasm, locale], { memory: true }),
  row('courseHint', 'course_hint', [arg('lesson'), qasm, arg('level', PLAIN, { worker: UNSIGNED_32 }), locale], { memory: true }),
  row('signer', 'signer', [], { pick: 'did', instance: 'signer_did' }),
  row('saveJob', 'save_job', [arg('name'), arg('job', INDENTED_TEXT)], { op: null }),
  row('saveProgram', 'save_program', [arg('name'), arg('text')], { op: null }),
  // The desktop's road to the person's model server and its updater; the browser has
  // neither (its model client asks the server itself). Their callers read "error" themselves.
  row('chat', 'chat', [arg('endpoint'), arg('body', TEXT)], { op: null, asIs: true }),
  row('models', 'models', [arg('endpoint')], { op: null, asIs: true }),
  // The user part of the model server's address, kept in the desktop's credential store.
  row('modelCredential', 'model_credential', [arg('endpoint'), arg('credential')], { op: null }),
  row('updateCheck', 'update_check', [], { op: null, asIs: true }),
  row('updateInstall', 'update_install', [], { op: null, asIs: true }),
  // The person's own quantum providers, reached only from the desktop, which holds their
  // credentials. An answer may carry "error" beside the plan or job it is about (a price that
  // needs the person's word again); the hardware client reads "error" itself.
  row('providersList', 'providers_list', [], { op: null, asIs: true }),
  row('providerJobs', 'provider_jobs', [], { op: null, asIs: true }),
  row('providerEstimate', 'provider_estimate', [arg('name'), arg('request', TEXT)], { op: null, asIs: true }),
  row(
    'runOnProvider',
    'run_on_provider',
    [arg('name'), arg('request', TEXT), arg('confirmCost', PLAIN, { fallback: false }), arg('plan', TEXT_OR_NULL)],
    { op: null, asIs: true },
  ),
  row('providerJob', 'provider_job', [arg('id'), arg('cancel', PLAIN, { fallback: false })], { op: null, asIs: true }),
];

// The values a caller gave, with the fallbacks of the arguments it left out.
export function callValues(row, values) {
  return row.args.map((a, i) => (values[i] === undefined && a.fallback !== undefined ? a.fallback : values[i]));
}

// The caller's value of a successful answer.
export function picked(row, answer) {
  return row.pick === null ? answer : answer?.[row.pick];
}
