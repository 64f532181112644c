// The energy-landscape pane: a program in the landscape language ruxML run on the engine's
// reference member (`landscape` "run", "replay", "sweep" or "compare"), its state, energy,
// member and priced joules shown, the multi-run operations as lines of a table, and the
// job's receipt checked here with `verify`. The pane's words are English.
import { element } from '../../views/dom.js';
import { messageOf } from '../../../engine/operations.js';
import { readLandscape } from '../../../engine/answers/instruments/landscape.js';
import { readVerify } from '../../../engine/answers/views/verify.js';
import { begin, checkFailed, end, landscapeState } from './landscape-state.js';

export const EXAMPLE = [
  '#! title Three people, one quarrel',
  '#! about 0 and 1 want opposite teams; 1 and 2 the same. Each person on a team costs 1.',
  'vars 3',
  'cost 1',
  'oppose 0 1',
  'agree 1 2',
  'field 0 2',
  'solve restarts=4 steps=20',
  '',
].join('\n');

export const OPERATIONS = [
  ['run', 'Run'],
  ['replay', 'Replay seeds'],
  ['sweep', 'Sweep temperatures'],
  ['compare', 'Compare with classical methods'],
];

// How many seeds the multi-run operations use.
export const SEEDS = 4;
const START = 'Write a program, or run the example.';
const FORM_RULES = 'the rules of kiv.zuverur.landscape/1, as the engine’s landscape answer checks set them out';
const given = (value) => value !== undefined && value !== null;
const lastSegment = (path) => String(path ?? '').split('/').at(-1);

// The request of one operation: the program, the seed and the starting temperature when
// their fields are not blank (both as the texts typed, trimmed), and the seeds for every
// operation but a single run.
export function landscapeRequest(op, { program, seed, temperature }) {
  const request = { program: String(program ?? '') };
  const seedText = String(seed ?? '').trim();
  const temperatureText = String(temperature ?? '').trim();
  if (seedText !== '') request.seed = seedText;
  if (temperatureText !== '') request.temperature = temperatureText;
  if (op !== 'run') request.seeds = SEEDS;
  return request;
}

// The kernels a member ran: each kernel's last path segment with its parity.
export function kernelsText(member) {
  if (Array.isArray(member.kernels)) return member.kernels.map((k) => `${lastSegment(k?.kernel)} ${k?.parity}`).join(', ');
  return `${lastSegment(member.kernel)} ${member.parity}`;
}

export function memberLine(result) {
  return `Ran on ${result.member.id} (${kernelsText(result.member)}). ${result.label ?? ''}`;
}

// The verdict, state, joules and table lines of one operation's result.
export function resultLines(op, result) {
  const lines = { verdict: '', state: '', joules: '', table: '' };
  if (op === 'run') {
    const truth = result.truth;
    lines.verdict = `${String(result.verdict ?? '').toUpperCase()}: ${result.summary ?? ''}`;
    lines.state =
      `State ${result.state}, energy ${result.energy}` +
      (given(truth) ? `; all ${truth.arrangements} arrangements checked, the lowest ${truth.lowest}` : '; too many arrangements to check them all') +
      `. Replay digest ${result.replay}.`;
    lines.joules = `${result.joules?.line ?? ''} ${result.joules?.left_out?.line ?? ''}`.trim();
  } else if (op === 'replay') {
    lines.verdict = `${result.seeds} seeds, one line each: the seed, a digest of its answer, the state, its energy, the verdict, the accumulates, the replay digest.`;
    lines.table = String(result.lines ?? '');
  } else if (op === 'sweep') {
    const rows = result.rows;
    lines.verdict = `${rows.length} temperatures, the same budget at each.`;
    lines.table = rows
      .map((r) =>
        [`T ${r.temperature}${r.is_default === true ? '*' : ''}`, r.mode, `best ${r.best_energy}`, `mean ${r.mean_energy}`, r.priced_per_run].join('  '),
      )
      .join('\n');
  } else if (op === 'compare') {
    lines.verdict =
      result.target_is_exact === true
        ? `Target ${result.target}, from every arrangement.`
        : `Target ${result.target}, the lowest any solver found.`;
    lines.table = result.rows
      .map((r) => [r.solver, `${r.reached_target}/${r.runs} at target`, `best ${r.best_energy}`, `${r.operations_per_run} operations a run`].join('  '))
      .join('\n');
  }
  return lines;
}

