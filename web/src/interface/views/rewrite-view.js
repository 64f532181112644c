// The rewrite view under the circuit: every rewrite of the program that keeps its meaning, each
// checked by the engine, listed by rule; pointing at one marks the gates it takes, "Take"
// offers the rewritten program for review. Once asked, the list follows the editor.
import { element } from './dom.js';
import { capitalised, markStale, panelBox, showMessage } from './panel.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/rewrite_view.js';
import zh from '../texts/zh-CN/rewrite_view.js';
import { messageOf } from '../../engine/operations.js';
import { readRewriteOptions } from '../../engine/answers/views/rewrite.js';
import { RULES, rewriteState, sortOptions } from './rewrite-view-state.js';

// The view's own words travel with it.
addArea('rewrite_view', { en, 'zh-CN': zh });

export { RULES, sortOptions };

export function ruleWord(rule, text = pageText) {
  return RULES.includes(rule) ? text(`rewrite_view.rule_${rule}`) : String(rule ?? '');
}

// "line 3" or "lines 3, 5": the distinct line numbers in their first order; nothing for none.
export function linesText(lines, text = pageText) {
  const distinct = [...new Set(lines)];
  if (distinct.length === 0) return '';
  return text(distinct.length === 1 ? 'rewrite_view.lines_one' : 'rewrite_view.lines_other', { lines: distinct.join(', ') });
}

// The engine's "why" is a sentence; the note puts its own full stop after it.
export function offerNoteFor(why, text = pageText) {
  return text('rewrite_view.offer_note', { why: String(why ?? '').replace(/\.\s*$/, '') });
}

// One rewrite listed; take (option) offers it while the editor holds the text it rewrites.
function entry(option, { onMark, take: takeIt, text }) {
  const take = element('button', { type: 'button', class: 'vl-btn vl-small', text: text('rewrite_view.take'), 'data-applies': true });
  take.addEventListener('click', () => takeIt(option));
  const lines = linesText(option.lines, text);
  return element(
    'li',
    {
      'data-rule': option.rule,
      'data-id': option.id,
      onmouseenter: () => onMark(option.gates),
      onmouseleave: () => onMark([]),
      onfocusin: () => onMark(option.gates),
      onfocusout: () => onMark([]),
    },
    element('span', { class: 'vl-chip', text: ruleWord(option.rule, text) }),
    element('span', { class: 'vl-rewrite-why', text: option.why }),
    lines ? element('span', { class: 'vl-n', text: lines }) : null,
    take,
  );
}

// The rewrites shown: the engine's note, the list by rule, or that there are none.
function showRewrites(body, { options, note }, hands) {
  const { text } = hands;
  const said = note === null ? null : `${capitalised(note)}.`;
  const parts = [];
  if (said) parts.push(element('p', { class: 'vl-why', text: said }));
  if (options.length > 0) {
    parts.push(element('ol', { class: 'vl-rewrite-list' }, options.map((option) => entry(option, hands))), element('p', { class: 'vl-note', text: text('rewrite_view.note') }));
  } else if (!said) parts.push(element('p', { class: 'vl-why', text: text('rewrite_view.none') }));
  body.replaceChildren(...parts);
}

// engine: its `rewrite` (name, args); program (): the editor text; onMark (gate indexes): marks
// them on the diagram, an empty list clears the mark; offer (text, note, madeFor): opens the
// review of a rewrite made for the program text madeFor; say (text, class): the status line.
export function rewriteView({ engine, program, onMark = () => {}, offer = () => {}, say = () => {}, text = pageText }) {
  const button = element('button', {
    type: 'button',
    class: 'vl-btn vl-small',
    id: 'vl-rewrites-look',
    title: text('rewrite_view.rewrites_title'),
    text: text('rewrite_view.rewrites'),
  });
  const { node, body } = panelBox({ id: 'vl-rewrites-panel', class: 'vl-shortcuts vl-rewrites' }, text('rewrite_view.heading'), button);
  body.id = 'vl-rewrites-body';
  const state = rewriteState();

  // A rewrite is of the text looked at: taken only while the editor holds that text, and
  // offered as made for it. Pressed for another (a key typed a moment before, which the
  // drawing has not told the view of yet), the view says why first in its body and on the
  // status line, and looks again.
  function take(option) {
    const source = program();
    if (source !== state.shownFor()) {
      const why = text('rewrite_view.stale');
      stale(source);
      markStale(node, body, why);
      say(why, 'bad');
      return;
    }
    offer(option.result, offerNoteFor(option.why, text), source);
  }

  async function look() {
    if (state.running()) return;
    const first = state.first();
    const source = program();
    state.begin(source);
    button.disabled = true;
    if (first) showMessage(body, text('rewrite_view.checking'));
    try {
      const read = readRewriteOptions(await engine.rewrite('options', { qasm: source }));
      // What is shown from here on is of the text looked at.
      node.classList.remove('stale');
      onMark([]);
      if (!read.ok) showMessage(body, read.error, 'bad');
      else if (read.value.unread !== null) showMessage(body, text('rewrite_view.unread', { error: read.value.unread }), 'bad');
      else {
        state.finish(read.value, source);
        showRewrites(body, state.shown(), { onMark, take, text });
      }
    } catch (failure) {
      node.classList.remove('stale');
      showMessage(body, messageOf(failure), 'bad');
    } finally {
      state.settle();
      button.disabled = false;
    }
    stale(program());
  }

  // A text other than the one looked at is looked at again at once; until its rewrites are
  // in, the ones shown cannot be taken.
  function stale(source) {
    if (!state.behind(source)) return;
    node.classList.add('stale');
    for (const control of body.querySelectorAll('[data-applies]')) control.disabled = true;
    look();
  }

  button.addEventListener('click', () => look());
  return { node, look, stale, state };
}
