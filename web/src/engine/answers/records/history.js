// The reader of the engine's `history` answers, by operation: a new history and its version
// (start, commit, propose, merge), the log with its check, the changes between two texts,
// the text with changes applied, who wrote what (blame), a job checked against the history
// (whether it was recomputed from a version, which, and the problems), and the attestation
// handed on whole. Answers {ok: true, value} with the value in the shape the Versions pane
// uses, or {ok: false, error}.
import { answered, isObject } from '../reading.js';
import { countOf, failureOf, isText, listOf, unreadable } from './members.js';

const COMMAND = 'history';

function newVersion(answer) {
  const versions = answer.history?.versions;
  if (!Array.isArray(versions) || !versions.every((v) => isObject(v) && isText(v.id))) return unreadable(COMMAND, 'holds no list of versions');
  if (!versions.some((v) => v.id === answer.version)) return unreadable(COMMAND, `names a version it does not hold (${answer.version})`);
  return answered({ history: answer.history, version: answer.version });
}

function log(answer) {
  const entries = listOf(answer.versions)
    .filter((e) => isObject(e) && isText(e.id))
    .map((e) => ({ ...e, added: countOf(e.added), removed: countOf(e.removed), head: e.head === true, sealed: e.sealed === true }));
  const check = isObject(answer.check) ? answer.check : {};
  // Each version's signer (the did:key its seal names, null for none), where the engine says.
  const signers = listOf(check.signers).map((did) => (isText(did) ? did : null));
  return answered({ versions: entries, check: { ok: check.ok === true, problems: listOf(check.problems), signers } });
}

function changes(answer) {
  if (!Array.isArray(answer.changes)) return unreadable(COMMAND, 'holds no list of changes');
  const list = answer.changes.map((c) => ({ ...c, removed: listOf(c?.removed), added: listOf(c?.added) }));
  return answered({ changes: list });
}

function apply(answer) {
  return isText(answer.source) ? answered({ source: answer.source }) : unreadable(COMMAND, 'holds no text');
}

// Who wrote what: the whole answer for the editor's hands, its authorship with every count
// given (none when the program did not read).
function blame(answer) {
  const a = answer.authorship;
  if (!isObject(a)) return answered({ ...answer, authorship: null });
  const of = { gates: countOf(a.of?.gates), lines: countOf(a.of?.lines) };
  const contributors = listOf(a.contributors)
    .filter(isObject)
    .map((c) => ({ ...c, gates: countOf(c.gates), lines: countOf(c.lines) }));
  return answered({ ...answer, authorship: { ...a, of, contributors } });
}

// A job checked against the history: {ok, version, problems} as the run's account shows it
// (ok here whether the job holds against the history, not whether the answer read).
function checkJob(answer) {
  return answered({ ok: answer.ok === true, version: isText(answer.version) ? answer.version : null, problems: listOf(answer.problems).map(String) });
}

const READERS = { start: newVersion, commit: newVersion, propose: newVersion, merge: newVersion, log, changes, apply, blame, check_job: checkJob };

// name: the operation asked; answer: the decoded answer.
export function readHistory(name, answer) {
  const failure = failureOf(COMMAND, answer);
  if (failure) return failure;
  const reader = READERS[name];
  return reader ? reader(answer) : answered(answer);
}
