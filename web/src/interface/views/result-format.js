// How the result view writes its numbers, bit strings, durations, energies and names.
import { countText } from '../texts/index.js';

export const LONGEST_BITS = 24;
export const MOST_BARS = 32;

// A duration in ms: "under 1 ms", whole ms under ten seconds, else seconds with a decimal.
export function formatDuration(ms, text) {
  const value = Number(ms);
  if (value < 1) return text('frame.under_ms');
  if (value < 10000) return `${Math.round(value)} ms`;
  return `${(value / 1000).toFixed(1)} s`;
}

// A bit string as it is up to 24 characters, else its ends and its length.
export function shortBits(bits, text) {
  const all = String(bits);
  if (all.length <= LONGEST_BITS) return all;
  return `${all.slice(0, 8)}…${all.slice(-8)}${text('frame.bits', { n: all.length })}`;
}

// The interface's word for a word the engine answers (a status, a class, a verdict), looked up
// under `key`; a word the tables do not know is shown as the engine wrote it.
export function ownWord(text, key, word) {
  const own = text(key);
  return own === key ? String(word) : own;
}

// An energy in µJ.
export function formatEnergy(microjoules) {
  const value = Number(microjoules);
  if (value < 1000) return `${value} µJ`;
  if (value < 1000000) return `${(value / 1000).toFixed(1)} mJ`;
  return `${(value / 1000000).toFixed(2)} J`;
}

// The energy row of the receipt: a reading with its provenance, a bare figure, or why there
// is none.
export function energyText(energy, text) {
  const e = energy && typeof energy === 'object' ? energy : {};
  if (e.joules_micro !== undefined && e.joules_micro !== null) {
    const figure = formatEnergy(e.joules_micro);
    if (e.energy_provenance === undefined || e.energy_provenance === null) return text('frame.energy_no_class', { energy: figure });
    let about = String(e.energy_provenance);
    if (e.coverage !== undefined && e.coverage !== null) about += `, ${e.coverage}`;
    const ppm = Number(e.energy_uncertainty?.relative_ppm);
    if (e.energy_uncertainty?.relative_ppm !== undefined && Number.isFinite(ppm)) {
      about += `, ±${(ppm / 10000).toFixed(ppm < 10000 ? 2 : 1)} %`;
    }
    return `${figure} (${about})`;
  }
  if (e.unmetered !== undefined && e.unmetered !== null) return text('frame.unmetered_note', { note: e.unmetered });
  return text('frame.unmetered');
}

// The counts block: the total shots (with the omitted ones), and the bars of the largest
// counts first (ties by outcome), at most 32, with how many outcomes were left out.
export function countBars(counts, omitted = 0) {
  const entries = Object.entries(counts ?? {}).map(([outcome, count]) => [outcome, Number(count) || 0]);
  const total = entries.reduce((sum, [, count]) => sum + count, 0) + (Number(omitted) || 0);
  entries.sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  const largest = entries.length > 0 ? entries[0][1] : 0;
  const bars = entries.slice(0, MOST_BARS).map(([outcome, count]) => ({
    outcome,
    count,
    width: largest > 0 ? (count / largest) * 100 : 0,
    share: total > 0 ? ((count / total) * 100).toFixed(1) : '0.0',
  }));
  return { total, bars, more: Math.max(0, entries.length - MOST_BARS) };
}

const MINUS = '−';

// One amplitude's cells: the complex value, its probability and its phase in units of π
// ("—" where the amplitude is too small to have one).
export function amplitudeCells(amplitude) {
  const re = Number(amplitude?.re) || 0;
  const im = Number(amplitude?.im) || 0;
  const probability = re * re + im * im;
  const sign = im < 0 ? MINUS : '+';
  return {
    value: `${re.toFixed(6)} ${sign} ${Math.abs(im).toFixed(6)}i`,
    probability: probability.toFixed(6),
    phase: probability < 1e-24 ? '—' : `${(Math.atan2(im, re) / Math.PI).toFixed(4)}π`,
  };
}

// A number in exponent form with the given decimals, as "1.2e-3".
export function exponent(value, decimals) {
  return Number(value).toExponential(decimals);
}

