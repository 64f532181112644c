// The program pane: the lint badge, Open, Save and Copy link around the editor, and the line
// above the editor that says where the program came from. The lint (program-lint.js) and the
// buttons' work (program-files.js) come in modules of their own, with their first use.
import { element, setBadge } from '../../views/dom.js';
import { text as pageText } from '../../texts/index.js';
import { messageOf } from '../../../engine/failures.js';

export const OPEN_ACCEPTS = '.qasm,.ll,.qir,.jeff,.txt,text/plain';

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

  const made = { engine, program, setProgram, replaceWithOrigin, saveFile, desktop, say, inputs, onLint, clipboard, href, text, badge, shows };
  // A module that cannot be loaded is said where its answer would have been.
  const files = (work) => import('./program-files.js').then(work, (failure) => say(messageOf(failure), 'bad'));
  // The editor's lint source: the badge and at most one error mark.
  const lint = (view) =>
    import('./program-lint.js').then(
      (m) => m.lintProgram(view, made),
      (failure) => (setBadge(badge, messageOf(failure), 'bad'), []),
    );
  const openFile = (file) => files((m) => m.openFile(file, made));
  const save = () => files((m) => m.saveProgram(made));
  const copyLink = () => files((m) => m.copyLink(made));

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
