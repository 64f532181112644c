// The program pane's lint: the engine's lint of the editor's text (at the generator inputs
// when the program declares any), the badge's words for it and at most one error mark. The
// editor lints once its tools are in, so this comes in a module of its own with the first lint.
import { setBadge } from '../../views/dom.js';
import { countText, paneTextsReady, text as pageText } from '../../texts/index.js';
import { lineDiagnostic } from '../../../editor/setup.js';
import { readLint, readLintWith } from '../../../engine/answers/programs/lint.js';
import { CANCELLED, answerError } from '../../../engine/failures.js';
import { lintMarks } from './program-state.js';

// The badge's words for a lint answer that reads: qubits and gates, the inputs, mid-way measures.
// The engine always sends "dynamic_steps", null when the program has no list of steps: only a
// count says that the program measures in the middle, resets or acts on what it measured.
export function lintWords(answer, inputs = {}, text = pageText) {
  let words = text('frame.lint', { qubits: countText('frame.qubits', answer.qubits, {}, text), gates: countText('frame.gates', answer.gates, {}, text) });
  const names = Object.keys(inputs);
  if (names.length > 0) {
    words += text('frame.lint_at', { values: names.map((n) => `${n} = ${inputs[n]}`).join(', ') });
  }
  if (typeof answer.dynamic_steps === 'number') words += text('frame.lint_dynamic');
  return words;
}

// The editor's lint source for the pane: the badge and at most one error mark. pane: the
// pane's engine, badge, inputs () and onLint (ok, answer), and its texts.
export async function lintProgram(view, { engine, badge, inputs, onLint, text }) {
  // The badge's words come with the panes' words.
  await paneTextsReady();
  let answer;
  const values = inputs();
  const source = view.state.doc.toString();
  const withInputs = Object.keys(values).length > 0;
  const ask = () => (withInputs ? engine.lintWith(source, values) : engine.lint(source));
  try {
    let given = await ask();
    // A run's cancel stops every call then at work, this lint among them: it says nothing of
    // the program, so it is asked again, once; stopped again, the badge says nothing yet.
    if (answerError(given) === CANCELLED) given = await ask();
    if (answerError(given) === CANCELLED) {
      setBadge(badge, '…', '');
      return [];
    }
    answer = withInputs ? readLintWith(given) : readLint(given);
  } catch {
    setBadge(badge, text('frame.engine_not_loaded'), 'bad');
    return [];
  }
  setBadge(badge, answer.ok ? lintWords(answer.value, values, text) : text('frame.problem'), answer.ok ? 'ok' : 'bad');
  onLint(answer.ok, answer);
  return lintMarks(answer).map((mark) => lineDiagnostic(view.state.doc, mark.line, mark.error));
}
