// The energy-landscape pane: a program in the landscape language ruxML run on the engine's
// reference member (`landscape` "run", "replay", "sweep" or "compare"), its state, energy,
// member and priced joules shown, the multi-run operations as lines of a table, and the
// job's receipt checked here with `verify`. The pane's words come with it, in both languages;
// what the engine writes (a verdict, its summary, the member's label) stays its own.
import { element } from '../../views/dom.js';
import { addArea, text as pageText } from '../../texts/index.js';
import { joinSentences } from '../../texts/sentences.js';
import en from '../../texts/en/landscape.js';
import zh from '../../texts/zh-CN/landscape.js';
import { messageOf } from '../../../engine/operations.js';
import { askOperation, begin, end, landscapeState, OPERATIONS } from './landscape-state.js';

addArea('landscape', { en, 'zh-CN': zh });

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

const given = (value) => value !== undefined && value !== null;
const lastSegment = (path) => String(path ?? '').split('/').at(-1);

// The kernels a member ran: each kernel's last path segment with its parity.
export function kernelsText(member) {
  if (Array.isArray(member.kernels)) return member.kernels.map((k) => `${lastSegment(k?.kernel)} ${k?.parity}`).join(', ');
  return `${lastSegment(member.kernel)} ${member.parity}`;
}

export function memberLine(result, text = pageText) {
  return joinSentences([text('landscape.member', { member: result.member.id, kernels: kernelsText(result.member) }), result.label]);
}

// The verdict, state, joules and table lines of one operation's result.
export function resultLines(op, result, text = pageText) {
  const lines = { verdict: '', state: '', joules: '', table: '' };
  if (op === 'run') {
    const truth = result.truth;
    lines.verdict = `${String(result.verdict ?? '').toUpperCase()}: ${result.summary ?? ''}`;
    const { state, energy, replay } = result;
    lines.state = given(truth)
      ? text('landscape.state_all', { state, energy, replay, arrangements: truth.arrangements, lowest: truth.lowest })
      : text('landscape.state_too_many', { state, energy, replay });
    lines.joules = `${result.joules?.line ?? ''} ${result.joules?.left_out?.line ?? ''}`.trim();
  } else if (op === 'replay') {
    lines.verdict = text('landscape.replay', { seeds: result.seeds });
    lines.table = String(result.lines ?? '');
  } else if (op === 'sweep') {
    const rows = result.rows;
    lines.verdict = text('landscape.sweep', { n: rows.length });
    lines.table = rows
      .map((r) =>
        [
          `T ${r.temperature}${r.is_default === true ? '*' : ''}`,
          r.mode,
          text('landscape.best', { energy: r.best_energy }),
          text('landscape.mean', { energy: r.mean_energy }),
          r.priced_per_run,
        ].join('  '),
      )
      .join('\n');
  } else if (op === 'compare') {
    lines.verdict = text(result.target_is_exact === true ? 'landscape.target_exact' : 'landscape.target_found', { target: result.target });
    lines.table = result.rows
      .map((r) =>
        [
          r.solver,
          text('landscape.at_target', { reached: r.reached_target, runs: r.runs }),
          text('landscape.best', { energy: r.best_energy }),
          text('landscape.operations', { n: r.operations_per_run }),
        ].join('  '),
      )
      .join('\n');
  }
  return lines;
}

// The receipt line from the read verification of the whole answer (or the check's failure).
export function receiptLine(check, text = pageText) {
  if (check.valid) {
    const recomputed = check.landscape?.recomputed ? text('landscape.recomputed') : '';
    const signer = check.signer ?? text('landscape.this_engine');
    return text('landscape.sealed', { signer, rules: text('landscape.form_rules'), recomputed });
  }
  const problems = check.landscape?.problems ?? [];
  return text('landscape.does_not_verify', {
    reasons: check.reasons.length > 0 ? check.reasons.join(', ') : text('landscape.unread'),
    problems: problems.length > 0 ? text('landscape.problems', { problems: problems.join('; ') }) : '',
  });
}

