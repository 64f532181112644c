// The reader of `answer`'s answers, which come as the engine gave them, by the call: "parse" and
// "snapshot" (the reading of an answer: its root, its statements in order, each with the names
// it waits on, and its diagnostics; `error` the reason the text could not be read, else null),
// "value" (a statement's value: ok true with the value, or ok false with the refusal's error
// and code), "marker" (the receipt marker line) and "prompt" (the rules for a model). Each is
// {ok: true, value} with what is read, or {ok: false, error}.
import { answered, failed } from '../reading.js';
import { isObject, listMember, objectAnswer, reader, refusal, stop, textOrNull } from './shape.js';

const count = (value) => (Number.isInteger(value) && value >= 0 ? value : 0);

function readStatement(statement) {
  if (!isObject(statement) || typeof statement.name !== 'string') throw stop('answer', 'a statement has no name');
  return { ...statement, deps: listMember('answer', statement, 'deps') };
}

function readReading(given) {
  const refused = refusal(given);
  if (refused !== null) return answered({ ...given, error: refused, root: '', order: [], statements: [], diagnostics: [], errors: 0, warnings: 0 });
  const diagnostics = listMember('answer', given, 'diagnostics');
  if (!diagnostics.every(isObject)) throw stop('answer', 'a diagnostic is not an object');
  return answered({
    ...given,
    error: null,
    root: textOrNull(given.root) ?? '',
    order: listMember('answer', given, 'order').map(String),
    statements: listMember('answer', given, 'statements').map(readStatement),
    diagnostics,
    errors: count(given.errors),
    warnings: count(given.warnings),
  });
}

// A statement's value, as the card shows it: ok true with the value, or ok false with the
// engine's refusal of the statement; its codes (the refusals met on the way) are kept for the
// correctness record.
function readValue(given) {
  const codes = listMember('answer', given, 'codes');
  if (given.ok === true) return answered({ ...given, ok: true, codes });
  return answered({ ...given, ok: false, error: refusal(given) ?? 'the engine gave no value', codes });
}

function readText(member) {
  return (given) => {
    const refused = refusal(given);
    if (refused !== null) return failed(refused);
    if (typeof given[member] !== 'string') throw stop('answer', `the answer carries no "${member}"`);
    return answered(given);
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
  return read.ok ? answered({ ...read.value, signer: markerSigner(read.value.marker) }) : read;
}

const READERS = { parse: readReading, snapshot: readReading, value: readValue, marker: readMarker, prompt: readText('prompt') };

export const readAnswer = reader((name, answer) => {
  const read = READERS[name];
  if (!read) throw stop('answer', `no call "${name}"`);
  return read(objectAnswer(`answer ${name}`, answer));
});