// The accuracy details of a result, in their order.
export function accuracyDetails(result, text) {
  const a = result?.accuracy ?? {};
  const has = (value) => value !== undefined && value !== null;
  const details = [];
  if (has(a.fidelity_estimate)) details.push(text('accuracy.fidelity', { value: Number(a.fidelity_estimate).toFixed(4) }));
  if (has(a.discarded_weight)) details.push(text('accuracy.discarded', { value: exponent(a.discarded_weight, 2) }));
  if (has(a.histories)) details.push(text('accuracy.histories', { n: a.histories }));
  if (has(a.device)) details.push(text('accuracy.device', { device: a.device }));
  if (has(a.max_cut)) details.push(countText('accuracy.max_cut', a.max_cut, {}, text));
  if (has(result?.global_phase)) details.push(text('accuracy.global_phase', { phase: result.global_phase }));
  const d = result?.dynamic;
  if (d && typeof d === 'object') {
    const parts = [text('accuracy.measurements', { n: d.measurements_and_resets })];
    if (has(d.branches_run)) parts.push(text('accuracy.branches_run', { n: d.branches_run }));
    if (has(d.branches_weighed)) parts.push(text('accuracy.branches_weighed', { n: d.branches_weighed }));
    details.push(parts.join('; '));
  }
  return details;
}

// The where label of a client in the interface's words.
export function whereWords(where, text) {
  const label = String(where ?? '');
  const own = {
    'this browser': 'frame.where_browser',
    'the service': 'frame.where_service',
    'this computer': 'frame.where_computer',
    'your hardware': 'frame.where_hardware',
  }[label];
  if (own) return text(own);
  const provider = /^your provider (.*)$/s.exec(label);
  if (provider) return text('frame.where_provider', { name: provider[1] });
  return label;
}

const TITLE_WORD = /\b(h|x|cx|rx|ry|rz|ccx|measure)\b/;
const LONGEST_TITLE = 60;

// Lines that say nothing of what a program does: its header, comments and declarations.
const HEADER_LINE = /^(OPENQASM\b|include\b)/;
const COMMENT_LINE = /^(\/\/|\/\*|\*)/;
const DECLARATION_LINE =
  /^(qubit|bit|qreg|creg|input|output|const|int|uint|float|angle|bool|complex|duration|stretch|array|gate|def|defcal|extern|opaque)\b/;
const isStatement = (line) => line !== '' && !HEADER_LINE.test(line) && !COMMENT_LINE.test(line) && !DECLARATION_LINE.test(line);

// The program's title in the history: the first line with a gate or measurement word (a
// comment that mentions one does not count); else the first statement that is not a header,
// a comment or a declaration, so that programs of other gates are not all titled by their
// common first line; else the first line. Trimmed and cut.
export function programTitle(qasm) {
  const lines = String(qasm ?? '').split('\n').map((l) => l.trim());
  const line =
    lines.find((l) => !COMMENT_LINE.test(l) && TITLE_WORD.test(l)) ?? lines.find(isStatement) ?? lines[0] ?? '';
  return line.slice(0, LONGEST_TITLE);
}

// The lines of a program that say what it does: no header, comment, declaration or lone brace.
const statements = (qasm) =>
  String(qasm ?? '')
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => isStatement(l) && /[A-Za-z]/.test(l));

// A run's title in the history, which tells it from the runs beside it: the name of the
// example or file the program came from, while it is unchanged (`name`); else the size the
// result gives (qubits and gates) and the program's first statement that none of the other
// programs holds (else its first statement, else its title line), cut to 60 characters.
export function runTitle(qasm, { name = null, result = null, others = [] } = {}, text) {
  if (name) return name;
  const own = statements(qasm);
  const elsewhere = new Set(others.filter((o) => typeof o === 'string' && o !== qasm).flatMap(statements));
  const line = (own.find((l) => !elsewhere.has(l)) ?? own[0] ?? programTitle(qasm)).slice(0, LONGEST_TITLE);
  if (!Number.isInteger(result?.qubits) || !Number.isInteger(result?.gates)) return line;
  const qubits = countText('frame.qubits', result.qubits, {}, text);
  return text('frame.history_title', { qubits, gates: countText('frame.gates', result.gates, {}, text), line });
}

// A part of a saved file's name that came from outside (a job id from a service or a
// provider, a receipt digest) may not steer where the file goes: only letters, digits, ".",
// "_" and "-", and no leading ".".
const SAFE_NAME_PART = /^[A-Za-z0-9._-]+$/;
export function safeNamePart(part) {
  return typeof part === 'string' && SAFE_NAME_PART.test(part) && !part.startsWith('.');
}

// "kiv-quantum-job-{id}.json": the job's id, else the receipt digest's first 12 characters,
// else "here".
export function savedJobName(job) {
  const id = job?.id;
  const digest = job?.result?.receipt?.digest;
  const prefix = typeof digest === 'string' ? digest.slice(0, 12) : null;
  let part = 'here';
  if (safeNamePart(typeof id === 'number' ? String(id) : id)) part = String(id);
  else if (safeNamePart(prefix)) part = prefix;
  return `kiv-quantum-job-${part}.json`;
}
