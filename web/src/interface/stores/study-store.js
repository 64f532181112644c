// The study record: whether the person keeps a record of how they work, the study they
// joined (its sealed protocol, digest, name, their condition and its feature settings), and
// their choices among candidates, probe answers and ownership answers. It stays in the
// page's local storage; only the person's export takes it out, sealed by the engine. A stored
// enrolment counts only once the engine has checked it (`check`): anything can write the
// page's storage, and the study fixes the person's switches and is exported under their key.
import { storedDefault } from './stored.js';
import { predictionsRecord } from './predictions.js';
import { keptRecord } from './set-aside.js';
import { callFailed, messageOf } from '../../engine/operations.js';
import { readStudy } from '../../engine/answers/records/study.js';
import { fields, flag, listOf, mapOf, matching, object, oneOf, orNull, readShape, text, whole } from './record-shape.js';

const STUDY_KEY = 'kiv.velmora.study';
// Each list keeps its newest entries only.
export const KEPT_ENTRIES = 500;

const LISTS = ['choices', 'probes', 'ownership'];

// The entries of the three lists as the page logs them, each stamped with its time.
const CHOICE = fields({ kind: oneOf('alternatives', 'workbench'), k: whole(), picked: whole(), best: whole(), at: whole() });
const PROBE = fields({ probe: text, source: text, at: whole() });
const OWNERSHIP = fields({ items: listOf(whole(1, 7)), program: orNull(text), at: whole() });

// Each member the record holds, of its kind when present and not null: the study joined (its
// sealed protocol, digest, name, condition and feature settings, when it was joined) and the
// three lists.
const STUDY_RECORD = fields(
  {},
  {
    keeping: orNull(flag),
    sealed: orNull(object),
    digest: orNull(matching(/^[0-9a-f]{64}$/)),
    study: orNull(text),
    condition: orNull(text),
    flags: orNull(mapOf(flag)),
    joined: orNull(whole()),
    choices: orNull(listOf(CHOICE)),
    probes: orNull(listOf(PROBE)),
    ownership: orNull(listOf(OWNERSHIP)),
  },
);

// The stored study record read whole, every member and every entry of its kind: {ok: true,
// value} or {ok: false, fault}. One that does not is set aside, not laid over the fresh record.
export const readStudyRecord = (value) => readShape(STUDY_RECORD, value);

// The stored record laid over the fresh one.
function startingRecord(stored) {
  const record = { ...storedDefault(STUDY_KEY), ...stored };
  for (const name of LISTS) if (!Array.isArray(record[name])) record[name] = [];
  record.keeping = record.keeping === true;
  return record;
}

// The index of the engine's best of the candidates shown: the smallest (T count, two-qubit
// gates, depth, gates) of their measures, a missing measure counting as 0; the earliest on a
// tie. Answers -1 when nothing was shown.
export function bestShown(candidates) {
  const tuple = (c) => ['t_count', 'two_qubit', 'depth', 'gates'].map((k) => Number(c?.measures?.[k]) || 0);
  const before = (a, b) => {
    const at = a.findIndex((v, i) => v !== b[i]);
    return at >= 0 && a[at] < b[at];
  };
  let best = -1;
  let bestTuple = null;
  (candidates ?? []).forEach((candidate, index) => {
    const t = tuple(candidate);
    if (bestTuple === null || before(t, bestTuple)) {
      best = index;
      bestTuple = t;
    }
  });
  return best;
}

const sameValue = (a, b) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
const sameSettings = (a, b) => {
  const keys = (v) => (v !== null && typeof v === 'object' ? Object.keys(v).sort() : []);
  return sameValue(keys(a), keys(b)) && keys(a).every((k) => a[k] === b[k]);
};

// What the engine says of a stored enrolment: its sealed protocol must open to the stored
// digest and study, and the person's key must be assigned the stored condition and settings.
// study (name, args): the engine's study call; participant: the person's did:key. Answers
// {flags: the engine's settings, signer: the did:key of the researcher's key that sealed the
// protocol} when it holds, else {why: "protocol" (with the engine's message), "digest" or
// "assignment"}.
export async function checkEnrolment(record, { study, participant }) {
  const opened = await readStudyCall(study, 'open_protocol', { sealed: record.sealed });
  if (!opened.ok) return { why: 'protocol', error: opened.error };
  if (opened.value.digest !== record.digest || opened.value.protocol.study !== record.study) return { why: 'digest' };
  const assignment = await readStudyCall(study, 'assign', { sealed: record.sealed, participant });
  if (!assignment.ok) return { why: 'protocol', error: assignment.error };
  const { condition, flags } = assignment.value;
  if (condition !== record.condition || !sameSettings(flags, record.flags ?? {})) return { why: 'assignment' };
  return { flags, signer: opened.value.signer };
}

