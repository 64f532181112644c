// The reader of the engine's `study` answers, by operation: a sealed protocol opened (what it
// studies, its hypotheses, conditions and primary measure, its digest), the condition
// assigned and its feature switches, the ownership statements, the probe tasks, a probe's
// score, the measures of a record, and a record sealed. Answers {ok: true, value} with the
// value in the shape the study pane uses, or {ok: false, error}.
import { answered, isObject } from '../reading.js';
import { failureOf, isCount, isText, unreadable } from './members.js';

const COMMAND = 'study';
const texts = (list) => list.map(String);

function openProtocol(answer) {
  const { protocol, digest } = answer;
  if (!isObject(protocol) || !isText(digest)) return unreadable(COMMAND, 'holds no protocol and digest');
  if (!Array.isArray(protocol.hypotheses) || !Array.isArray(protocol.conditions)) return unreadable(COMMAND, 'holds a protocol without hypotheses or conditions');
  return answered({
    digest,
    protocol: { ...protocol, study: String(protocol.study ?? ''), hypotheses: texts(protocol.hypotheses), primary: String(protocol.primary ?? '') },
    // The did:key of the researcher's key that sealed it, where the engine names it.
    signer: isText(answer.signer) ? answer.signer : null,
  });
}

function assign(answer) {
  const switches = isObject(answer.flags) && Object.values(answer.flags).every((on) => typeof on === 'boolean');
  if (!isText(answer.condition) || !switches) return unreadable(COMMAND, 'assigns no condition with its switches');
  return answered({ condition: answer.condition, flags: answer.flags });
}

// A list answer: the ownership statements, or the probes each with its id and task.
function statements(answer) {
  return Array.isArray(answer) ? answered({ items: texts(answer) }) : unreadable(COMMAND, 'holds no list of statements');
}
function probes(answer) {
  if (!Array.isArray(answer) || !answer.every((p) => isObject(p) && isText(p.probe))) return unreadable(COMMAND, 'holds no list of probes');
  return answered({ probes: answer.map((p) => ({ probe: p.probe, task: String(p.task ?? '') })) });
}

function scoreProbe(answer) {
  if (typeof answer.verified !== 'boolean') return unreadable(COMMAND, 'says not whether the probe was verified');
  const number = (v) => (isCount(v) ? v : null);
  return answered({
    verified: answer.verified,
    score: number(answer.score),
    cost: number(answer.cost),
    reference_cost: number(answer.reference_cost),
    failure: isText(answer.failure) ? answer.failure : null,
  });
}

const measure = (answer) => answered({ measures: answer });

function sealRecord(answer) {
  if (!isObject(answer.record)) return unreadable(COMMAND, 'holds no sealed record');
  return answered({ sealed: answer, participant: String(answer.record.participant ?? '') });
}

const READERS = { open_protocol: openProtocol, assign, ownership_items: statements, probes, score_probe: scoreProbe, measure, seal_record: sealRecord };
const LISTS = new Set(['ownership_items', 'probes']);

// name: the operation asked; answer: the decoded answer.
export function readStudy(name, answer) {
  if (LISTS.has(name)) return READERS[name](answer);
  const failure = failureOf(COMMAND, answer);
  if (failure) return failure;
  const reader = READERS[name];
  return reader ? reader(answer) : answered(answer);
}
