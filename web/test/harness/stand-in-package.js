// A stand-in for the browser engine package, for tests of the engine worker: the package's
// shape (a default export that initialises it, the class ZuverurEngine, the class
// AnswerStream and the free functions engine_*) with answers that echo what they were given.
// It imports nothing, so a test server can hand it out as it is.
//
// Every answer is the JSON text {"fn", "args", "load"} (absent arguments as {"absent": true};
// an instance's answers add "engine" {"serial", "seed" (hexadecimal), "memoryMb"}), except
// when an argument's text holds a marker: "@error:{message}" answers {"error": message},
// "@throw:{message}" throws it, "@hang" never answers; and engine_lint of "unreadable"
// answers {"ok": false, "error", "code"} as the engine does.

// Tells one load of this module from another (a fresh worker loads it afresh).
const load = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;

export const standIn = { load, inits: 0, calls: [], engines: 0, freed: 0, streams: 0 };

export default async function init() {
  standIn.inits += 1;
}

const echoed = (value) => (value === undefined ? { absent: true } : value);
const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

function answer(fn, args, extra = {}) {
  standIn.calls.push({ fn, args });
  const texts = args.filter((a) => typeof a === 'string').join('"');
  if (texts.includes('@hang')) return new Promise(() => {});
  const thrown = /@throw:([^"@]*)/.exec(texts);
  if (thrown) throw new Error(thrown[1]);
  const error = /@error:([^"@]*)/.exec(texts);
  if (error) return JSON.stringify({ error: error[1] });
  return JSON.stringify({ fn, args: args.map(echoed), load, ...extra });
}

function freeFunction(fn) {
  return (...args) => answer(fn, args);
}

export class ZuverurEngine {
  constructor(seed, memoryMb) {
    if (!(seed instanceof Uint8Array) || seed.length !== 32) throw new Error('the seed must be 32 bytes');
    standIn.engines += 1;
    this.serial = standIn.engines;
    this.seed = hex(seed);
    this.memoryMb = memoryMb;
    this.freed = false;
  }

  call(fn, args) {
    if (this.freed) throw new Error('this engine was freed');
    return answer(fn, args, { engine: { serial: this.serial, seed: this.seed, memoryMb: this.memoryMb } });
  }

  run(...args) { return this.call('run', args); }
  plan(...args) { return this.call('plan', args); }
  methods(...args) { return this.call('methods', args); }
  compile(...args) { return this.call('compile', args); }
  estimate(...args) { return this.call('estimate', args); }
  qec(...args) { return this.call('qec', args); }
  pulse(...args) { return this.call('pulse', args); }
  landscape(...args) { return this.call('landscape', args); }
  discover_start(...args) { return this.call('discover_start', args); }
  discover_submit(...args) { return this.call('discover_submit', args); }
  discover_search(...args) { return this.call('discover_search', args); }
  history(...args) { return this.call('history', args); }
  study(...args) { return this.call('study', args); }
  answer_value(...args) { return this.call('answer_value', args); }
  answer_evaluate(...args) { return this.call('answer_evaluate', args); }

  signer_did() {
    this.call('signer_did', []);
    return JSON.stringify({ did: `did:key:stand-in-${this.serial}` });
  }

  free() {
    this.freed = true;
    standIn.freed += 1;
  }
}

export class AnswerStream {
  constructor() {
    standIn.streams += 1;
    this.pushed = [];
    this.open = true;
  }

  push(text) {
    this.pushed.push(text);
  }

  snapshot() {
    return answer('AnswerStream.snapshot', this.pushed);
  }

  free() {
    this.open = false;
    standIn.streams -= 1;
  }
}

export function engine_lint(qasm) {
  if (qasm === 'unreadable') {
    standIn.calls.push({ fn: 'engine_lint', args: [qasm] });
    return JSON.stringify({ ok: false, error: 'expected a statement', code: 'E001', line: 1, column: 1, length: 10 });
  }
  return answer('engine_lint', [qasm]);
}
export const engine_lint_with = freeFunction('engine_lint_with');
export const engine_critique = freeFunction('engine_critique');
export const engine_critique_with = freeFunction('engine_critique_with');
export const engine_draw = freeFunction('engine_draw');
export const engine_layout = freeFunction('engine_layout');
export const engine_verify = freeFunction('engine_verify');
export const engine_equivalent = freeFunction('engine_equivalent');
export const engine_convert = freeFunction('engine_convert');
export const engine_variants = freeFunction('engine_variants');
export const engine_shortcuts = freeFunction('engine_shortcuts');
export const engine_targets = freeFunction('engine_targets');
export const engine_target = freeFunction('engine_target');
export const engine_target_place = freeFunction('engine_target_place');
export const engine_estimate_verify = freeFunction('engine_estimate_verify');
export const engine_verdict = freeFunction('engine_verdict');
export const engine_repair = freeFunction('engine_repair');
export const engine_instantiate = freeFunction('engine_instantiate');
export const engine_discover_evaluate = freeFunction('engine_discover_evaluate');
export const engine_discover_novelty = freeFunction('engine_discover_novelty');
export const engine_locks = freeFunction('engine_locks');
export const engine_novelty = freeFunction('engine_novelty');
export const engine_converge = freeFunction('engine_converge');
export const engine_rewrite = freeFunction('engine_rewrite');
export const engine_taste = freeFunction('engine_taste');
export const engine_debug = freeFunction('engine_debug');
export const engine_visual_edit = freeFunction('engine_visual_edit');
export const engine_picture = freeFunction('engine_picture');
export const engine_answer_parse = freeFunction('engine_answer_parse');
export const engine_answer_verify = freeFunction('engine_answer_verify');
export const engine_answer_marker = freeFunction('engine_answer_marker');
export const engine_answer_prompt = freeFunction('engine_answer_prompt');
export const engine_telemetry_record = freeFunction('engine_telemetry_record');
export const engine_telemetry_corpus = freeFunction('engine_telemetry_corpus');
export const engine_course = freeFunction('engine_course');
export const engine_course_lesson = freeFunction('engine_course_lesson');
export const engine_course_check = freeFunction('engine_course_check');
export const engine_course_hint = freeFunction('engine_course_hint');
