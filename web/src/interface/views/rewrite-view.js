// The rewrite view under the circuit: every rewrite of the program that keeps its meaning, each
// checked by the engine, listed by rule; pointing at one marks the gates it takes, "Take"
// offers the rewritten program for review. Once asked, the list follows the editor.
import { element } from './dom.js';
import { capitalised, panelBox, showMessage } from './panel.js';
import { addArea, text as pageText } from '../texts/index.js';
import en from '../texts/en/rewrite_view.js';
import zh from '../texts/zh-CN/rewrite_view.js';
import { messageOf } from '../../engine/operations.js';

// The view's own words travel with it.
addArea('rewrite_view', { en, 'zh-CN': zh });

// The rules in the order the list shows them; a rule not named here comes before all of them.
export const RULES = ['cancel', 'merge', 'through', 'conjugate', 'drop', 'move'];

export function ruleWord(rule, text = pageText) {
  return RULES.includes(rule) ? text(`rewrite_view.rule_${rule}`) : String(rule ?? '');
}

// The options by their rule's place; options of one rule keep the engine's order.
export function sortOptions(options) {
  const place = (option) => RULES.indexOf(option?.rule);
  return (Array.isArray(options) ? options : []).map((option, i) => [option, i]).sort((a, b) => place(a[0]) - place(b[0]) || a[1] - b[1]).map(([option]) => option);
}

// "line 3" or "lines 3, 5": the distinct line numbers in their first order; nothing for none.
export function linesText(lines, text = pageText) {
  const distinct = [...new Set(Array.isArray(lines) ? lines : [])];
  if (distinct.length === 0) return '';
  return text(distinct.length === 1 ? 'rewrite_view.lines_one' : 'rewrite_view.lines_other', { lines: distinct.join(', ') });
}

// The engine's "why" is a sentence; the note puts its own full stop after it.
export function offerNoteFor(why, text = pageText) {
  return text('rewrite_view.offer_note', { why: String(why ?? '').replace(/\.\s*$/, '') });
}

// engine: its `rewrite` (name, args); program (): the editor text; onMark (gate indexes): marks
// them on the diagram, an empty list clears the mark; offer (text, note): opens the review.
export function rewriteView({ engine, program, onMark = () => {}, offer = () => {}, text = pageText }) {
  const button = element('button', {
    type: 'button',
    class: 'vl-btn vl-small',
    id: 'vl-rewrites-look',
    title: text('rewrite_view.rewrites_title'),
    text: text('rewrite_view.rewrites'),
  });
  const { node, body } = panelBox({ id: 'vl-rewrites-panel', class: 'vl-shortcuts vl-rewrites' }, text('rewrite_view.heading'), button);
  body.id = 'vl-rewrites-body';
  let running = false;
  let lookedAt = null;

  function entry(option) {
    const gates = Array.isArray(option?.gates) ? option.gates : [];
    const take = element('button', { type: 'button', class: 'vl-btn vl-small', text: text('rewrite_view.take') });
    take.addEventListener('click', () => offer(String(option?.result ?? ''), offerNoteFor(option?.why, text)));
    const lines = linesText(option?.lines, text);
    return element(
      'li',
      {
        'data-rule': option?.rule,
        'data-id': option?.id,
        onmouseenter: () => onMark(gates),
        onmouseleave: () => onMark([]),
        onfocusin: () => onMark(gates),
        onfocusout: () => onMark([]),
      },
      element('span', { class: 'vl-chip', text: ruleWord(option?.rule, text) }),
      element('span', { class: 'vl-rewrite-why', text: String(option?.why ?? '') }),
      lines ? element('span', { class: 'vl-n', text: lines }) : null,
      take,
    );
  }

  function show(answer) {
    const options = sortOptions(answer?.options);
    const said = typeof answer?.note === 'string' && answer.note.trim() !== '' ? `${capitalised(answer.note.trim())}.` : null;
    const parts = [];
    if (said) parts.push(element('p', { class: 'vl-why', text: said }));
    if (options.length > 0) {
      parts.push(element('ol', { class: 'vl-rewrite-list' }, options.map(entry)), element('p', { class: 'vl-note', text: text('rewrite_view.note') }));
    } else if (!said) parts.push(element('p', { class: 'vl-why', text: text('rewrite_view.none') }));
    body.replaceChildren(...parts);
  }

  async function look() {
    if (running) return;
    running = true;
    button.disabled = true;
    node.classList.remove('stale');
    if (lookedAt === null) showMessage(body, text('rewrite_view.checking'));
    // Remembered before the answer, so that a failed look is not repeated until the text changes.
    const source = program();
    lookedAt = source;
    try {
      const answer = await engine.rewrite('options', { qasm: source });
      onMark([]);
      if (answer?.unread !== undefined && answer?.unread !== null) showMessage(body, text('rewrite_view.unread', { error: answer.unread }), 'bad');
      else show(answer);
    } catch (failure) {
      showMessage(body, messageOf(failure), 'bad');
    } finally {
      running = false;
      button.disabled = false;
    }
    stale(program());
  }

  // A text other than the one looked at is looked at again at once.
  function stale(source) {
    if (lookedAt === null || source === lookedAt) return;
    node.classList.add('stale');
    look();
  }

  button.addEventListener('click', () => look());
  return { node, look, stale };
}
