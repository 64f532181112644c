// The review of a proposal, as the person sees it: the head line, the note, each change with
// its tick box (a change that breaks a rule unticked, disabled and said why), the take button
// that counts what is ticked, and the second button ("Reject all", or "Not now" for a merge).
import { element } from '../../views/dom.js';
import { counted, handPhrase } from './versions.js';
import { text as pageText } from '../../texts/index.js';

// The take button's words: every change ticked, "Take all {n}"; else "Take {n} of {of}", of
// the changes that could be taken.
export function takeWords(ticked, changes, blocked, text = pageText) {
  if (ticked === changes) return text('versions.take_all', { n: changes });
  return text('versions.take_some', { n: ticked, of: changes - blocked });
}

// One change as text: each removed line as "− " and the line, then each added one as "+ ".
export function changeText(change) {
  return [...(change.removed ?? []).map((line) => `\u2212 ${line}`), ...(change.added ?? []).map((line) => `+ ${line}`)].join('\n');
}

// changes: the engine's changes; breaches: each change's breaches (a list per index); merge:
// the id brought in, or null; onTake (indexes), onSecond (): the two buttons.
export function reviewBox({ changes, breaches, hand, note, merge = null, onTake, onSecond, text = pageText }) {
  const blocked = changes.map((_, i) => (breaches[i] ?? []).length > 0);
  const blockedCount = blocked.filter(Boolean).length;
  const head = merge !== null ? text('versions.bring_in', { id: merge }) : text('versions.proposal_from', { who: handPhrase(hand, text) });
  const sum = text('versions.review_sum', {
    changes: counted(changes.length, 'change_one', 'changes', text),
    blocked: blockedCount > 0 ? text('versions.blocked_by_your_rules', { n: blockedCount }) : '',
  });
  const boxes = [];
  const take = element('button', { type: 'button', class: 'vl-btn vl-primary', id: 'vl-review-take' });
  const second = element('button', {
    type: 'button',
    class: 'vl-btn',
    id: 'vl-review-second',
    text: text(merge !== null ? 'versions.not_now' : 'versions.reject_all'),
  });
  const entries = changes.map((change, i) => {
    const box = element('input', { type: 'checkbox', 'data-change': i, disabled: blocked[i] });
    box.checked = !blocked[i];
    box.addEventListener('change', count);
    boxes.push(box);
    const why = (breaches[i] ?? []).map((b) => b.why).join('; ');
    return element(
      'li',
      { class: ['vl-review-change', blocked[i] && 'vl-blocked'] },
      element('label', { class: 'vl-check' }, box, element('span', { text: text('versions.at_line', { line: change.line }) })),
      blocked[i] ? element('p', { class: 'vl-blocked-why', text: text('versions.blocked_why', { why }) }) : null,
      element('pre', { class: 'vl-diff', text: changeText(change) }),
    );
  });

  function count() {
    const ticked = boxes.filter((b) => b.checked).length;
    take.textContent = takeWords(ticked, changes.length, blockedCount, text);
    take.disabled = ticked === 0 && blockedCount === changes.length;
  }
  take.addEventListener('click', () => {
    take.disabled = true;
    onTake(boxes.filter((b) => b.checked).map((b) => Number(b.dataset.change)));
  });
  second.addEventListener('click', () => onSecond());
  count();

  const node = element(
    'div',
    { class: 'vl-review' },
    element('p', { class: 'vl-review-head' }, element('b', { text: head }), sum),
    note ? element('p', { class: 'vl-note', text: note }) : null,
    element('ol', { class: 'vl-review-list' }, entries),
    element('div', { class: 'vl-actions' }, take, second),
  );
  return { node, take, second, blocked: blocked.flatMap((b, i) => (b ? [i] : [])) };
}
