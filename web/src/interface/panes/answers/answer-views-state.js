// The answer view's state: the text received so far and how many line breaks it holds (a new
// one asks for a fresh reading), the statements already settled (drawn, refused or left out),
// each settled statement's value, and the engine calls the view makes (`answer`'s readings,
// values, marker and prompt, a program's layout, a seal's `verify`), each answer read as it
// arrives. No elements: the view renders what this holds.
import { callFailed } from '../../../engine/operations.js';
import { answered } from '../../../engine/answers/reading.js';
import { readAnswer } from '../../../engine/answers/views/answer.js';
import { readLayout } from '../../../engine/answers/views/layout.js';
import { readVerify } from '../../../engine/answers/views/verify.js';

const lineBreaks = (s) => (s.match(/\n/g) ?? []).length;

export function answerState() {
  let received = '';
  let breaks = 0;
  let settled = new Set();
  let values = {};

  return {
    received: () => received,
    values: () => values,
    // Adds a piece of the answer; true when it brought a new line break.
    add(piece) {
      received += piece;
      const now = lineBreaks(received);
      if (now === breaks) return false;
      breaks = now;
      return true;
    },
    reset() {
      received = '';
      breaks = 0;
      settled = new Set();
      values = {};
    },
    // What each statement of a reading (read by the answer reader) is to show now, in the
    // reading's order: "dropped" (left out), "pending" (with the names it still waits on) or
    // "ready" (its value is to be asked for); a statement settled before is not listed again,
    // and the dropped and ready ones are settled by this.
    steps(reading) {
      const byName = new Map(reading.statements.map((s) => [s.name, s]));
      const steps = [];
      for (const name of reading.order) {
        const statement = byName.get(name);
        if (!statement || settled.has(name)) continue;
        if (statement.status === 'dropped') {
          settled.add(name);
          steps.push({ name, statement, step: 'dropped' });
        } else if (statement.status !== 'ready') {
          const waiting = statement.deps.filter((d) => byName.get(d)?.status !== 'ready');
          steps.push({ name, statement, step: 'pending', waiting });
        } else {
          settled.add(name);
          steps.push({ name, statement, step: 'ready' });
        }
      }
      return steps;
    },
    keep(name, value) {
      values[name] = value;
    },
    // The names, of those given, that never settled.
    unsettled: (names) => names.filter((name) => !settled.has(name)),
  };
}

// The reading of the text received so far ("snapshot"), or of the whole of it ("parse").
export const askReading = async (engine, complete, received) => readAnswer(complete ? 'parse' : 'snapshot', await engine.answer(complete ? 'parse' : 'snapshot', { text: received }));

// A program's layout, read.
export const askLayout = async (engine, qasm) => readLayout(await engine.layout(qasm));

// A statement's value as its card shows it, read: a program's drawing ({layout}, or why it
// could not be drawn, a failed call as its failure) as the value of a program statement, else
// the engine's value of the statement in the text received.
export async function statementValue(engine, statement, received, complete) {
  if (statement.kind !== 'program') return readAnswer('value', await engine.answer('value', { text: received, name: statement.name, complete }));
  let layout;
  try {
    layout = await askLayout(engine, statement.qasm);
  } catch (failure) {
    return answered(callFailed(failure));
  }
  return answered(layout.ok ? { ok: true, value: { layout: layout.value } } : layout);
}

// The receipt marker line of a sealed answer, read.
export const askMarker = async (engine, args) => readAnswer('marker', await engine.answer('marker', args));

// The rules of the answer layer for a model, read.
export const askPrompt = async (engine) => readAnswer('prompt', await engine.answer('prompt', {}));

// A sealed answer's `verify`, read (a call that fails, even at once, rejects).
export const askVerify = (engine, sealed) =>
  Promise.resolve()
    .then(() => engine.verify(sealed))
    .then(readVerify);