// engine: its `landscape` (op, request) and `verify` (answer); text: the page's lookup.
// Answers {node, run}.
export function landscapePane({ engine, text = pageText }) {
  const program = element('textarea', {
    id: 'vl-land-program',
    class: 'vl-input vl-land-program',
    rows: 9,
    spellcheck: 'false',
    'aria-label': text('landscape.program_label'),
  });
  program.value = EXAMPLE;
  const opChoice = element(
    'select',
    { id: 'vl-land-op', class: 'vl-select vl-small-input', 'aria-label': text('landscape.op_label') },
    OPERATIONS.map((value) => element('option', { value, text: text(`landscape.op_${value}`) })),
  );
  const field = (id, key, attributes = {}) => {
    const input = element('input', {
      type: 'text',
      id,
      class: 'vl-input vl-small-input',
      spellcheck: 'false',
      'aria-label': text(`${key}_label`),
      ...attributes,
    });
    return [input, element('label', { class: 'vl-inline' }, text(key), input)];
  };
  const [seed, seedLabel] = field('vl-land-seed', 'landscape.seed', { value: '1', inputmode: 'numeric' });
  const [temperature, temperatureLabel] = field('vl-land-temperature', 'landscape.temperature', {
    placeholder: text('landscape.temperature_placeholder'),
  });
  const runButton = element('button', {
    type: 'button',
    id: 'vl-land-run',
    class: 'vl-btn vl-small',
    text: text('landscape.run'),
    title: text('landscape.run_title'),
  });
  const line = (id, cls = 'vl-why') => element('p', { id, class: cls });
  const lines = {
    verdict: line('vl-land-verdict'),
    state: line('vl-land-state'),
    member: line('vl-land-member', 'vl-note'),
    joules: line('vl-land-joules', 'vl-note'),
    table: element('pre', { id: 'vl-land-table', class: 'vl-land-table' }),
    receipt: element('p', { id: 'vl-land-receipt', class: 'vl-why', 'aria-live': 'polite', text: text('landscape.start') }),
  };
  const node = element(
    'div',
    { id: 'vl-land', class: 'vl-land' },
    element(
      'div',
      { class: 'vl-shortcuts' },
      program,
      element('div', { class: 'vl-shortcuts-head' }, opChoice, seedLabel, temperatureLabel, runButton),
      Object.values(lines),
    ),
  );

  const state = landscapeState();
  const run = () => runOperation({ engine, text, state, fields: { program, opChoice, seed, temperature }, runButton, node, lines });
  runButton.addEventListener('click', () => run());
  return { node, run };
}

// One operation run on the reference and its receipt checked (landscape-state.js), shown in
// the pane's lines: the result as soon as it is read, then the receipt line; a refusal or a
// failed call is said in the receipt line.
async function runOperation({ engine, text, state, fields, runButton, node, lines }) {
  if (!begin(state)) return;
  runButton.disabled = true;
  node.setAttribute('aria-busy', 'true');
  for (const el of Object.values(lines)) el.textContent = '';
  lines.receipt.classList.remove('bad');
  lines.receipt.textContent = text('landscape.running');
  const op = fields.opChoice.value;
  const showResult = (result) => {
    const shown = resultLines(op, result, text);
    lines.member.textContent = memberLine(result, text);
    lines.verdict.textContent = shown.verdict;
    lines.state.textContent = shown.state;
    lines.joules.textContent = shown.joules;
    lines.table.textContent = shown.table;
  };
  try {
    const asked = await askOperation(engine, op, { program: fields.program.value, seed: fields.seed.value, temperature: fields.temperature.value }, showResult);
    if (!asked.ok) throw new Error(asked.error);
    lines.receipt.textContent = receiptLine(asked.value.check, text);
    lines.receipt.classList.toggle('bad', !asked.value.check.valid);
  } catch (failure) {
    lines.receipt.textContent = text('landscape.refused', { error: messageOf(failure) });
    lines.receipt.classList.add('bad');
  } finally {
    end(state);
    runButton.disabled = false;
    node.removeAttribute('aria-busy');
  }
}
