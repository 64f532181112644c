// The note of a kept record set aside (`../stores/set-aside.js`), shown in its owner's pane
// while any text of it is kept aside: the owner's sentence, why when this page knows it, and
// a button for each text set aside that saves it as it was, byte for byte.
import { element } from './dom.js';
import { messageOf } from '../../engine/operations.js';
import { RECORD_MOST_CHARS } from '../stores/stored.js';
import { joinSentences } from '../texts/sentences.js';
import { addArea } from '../texts/index.js';
import en from '../texts/en/kept.js';
import zh from '../texts/zh-CN/kept.js';

addArea('kept', { en, 'zh-CN': zh });

const grouped = (n) => n.toLocaleString('en-US');
// A text a kept record set aside (`{key}-set-aside`, `-set-aside-2`, …), as the record's
// reading knows it; the run history's unread runs are of another kind.
const setAsideSlot = /-set-aside(-[1-9]\d*)?$/;

// Why the newest text kept aside did not read, in words, when its own reading tells (its
// `fault`: ../stores/set-aside.js): past the most a record may hold, a member named twice, a
// member not of its kind, a switch or a word of another value; and that it stays under its
// record's own key when there was no room to set it aside. Null when there is nothing to tell.
function keptWhy(asides, text) {
  const newest = asides.at(-1);
  if (!newest || !(newest.held === true || setAsideSlot.test(newest.key))) return null;
  const { fault } = newest;
  const words = [];
  if (fault?.size !== undefined) words.push(text('kept.too_large', { size: grouped(fault.size), most: grouped(RECORD_MOST_CHARS) }));
  if (fault?.twice !== undefined) words.push(text('kept.twice', { member: fault.twice }));
  if (fault?.place) words.push(text('kept.wrong_kind', { member: fault.place }));
  if (fault?.kind === 'flag') words.push(text('kept.not_switch'));
  if (fault?.kind === 'text') words.push(text('kept.not_word'));
  if (newest.held === true) words.push(text('kept.no_room'));
  return words.length > 0 ? joinSentences(words) : null;
}

// Why the latest change to a record was not kept (its `refused ()`), in words, or null.
function unkeptWhy(refused, text) {
  if (!refused) return null;
  if (refused.size !== undefined) return text('kept.not_kept_size', { size: grouped(refused.size), most: grouped(RECORD_MOST_CHARS) });
  return text('kept.not_kept');
}

// id: the note's id; sentence, download: the keys of the note's words and of its buttons;
// file: the name a text is saved under; save (name, text, type): answers where it went; say
// (words, class): where that is said, under the buttons unless given; record: the kept record
// (../stores/set-aside.js keptRecord), when the note also says that the latest change to it
// could not be kept: shown then with or without a text set aside, the section around it
// opened, and gone once a change is kept.
export function setAsideNote({ id, sentence, download, file, save, say = null, text, record = null }) {
  const words = element('p', { class: 'vl-note bad' });
  const why = element('p', { class: 'vl-note', hidden: true });
  const unkept = element('p', { class: 'vl-note bad vl-unkept', hidden: true });
  const actions = element('div', { class: 'vl-actions' });
  const saved = element('p', { class: 'vl-note', hidden: true });
  const node = element('div', { class: 'vl-kept-aside', id, hidden: true }, words, why, unkept, actions, saved);
  const said = (line, cls) => {
    if (say) return say(line, cls);
    saved.textContent = line;
    saved.className = ['vl-note', cls].join(' ');
    saved.hidden = false;
  };
  const button = (kept, i, all) =>
    element('button', {
      type: 'button',
      class: 'vl-btn vl-small',
      id: i === 0 ? `${id}-download` : `${id}-download-${i + 1}`,
      text: all > 1 ? `${text(download)} (${i + 1})` : text(download),
      onclick: () =>
        Promise.resolve()
          .then(() => save(file, kept.text, 'application/json'))
          .then(
            (where) => said(text('frame.saved', { path: where }), 'ok'),
            (failure) => said(messageOf(failure), 'bad'),
          ),
    });
  let shown = [];
  const showUnkept = () => {
    const line = unkeptWhy(record?.refused(), text);
    unkept.hidden = line === null;
    unkept.textContent = line ?? '';
    node.hidden = shown.length === 0 && line === null;
    if (line !== null) node.closest('details')?.setAttribute('open', '');
  };
  const watching = (kept) => {
    if (!kept || record) return;
    record = kept;
    record.watch(showUnkept);
  };
  const bound = record;
  record = null;
  watching(bound);
  return {
    node,
    // asides: [{key, text}], every text kept aside; reason: why the latest was set aside, when
    // its owner knows it (else what the text's own reading tells); sentence: the words in
    // place of the owner's own; record: the kept record, as `record` above, when it comes later.
    show(asides, { reason = null, sentence: own = null, record: kept = null } = {}) {
      watching(kept);
      const said = reason ?? keptWhy(asides, text);
      shown = asides;
      words.hidden = asides.length === 0;
      words.textContent = own ?? text(sentence);
      why.hidden = !said;
      why.textContent = said ?? '';
      actions.replaceChildren(...asides.map((kept, i) => button(kept, i, asides.length)));
      showUnkept();
    },
  };
}
