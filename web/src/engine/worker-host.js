// What the engine worker does with each message, in arrival order: load the engine package
// once, keep one engine instance for the seed and memory budget, call the package for the
// operation and answer {id, ok, value} or {id, ok: false, error}; the version histories it
// answered are held for the page to name by their digest (held-histories.js).
import { OPERATIONS, answerError, messageOf } from './operations.js';
import { heldHistories } from './held-histories.js';

const BY_OP = new Map(OPERATIONS.filter((row) => row.op !== null).map((row) => [row.op, row]));

const has = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

// The answer calls by name. engine() gives the instance for those that need it.
const ANSWER_CALLS = {
  parse: ({ pkg }, args) => pkg.engine_answer_parse(args.text),
  snapshot: ({ pkg }, args) => {
    const reader = new pkg.AnswerStream();
    try {
      reader.push(args.text);
      return reader.snapshot();
    } finally {
      reader.free();
    }
  },
  value: ({ engine }, args) => engine().answer_value(args.text, args.name, Boolean(args.complete)),
  evaluate: ({ engine }, args) => engine().answer_evaluate(args.text),
  verify: ({ pkg, memoryMb }, args) => pkg.engine_answer_verify(args.text, memoryMb),
  marker: ({ pkg }, args) => pkg.engine_answer_marker(args.statement, JSON.stringify(args.sealed)),
  prompt: ({ pkg }) => pkg.engine_answer_prompt(),
};

const TELEMETRY_CALLS = {
  record: ({ pkg }, args) => pkg.engine_telemetry_record(JSON.stringify(args.fields ?? {})),
  corpus: ({ pkg }, args) => pkg.engine_telemetry_corpus(JSON.stringify(args.records ?? [])),
};

// Operations that choose their package call by the message's name.
const BY_NAME = {
  answer: { calls: ANSWER_CALLS, unknown: (name) => `no answer call ${name}` },
  telemetry: { calls: TELEMETRY_CALLS, unknown: (name) => `no telemetry call ${name}` },
};

function callPackage(row, message, context) {
  const byName = has(BY_NAME, row.op) ? BY_NAME[row.op] : null;
  if (byName) {
    const name = message.name;
    if (!has(byName.calls, name)) throw new Error(byName.unknown(name));
    return byName.calls[name](context, message.args ?? {});
  }
  const args = row.args.map((a) => a.worker(message[a.member]));
  if (row.memory) args.push(context.memoryMb);
  if (row.instance) {
    const engine = context.engine();
    return engine[row.instance](...args);
  }
  return context.pkg[`engine_${row.op}`](...args);
}

// importPackage(address): the package module; post(answer): sends an answer to the page.
export function workerHost({ importPackage, post }) {
  let loading = null;
  let engine = null;
  let engineKey = null;
  let queue = Promise.resolve();
  // The version histories this worker's engine answered, named by the page by their digest.
  const histories = heldHistories();

  // One load per worker: a message that arrives while the package loads waits for the same
  // load, and a load that failed fails every later message with the same error.
  function load(address) {
    if (!loading) {
      loading = (async () => {
        const pkg = await importPackage(address);
        if (typeof pkg.default === 'function') await pkg.default();
        return pkg;
      })();
    }
    return loading;
  }

  // One instance while the seed and the memory budget stay the same.
  function engineFor(pkg, seed, memoryMb) {
    const key = `${Array.isArray(seed) ? seed.join(',') : String(seed)}/${memoryMb}`;
    if (engine !== null && engineKey === key) return engine;
    if (engine !== null) {
      const old = engine;
      engine = null;
      old.free();
    }
    engine = new pkg.ZuverurEngine(Uint8Array.from(seed ?? []), memoryMb);
    engineKey = key;
    return engine;
  }

  async function answer(message) {
    const pkg = await load(message.pkg);
    const row = BY_OP.get(message.op);
    if (!row) throw new Error(`no operation ${message.op}`);
    const context = { pkg, memoryMb: message.memoryMb, engine: () => engineFor(pkg, message.seed, message.memoryMb) };
    const given = histories.expand(message.op, message.name, message.args);
    if (given.error !== undefined) return { id: message.id, ok: false, error: given.error };
    const text = await callPackage(row, given.named ? { ...message, args: given.args } : message, context);
    const value = JSON.parse(text);
    const error = row.workerAsIs ? null : answerError(value);
    if (error !== null) return { id: message.id, ok: false, error };
    return { id: message.id, ok: true, value: histories.took(message.op, message.name, given.args, given.named, value) };
  }

  // Every message gets exactly one reply, and a reply that cannot be posted still answers
  // its call, so the calls behind it are not held up.
  async function reply(message) {
    let answered;
    try {
      answered = await answer(message);
    } catch (failure) {
      answered = { id: message.id, ok: false, error: messageOf(failure) };
    }
    try {
      post(answered);
    } catch (failure) {
      post({ id: message.id, ok: false, error: messageOf(failure) });
    }
  }

  return {
    receive(data) {
      const message = data ?? {};
      // reply answers every call, its own failures included; what still escapes it is a
      // page that can no longer be posted to, which no reply can reach. The queue goes on.
      queue = queue.then(() => reply(message)).catch(() => {});
      return queue;
    },
  };
}
