// The history pane: the newest runs, each a button that brings the run back into the editor,
// the job settings and the result view.
import { entryLine, shownEntries, turns } from './history-state.js';
import { setAsideNote } from '../../views/set-aside.js';

// The file runs that did not read are saved as.
const SET_ASIDE_FILE = 'history.damaged.json';

function element(tag, className, content) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (content !== undefined) node.textContent = content;
  return node;
}

// history: the run history; text: the page's text lookup; locale: the interface's locale,
// for times of day and dates; methodName and whereWords: the interface's names of a method
// and of a where label; frame: { replaceWithOrigin(origin, change, name), fill(request),
// show(shownRun), say(text, class) }; save (name, text, type): where the runs that did not
// read were saved.
export function historyPane({ history, text, locale, methodName = (m) => m, whereWords = (w) => w, frame, save = async (name) => name }) {
  const pane = element('section', 'vl-pane vl-hist');
  const head = element('div', 'vl-head');
  const heading = element('h2', '', text('frame.history'));
  const clearButton = element('button', 'vl-btn vl-small', text('frame.clear'));
  clearButton.type = 'button';
  head.append(heading, element('span', 'vl-grow'), clearButton);
  const list = element('ul', 'vl-history');
  list.id = 'vl-history';
  // Said while runs kept in the database do not read: they stay there as they are, and
  // download as a JSON list.
  const aside = setAsideNote({ id: 'vl-hist-aside', sentence: 'frame.history_set_aside', download: 'frame.download_history_set_aside', file: SET_ASIDE_FILE, save, text });
  pane.append(head, aside.node, list);

  async function choose(entry) {
    const job = entry.job ?? {};
    const replaced = await frame.replaceWithOrigin(text('frame.origin_run'), () => frame.fill(job.request ?? {}), entry.title);
    if (!replaced) return;
    frame.show({ job, where: entry.where, took: 0, prediction: null });
    frame.say(
      text('frame.from_history', {
        where: whereWords(entry.where),
        when: new Date(entry.saved).toLocaleString(locale),
      }),
      '',
    );
  }

  function item(entry) {
    const button = element('button', 'vl-hitem');
    button.type = 'button';
    const line = entryLine(entry, { methodName, whereWords, locale });
    button.append(element('span', 'vl-htitle', entry.title || text('frame.untitled')), element('span', 'vl-note', line));
    button.addEventListener('click', () => choose(entry));
    const row = element('li');
    row.append(button);
    return row;
  }

  // Only the newest drawing lands: a draw that finishes after a later one started is dropped.
  const drawing = turns();
  async function draw() {
    const mine = drawing.start();
    const entries = await history.list();
    if (!drawing.latest(mine)) return;
    const unread = history.unreadable?.() ?? [];
    aside.show(unread.length > 0 ? [{ key: 'unread', text: `${JSON.stringify(unread, null, 2)}\n` }] : []);
    if (entries.length === 0) {
      list.replaceChildren(element('li', 'vl-note', text('frame.history_empty')));
    } else {
      list.replaceChildren(...shownEntries(entries).map(item));
    }
  }

  clearButton.addEventListener('click', async () => {
    await history.clear();
    await draw();
  });

  return { element: pane, draw };
}
