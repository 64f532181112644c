// What the study pane works out without the page: the protocol on offer from the engine's read
// answers, the counts of a kept record, the probe list with the ones done before, the newest
// version an ownership answer belongs to, and the file a sealed record is saved as.

// A protocol on offer: what the pane says of it and what joining it needs.
export function offerOf(sealed, opened, assignment) {
  const { protocol, digest } = opened;
  return {
    study: protocol.study,
    hypotheses: protocol.hypotheses,
    conditions: protocol.conditions.length,
    digest: digest.slice(0, 16),
    primary: protocol.primary,
    // The store's join: the sealed protocol, its digest, its study, the assignment.
    join: [sealed, digest, protocol.study, assignment],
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