// One study call read: a call that fails and an answer that is not the operation's own both
// give their reason, which the check keeps beside "protocol".
function readStudyCall(study, name, args) {
  return Promise.resolve()
    .then(() => study(name, args))
    .then((answer) => readStudy(name, answer), callFailed);
}

// store: the local storage (the page's unless given); now (): the time in ms.
// Answers the record's calls, and onChange (listener), told after every change.
export function studyStore({ store, now = () => Date.now() } = {}) {
  const kept = keptRecord(STUDY_KEY, { store, read: readStudyRecord });
  let record = startingRecord(kept.value);
  // A stored enrolment waits for the engine's check; one joined in this page is the engine's.
  let checked = false;
  // The did:key that sealed the protocol joined, once the engine has opened it.
  let researcher = null;
  let aside = kept.unread ? { why: 'unread' } : null;
  const listeners = [];
  const changed = () => {
    kept.write(record);
    for (const listener of listeners) listener();
  };
  // An entry is added only while a record is kept, stamped, the list cut to its newest.
  const add = (list) => (entry) => {
    if (!record.keeping) return;
    const kept = [...record[list], { ...entry, at: now() }];
    record = { ...record, [list]: kept.slice(Math.max(0, kept.length - KEPT_ENTRIES)) };
    changed();
  };

  return {
    state: () => record,
    keeping: () => record.keeping,
    enrolled: () => checked && typeof record.digest === 'string' && record.digest !== '',
    // Whose protocol the study joined is (its sealing key's did:key), once checked; else null.
    researcher: () => (checked ? researcher : null),
    // Why the stored record was set aside in this page's life ({why: "unread"} for a text that
    // did not read as a record), or null; every text set aside, in this page's life or before.
    aside: () => aside,
    asides: () => kept.asides(),
    stored: kept,
    // Checks a stored enrolment with the engine (see checkEnrolment; signer (): the person's
    // did:key). Answers the settings to fix when it holds, else null; a record that does not
    // hold is kept as it was under a key of its own and the fresh record takes its place.
    async check({ study, signer }) {
      if (typeof record.digest !== 'string' || record.digest === '') return null;
      const held = await Promise.resolve()
        .then(signer)
        .then((participant) => checkEnrolment(record, { study, participant }))
        .catch((failure) => ({ why: 'protocol', error: messageOf(failure) }));
      if (held.flags) {
        checked = true;
        researcher = held.signer ?? null;
        for (const listener of listeners) listener();
        return held.flags;
      }
      // The text as the page read it, whatever was written over it since.
      kept.setAside();
      record = startingRecord(null);
      aside = held;
      changed();
      return null;
    },
    setKeeping(on) {
      record = { ...record, keeping: Boolean(on) };
      changed();
    },
    choice: add('choices'),
    probe: add('probes'),
    ownership: add('ownership'),
    join(sealed, digest, study, assignment, signer = null) {
      researcher = signer;
      record = {
        ...record,
        sealed,
        digest,
        study,
        condition: assignment?.condition ?? null,
        flags: assignment?.flags ?? {},
        joined: now(),
        keeping: true,
      };
      checked = true;
      aside = null;
      changed();
    },
    leave() {
      researcher = null;
      record = { ...record, sealed: null, digest: null, study: null, condition: null, flags: null, joined: null };
      changed();
    },
    forget() {
      record = { ...record, choices: [], probes: [], ownership: [] };
      changed();
    },
    onChange: (listener) => listeners.push(listener),
  };
}

// The record sent to the engine, built on demand: the study's part of the stored record, the
// Versions history, the generator inputs in force and the stored predictions (none while those
// kept do not read: they are set aside, never sent).
export function studyRecord(record, { history = null, inputs = {}, store } = {}) {
  return {
    protocol: record.digest,
    condition: record.condition,
    flags: record.flags,
    history,
    inputs,
    predictions: predictionsRecord(store).value,
    choices: record.choices,
    probes: record.probes,
    ownership: record.ownership,
  };
}
