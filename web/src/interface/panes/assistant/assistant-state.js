// The assistant's state without the DOM: the exchange it keeps between questions, the record
// of one question while the model calls tools, and the desktop's keeping of a model server's
// credential.
import { callFailed } from '../../../engine/operations.js';
import { readModelCredential } from '../../../engine/answers/programs/model-credential.js';

// The exchange kept between questions: each question as asked and its cleaned answer, the
// newest `kept` messages.
export function exchangeHistory(kept) {
  const messages = [];
  return {
    add(question, answer) {
      messages.push({ role: 'user', content: question }, { role: 'assistant', content: answer });
      messages.splice(0, Math.max(0, messages.length - kept));
    },
    messages: () => messages.slice(),
  };
}

const program = (text) => `${String(text).trim()}\n`;

// One question's record: context {qasm, job, last} read once; messages, the conversation sent
// to the model; sources, the texts a number of the answer may come from. used (name, args,
// settings) notes a tool call: the last program it used other than the editor's (the
// proposal when the answer holds none), and a run's settings by its program. retry () answers true once:
// an unreadable proposal is sent back one time.
export function questionRecord(context, messages, sources) {
  const settingsFor = new Map();
  let lastUsed = null;
  let retried = false;
  return {
    context,
    messages,
    sources,
    settingsFor,
    lastUsed: () => lastUsed,
    used(name, args, settings) {
      const used = typeof args.qasm === 'string' ? args.qasm.trim() : '';
      if (used !== '' && used !== context.qasm.trim()) lastUsed = program(used);
      if (name === 'run_job') settingsFor.set(used !== '' ? used : context.qasm.trim(), settings);
    },
    retry() {
      if (retried) return false;
      retried = true;
      return true;
    },
  };
}

// The stuck clock: a problem starts it once (a second problem while it runs changes nothing);
// when it runs out while the problem stands, onStuck is called; a program that reads stops it.
export function stuckClock({ delay, onStuck, setTimer = setTimeout, clearTimer = clearTimeout }) {
  let since = null;
  let timer = null;
  return {
    problem() {
      if (since !== null) return;
      since = Date.now();
      timer = setTimer(() => {
        if (since !== null) onStuck();
      }, delay());
    },
    reads() {
      since = null;
      clearTimer(timer);
    },
  };
}

// A model server's credential handed to the desktop to keep: {ok: true} once kept, or {ok:
// false, error}, the desktop's refusal or why the call failed.
export async function handCredential(engine, address, credential) {
  try {
    return readModelCredential(await engine.modelCredential(address, credential));
  } catch (failure) {
    return callFailed(failure);
  }
}
