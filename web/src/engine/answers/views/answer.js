// The reader of `answer`'s answers, which come as the engine gave them, by the call: "parse" and
// "snapshot" (the reading of an answer: its root, its statements in order, each with the names
// it waits on, and its diagnostics; `error` the reason the text could not be read, else null),
// "value" (a statement's value: ok true with the value, or ok false with the refusal's error
// and code), "marker" (the receipt marker line) and "prompt" (the rules for a model).
import { isObject, listMember, objectAnswer, refusal, textOrNull, unreadable } from './shape.js';

const count = (value) => (Number.isInteger(value) && value >= 0 ? value : 0);

function readStatement(statement) {
  if (!isObject(statement) || typeof statement.name !== 'string') throw unreadable('answer', 'a statement has no name');
  return { ...statement, deps: listMember('answer', statement, 'deps') };
}

function readReading(given) {
  const refused = refusal(given);
  if (refused !== null) return { ...given, error: refused, root: '', order: [], statements: [], diagnostics: [], errors: 0, warnings: 0 };
  const diagnostics = listMember('answer', given, 'diagnostics');
  if (!diagnostics.every(isObject)) throw unreadable('answer', 'a diagnostic is not an object');
  return {
    ...given,
    error: null,
    root: textOrNull(given.root) ?? '',
    order: listMember('answer', given, 'order').map(String),
    statements: listMember('answer', given, 'statements').map(readStatement),
    diagnostics,
    errors: count(given.errors),
    warnings: count(given.warnings),
  };
}

// A value's codes (the refusals met on the way) are kept for the correctness record.
function readValue(given) {
  const codes = listMember('answer', given, 'codes');
  if (given.ok === true) return { ...given, ok: true, codes };
  return { ...given, ok: false, error: refusal(given) ?? 'the engine gave no value', codes };
}

function readText(member) {
  return (given) => {
    const refused = refusal(given);
    if (refused !== null) throw new Error(refused);
    if (typeof given[member] !== 'string') throw unreadable('answer', `the answer carries no "${member}"`);
    return given;
  };
}

// The marker line is "]]>kiv:receipt " and a JSON object whose "receipt" names the key that
// signed it, or is null when the seal had no receipt to carry.
const MARKER_PREFIX = ']]>kiv:receipt ';

function markerSigner(line) {
  if (!line.startsWith(MARKER_PREFIX)) return null;
  let carried;
  try {
    carried = JSON.parse(line.slice(MARKER_PREFIX.length));
  } catch {
    return null;
  }
  const key = isObject(carried) && isObject(carried.receipt) ? carried.receipt.key : null;
  return typeof key === 'string' && key !== '' ? key : null;
}

// The marker line and the key its receipt names (null when it names none).
function readMarker(given) {
  const read = readText('marker')(given);
  return { ...read, signer: markerSigner(read.marker) };
}

const READERS = { parse: readReading, snapshot: readReading, value: readValue, marker: readMarker, prompt: readText('prompt') };

export function readAnswer(name, answer) {
  const read = READERS[name];
  if (!read) throw unreadable('answer', `no call "${name}"`);
  return read(objectAnswer(`answer ${name}`, answer));
}
