// What the study pane works out without the page: the protocol on offer from the engine's read
// answers, the counts of a kept record, the probe list with the ones done before, the newest
// version an ownership answer belongs to, the file a sealed record is saved as, and the
// engine's `study` asked and read (a protocol file opened and assigned in that order).
import { callFailed } from '../../../engine/operations.js';
import { answered } from '../../../engine/answers/reading.js';
import { readStudy } from '../../../engine/answers/records/study.js';
import { valueOf } from '../../../engine/answers/value-of.js';

// A protocol on offer: what the pane says of it and what joining it needs.
export function offerOf(sealed, opened, assignment) {
  const { protocol, digest, signer = null } = opened;
  return {
    study: protocol.study,
    // Whose protocol it is: the researcher's key, never the person's work.
    signer,
    hypotheses: protocol.hypotheses,
    conditions: protocol.conditions.length,
    digest: digest.slice(0, 16),
    primary: protocol.primary,
    // The store's join: the sealed protocol, its digest, its study, the assignment, its signer.
    join: [sealed, digest, protocol.study, assignment, signer],
    flags: assignment.flags,
  };
}

// What a record holds, counted; `any` when there is something to forget.
export function recordCounts(record) {
  const counts = { choices: record.choices.length, probes: record.probes.length, answers: record.ownership.length };
  return { ...counts, any: counts.choices + counts.probes + counts.answers > 0 };
}

// The probes to choose from, each marked when the record holds an answer to it.
export function probeChoices(probes, record) {
  const done = new Set(record.probes.map((p) => p.probe));
  return probes.map((p) => ({ ...p, done: done.has(p.probe) }));
}

// The version an ownership answer speaks of: the newest of the history, none without one.
export const newestVersion = (history) => history?.versions.at(-1)?.id ?? null;

// The file of a sealed record: named by the last 12 characters of the participant.
export const recordFile = (sealed) => `study-record-${sealed.participant.slice(-12)}.json`;

// One study operation, its answer read as it arrives: {ok: true, value} or {ok: false, error}
// (a call that fails rejects).
export const askStudy = async (engine, name, args) => readStudy(name, await engine.study(name, args));

// A protocol file's text opened by the engine, then the person (signer (): their did:key)
// assigned a condition: {ok: true, value: the offer (offerOf)}, or {ok: false, error} for a
// text that is no JSON, a refusal, or a call or signer that failed.
export async function askProtocol(engine, text, signer) {
  try {
    const sealed = JSON.parse(text);
    const opened = valueOf(await askStudy(engine, 'open_protocol', { sealed }));
    const participant = await signer();
    const assignment = valueOf(await askStudy(engine, 'assign', { sealed, participant }));
    return answered(offerOf(sealed, opened, assignment));
  } catch (failure) {
    return callFailed(failure);
  }
}
