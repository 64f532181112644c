// The program pane's file buttons: Open (with the QIR and jeff conversions, whose module loads
// when such a file is first opened), Save and Copy link. Their work comes in a module of its
// own with the first press.
import { paneTextsReady } from '../../texts/index.js';
import { messageOf } from '../../../engine/failures.js';

export const PROGRAM_FILE = 'program.qasm';

// "qir", "jeff" or "text", from the file's name in any case.
export function fileFormat(name) {
  const lower = String(name).toLowerCase();
  if (lower.endsWith('.ll') || lower.endsWith('.qir')) return 'qir';
  if (lower.endsWith('.jeff')) return 'jeff';
  return 'text';
}

// The page's address with the program in its fragment and no query.
export function programLink(href, program) {
  const address = new URL(href);
  address.search = '';
  address.hash = `qasm=${encodeURIComponent(program)}`;
  return address.href;
}

// pane: what the pane was made with (engine, program, setProgram, replaceWithOrigin, saveFile,
// desktop, say, clipboard, href, text) and its line above the editor, `shows`.
// Each waits for its words, which come with the panes' words.
export async function openFile(file, pane) {
  await paneTextsReady();
  const { engine, setProgram, replaceWithOrigin, say, text, shows } = pane;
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
    const converting = await import('./open-converted.js');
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

export async function saveProgram({ saveFile, program, desktop, say, text }) {
  await paneTextsReady();
  try {
    const path = await saveFile(PROGRAM_FILE, program(), 'text/plain');
    if (desktop) say(text('frame.saved', { path }), 'ok');
  } catch (failure) {
    say(messageOf(failure), 'bad');
  }
}

export async function copyLink({ program, clipboard, href, say, text }) {
  await paneTextsReady();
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
