// The program pane: the lint badge, Open (with the QIR and jeff conversions, whose module
// loads when such a file is first opened), Save and Copy link around the editor, and the line
// above the editor that says where the program came from.
import { element, setBadge } from '../../views/dom.js';
import { countText, paneTextsReady, text as pageText } from '../../texts/index.js';
import { lineDiagnostic } from '../../../editor/setup.js';
import { messageOf } from '../../../engine/failures.js';
import { readLint, readLintWith } from '../../../engine/answers/programs/lint.js';
import { lintMarks } from './program-state.js';

export const PROGRAM_FILE = 'program.qasm';
export const OPEN_ACCEPTS = '.qasm,.ll,.qir,.jeff,.txt,text/plain';
// "qir", "jeff" or "text", from the file's name in any case.
export function fileFormat(name) {
  const lower = String(name).toLowerCase();
  if (lower.endsWith('.ll') || lower.endsWith('.qir')) return 'qir';
  if (lower.endsWith('.jeff')) return 'jeff';
  return 'text';
}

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

// The page's address with the program in its fragment and no query.
export function programLink(href, program) {
  const address = new URL(href);
  address.search = '';
  address.hash = `qasm=${encodeURIComponent(program)}`;
  return address.href;
}

// engine: the frame engine; program () / replaceWithOrigin (origin, change, name) / setProgram;
// saveFile (name, text, type); say; inputs () the generator inputs; onLint (ok) for the stuck clock.
export function programPane({
  engine,
  program,
  setProgram,
  replaceWithOrigin,
  saveFile,
  desktop = false,
  say = () => {},
  inputs = () => ({}),
  onLint = () => {},
  clipboard = () => globalThis.navigator?.clipboard,
  href = () => globalThis.location.href,
  text = pageText,
}) {
  const badge = element('span', { id: 'vl-lint', class: 'vl-badge', text: '…' });
  const chooser = element('input', { type: 'file', accept: OPEN_ACCEPTS, hidden: true, id: 'vl-file' });
  const openButton = element('button', { type: 'button', class: 'vl-btn', id: 'vl-open', text: text('frame.open') });
  const saveButton = element('button', { type: 'button', class: 'vl-btn', id: 'vl-save', text: text('frame.save') });
  const linkButton = element('button', {
    type: 'button',
    class: 'vl-btn',
    id: 'vl-link',
    title: text('frame.copy_link_title'),
    text: text('frame.copy_link'),
  });
  const shows = element('p', { id: 'vl-shows', class: 'vl-shows' });
  const review = element('div', { id: 'vl-review', hidden: true, role: 'region', tabindex: -1, 'aria-label': text('frame.review_label') });
  const editorHost = element('div', { class: 'vl-editor' });
  const node = element(
    'section',
    { id: 'vl-program', class: 'vl-pane vl-program' },
    element(
      'div',
      { class: 'vl-head' },
      element('h2', { text: text('frame.program') }),
      badge,
      element('span', { class: 'vl-grow' }),
      openButton,
      saveButton,
      linkButton,
      chooser,
    ),
    shows,
    review,
    editorHost,
  );

  // The editor's lint source: the badge and at most one error mark.
  async function lint(view) {
    let answer;
    const values = inputs();
    try {
      answer = Object.keys(values).length > 0
        ? readLintWith(await engine.lintWith(view.state.doc.toString(), values))
        : readLint(await engine.lint(view.state.doc.toString()));
    } catch {
      setBadge(badge, text('frame.engine_not_loaded'), 'bad');
      return [];
    }
    setBadge(badge, answer.ok ? lintWords(answer.value, values, text) : text('frame.problem'), answer.ok ? 'ok' : 'bad');
    onLint(answer.ok, answer);
    return lintMarks(answer).map((mark) => lineDiagnostic(view.state.doc, mark.line, mark.error));
  }

  async function openFile(file) {
    const name = file.name;
    const format = fileFormat(name);
    if (format === 'text') {
      const source = await file.text();
      if (await replaceWithOrigin(text('frame.origin_file', { name }), () => setProgram(source), name)) {
        shows.textContent = text('frame.opened', { name });
      }
      return;
    }
    let answer;
    let told;
    try {
      // Its words come with the panes' words.
      const [converting] = await Promise.all([import('./open-converted.js'), paneTextsReady()]);
      answer = await converting.converted(engine, file, format);
      told = converting.conversionSentence(name, format, answer, text);
    } catch (failure) {
      told = { ok: false, sentence: messageOf(failure) };
    }
    if (!told.ok) {
      say(told.sentence, 'bad');
      return;
    }
    if (await replaceWithOrigin(text('frame.origin_file', { name }), () => setProgram(answer.value.program), name)) {
      shows.textContent = told.sentence;
    }
  }

  async function save() {
    try {
      const path = await saveFile(PROGRAM_FILE, program(), 'text/plain');
      if (desktop) say(text('frame.saved', { path }), 'ok');
    } catch (failure) {
      say(messageOf(failure), 'bad');
    }
  }

  async function copyLink() {
    const link = programLink(href(), program());
    try {
      const board = clipboard();
      if (!board) throw new Error('no clipboard');
      await board.writeText(link);
      say(text('frame.copied'), 'ok');
    } catch {
      say(link, '');
    }
  }

  openButton.addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => {
    const file = chooser.files?.[0];
    chooser.value = '';
    if (file) openFile(file);
  });
  saveButton.addEventListener('click', () => save());
  linkButton.addEventListener('click', () => copyLink());

  return {
    node,
    editorHost,
    review,
    badge,
    lint,
    openFile,
    save,
    copyLink,
    shows: (sentence) => (shows.textContent = sentence ?? ''),
    showsText: () => shows.textContent,
  };
}