// The receipt line from the read verification of the whole answer (or the check's failure).
export function receiptLine(check) {
  if (check.valid) {
    const ours = check.landscape?.recomputed ? ', and its energy and plan are its program’s' : '';
    return `Sealed by ${check.signer ?? 'this engine'}; the seal verifies here, the answer holds every rule of its form (${FORM_RULES})${ours}.`;
  }
  const problems = check.landscape?.problems ?? [];
  return (
    `Its receipt DOES NOT VERIFY here: ${check.reasons.length > 0 ? check.reasons.join(', ') : 'unread'}` +
    (problems.length > 0 ? ` (${problems.join('; ')})` : '') +
    '.'
  );
}

// engine: its `landscape` (op, request) and `verify` (answer). Answers {node, run}.
export function landscapePane({ engine }) {
  const program = element('textarea', {
    id: 'vl-land-program',
    class: 'vl-input vl-land-program',
    rows: 9,
    spellcheck: 'false',
    'aria-label': 'Program in ruxML',
  });
  program.value = EXAMPLE;
  const opChoice = element(
    'select',
    { id: 'vl-land-op', class: 'vl-select vl-small-input', 'aria-label': 'Operation' },
    OPERATIONS.map(([value, label]) => element('option', { value, text: label })),
  );
  const field = (id, label, visible, attributes = {}) => {
    const input = element('input', { type: 'text', id, class: 'vl-input vl-small-input', spellcheck: 'false', 'aria-label': label, ...attributes });
    return [input, element('label', { class: 'vl-inline' }, visible, input)];
  };
  const [seed, seedLabel] = field('vl-land-seed', 'Seed', 'seed', { value: '1', inputmode: 'numeric' });
  const [temperature, temperatureLabel] = field('vl-land-temperature', 'Starting temperature', 'temperature', { placeholder: 'the program’s' });
  const runButton = element('button', {
    type: 'button',
    id: 'vl-land-run',
    class: 'vl-btn vl-small',
    text: 'Run',
    title: 'Run the job on the reference, and check its receipt here',
  });
  const line = (id, cls = 'vl-why') => element('p', { id, class: cls });
  const lines = {
    verdict: line('vl-land-verdict'),
    state: line('vl-land-state'),
    member: line('vl-land-member', 'vl-note'),
    joules: line('vl-land-joules', 'vl-note'),
    table: element('pre', { id: 'vl-land-table', class: 'vl-land-table' }),
    receipt: element('p', { id: 'vl-land-receipt', class: 'vl-why', 'aria-live': 'polite', text: START }),
  };
  const node = element(
    'div',
    { id: 'vl-land', class: 'vl-land', lang: 'en' },
    element(
      'div',
      { class: 'vl-shortcuts' },
      program,
      element('div', { class: 'vl-shortcuts-head' }, opChoice, seedLabel, temperatureLabel, runButton),
      Object.values(lines),
    ),
  );

  const state = landscapeState();
  const run = () => runOperation({ engine, state, fields: { program, opChoice, seed, temperature }, runButton, node, lines });
  runButton.addEventListener('click', () => run());
  return { node, run };
}

// One operation run on the reference and its receipt checked, shown in the pane's lines; a
// refusal or a failed call is said in the receipt line.
async function runOperation({ engine, state, fields, runButton, node, lines }) {
  if (!begin(state)) return;
  runButton.disabled = true;
  node.setAttribute('aria-busy', 'true');
  for (const el of Object.values(lines)) el.textContent = '';
  lines.receipt.classList.remove('bad');
  lines.receipt.textContent = 'Running on the reference…';
  const op = fields.opChoice.value;
  try {
    const request = landscapeRequest(op, { program: fields.program.value, seed: fields.seed.value, temperature: fields.temperature.value });
    const read = readLandscape(await engine.landscape(op, request));
    if (!read.ok) throw new Error(read.error);
    const shown = resultLines(op, read.result);
    lines.member.textContent = memberLine(read.result);
    lines.verdict.textContent = shown.verdict;
    lines.state.textContent = shown.state;
    lines.joules.textContent = shown.joules;
    lines.table.textContent = shown.table;
    // A check that could not be made is a receipt that does not verify here, with why.
    const check = await Promise.resolve()
      .then(() => engine.verify(read.answer))
      .then(readVerify)
      .catch(checkFailed);
    lines.receipt.textContent = receiptLine(check);
    lines.receipt.classList.toggle('bad', !check.valid);
  } catch (failure) {
    lines.receipt.textContent = `Refused: ${messageOf(failure)}`;
    lines.receipt.classList.add('bad');
  } finally {
    end(state);
    runButton.disabled = false;
    node.removeAttribute('aria-busy');
  }
}
