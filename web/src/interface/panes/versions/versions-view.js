// What the Versions pane draws from its state: the pane's frame, the lane graph, the list,
// who wrote how much, and the chosen version in detail.
import { element, svgElement } from '../../views/dom.js';
import { LANE, ROW, counted, handWord, lanes, versionPhrase } from './versions.js';

// The pane's frame and the places it draws into; damaged: the note of a stored history set
// aside, said under the intro.
export function versionsNodes(text, damaged) {
  const hands = element('input', { type: 'checkbox', id: 'vl-vs-hands' });
  const download = element('button', {
    type: 'button',
    class: 'vl-btn vl-small',
    id: 'vl-vs-download',
    title: text('versions.download_title'),
    text: text('versions.download'),
  });
  const share = element('div', { class: 'vl-vs-share', id: 'vl-vs-share' });
  const graph = element('div', { class: 'vl-vs-graph' });
  const list = element('ol', { class: 'vl-vs-list', id: 'vl-vs-list' });
  const detail = element('div', { class: 'vl-vs-detail', id: 'vl-vs-detail' });
  // What failed in the pane's last operation, said where the person is looking.
  const status = element('p', { class: 'vl-note bad', id: 'vl-vs-status', role: 'status', hidden: true });
  const node = element(
    'section',
    { id: 'vl-vs', class: 'vl-pane vl-vs' },
    element(
      'div',
      { class: 'vl-head' },
      element('h2', { text: text('versions.title') }),
      element('span', { class: 'vl-grow' }),
      element('label', { class: 'vl-check', title: text('versions.hands_title') }, hands, element('span', { text: text('versions.hands') })),
      download,
    ),
    element('p', { class: 'vl-vs-intro vl-note', text: text('versions.intro') }),
    status,
    damaged,
    share,
    element('div', { class: 'vl-vs-lines' }, graph, list),
    detail,
  );
  return { node, hands, download, share, graph, list, detail, status };
}

// The lane graph of the versions, newest on top, the one in the editor larger.
export function drawGraph(graph, versions, current) {
  const { lane, count } = lanes(versions);
  const rows = [...versions].reverse();
  const row = new Map(rows.map((v, i) => [v.id, i]));
  const at = (id) => ({ x: 7 + LANE * lane.get(id), y: 15 + ROW * row.get(id) });
  const edges = [];
  for (const v of rows) {
    for (const parent of v.parents ?? []) {
      if (!row.has(parent)) continue;
      const a = at(v.id);
      const b = at(parent);
      const d = a.x === b.x ? `M${a.x} ${a.y}V${b.y}` : `M${a.x} ${a.y}C${a.x} ${a.y + 24} ${b.x} ${b.y - 24} ${b.x} ${b.y}`;
      edges.push(svgElement('path', { class: 'vl-vs-edge', d }));
    }
  }
  const dots = rows.map((v) => {
    const { x, y } = at(v.id);
    const here = v.id === current;
    return svgElement('circle', { class: ['vl-vs-dot', `vl-by-${v.by?.kind}`, here ? 'vl-vs-here' : ''].join(' ').trim(), cx: x, cy: y, r: here ? 5 : 4 });
  });
  graph.replaceChildren(svgElement('svg', { class: 'vl-vs-svg', width: LANE * count, height: ROW * rows.length, 'aria-hidden': 'true' }, ...edges, ...dots));
}

// One line of the list: what the log says of a version, and whether it is in the editor or a head.
function itemNote(v, entry, current, text) {
  const parts = [];
  if (entry.review) {
    const blocked = entry.review.blocked > 0 ? text('versions.item_blocked', { n: entry.review.blocked }) : '';
    parts.push(text('versions.item_review', { n: entry.review.accepted, of: entry.review.offered, blocked }));
  }
  parts.push(`+${entry.added ?? 0} \u2212${entry.removed ?? 0}`);
  const tags = [v.id === current ? text('versions.in_editor') : null, entry.head && v.id !== current ? text('versions.a_head') : null].filter(Boolean);
  return parts.join('') + (tags.length > 0 ? ` · ${tags.join(', ')}` : '');
}

// The list, newest first; entries: the log's entries by id; onSelect (id): a version chosen.
export function drawList(list, { versions, entries, current, selected, onSelect, text }) {
  list.replaceChildren(
    ...[...versions].reverse().map((v) =>
      element(
        'li',
        {},
        element(
          'button',
          { type: 'button', class: ['vl-vs-item', v.id === current && 'here', v.id === selected && 'on'], 'data-id': v.id, onclick: () => onSelect(v.id) },
          element('span', { class: 'vl-vs-id', text: v.id }),
          ' ',
          element('span', { class: 'vl-vs-by', text: versionPhrase(v, text) }),
          ' ',
          element('span', { class: 'vl-n', text: itemNote(v, entries.get(v.id) ?? {}, current, text) }),
        ),
      ),
    ),
  );
}

// Who wrote how much of the version in the editor, from a read blame (none: it did not read).
export function drawShare(share, blame, current, text) {
  const authorship = blame?.authorship;
  if (!authorship) {
    share.replaceChildren(element('p', { class: 'vl-note', text: text('versions.unread') }));
    return;
  }
  const { of, contributors } = authorship;
  const gates = (n) => counted(n, 'gate_one', 'gates', text);
  const lines = (n) => counted(n, 'line_one', 'lines', text);
  const who = (c) => `${handWord(c.hand, text)}${c.name ? ` (${c.name})` : ''}`;
  const parts = [element('p', { class: 'vl-vs-sum', text: text('versions.sum', { version: current, gates: gates(of.gates), lines: lines(of.lines) }) })];
  if (of.gates > 0) {
    const withGates = contributors.filter((c) => c.gates > 0);
    parts.push(
      element(
        'div',
        { class: 'vl-vs-bar', role: 'img', 'aria-label': withGates.map((c) => text('versions.bar_part', { n: c.gates, of: of.gates, who: who(c) })).join(', ') },
        withGates.map((c) =>
          element('span', { class: ['vl-vs-seg', `vl-hand-${c.hand}`], title: text('versions.hand_gates', { who: who(c), gates: gates(c.gates) }), style: { flex: `${c.gates} 1 0` } }),
        ),
      ),
    );
  }
  parts.push(
    element(
      'p',
      { class: 'vl-vs-who' },
      contributors.map((c) => element('span', {}, element('span', { class: ['vl-vs-key', `vl-hand-${c.hand}`] }), ` ${text('versions.hand_share', { who: who(c), gates: gates(c.gates), lines: lines(c.lines) })}`)),
    ),
  );
  share.replaceChildren(...parts);
}

// What the review of a proposed version took, and the whole proposal when not all of it.
function reviewParts(review, text) {
  const accepted = review.accepted?.length ?? 0;
  const blocked = review.blocked?.length ?? 0;
  const fewer = accepted < review.offered;
  const parts = [
    element('p', {
      text: text('versions.review_taken', {
        n: accepted,
        changes: counted(review.offered, 'change_one', 'changes', text),
        blocked: blocked > 0 ? text('versions.blocked_by_the_rules', { n: blocked }) : '',
        rest: fewer ? text('versions.rest_kept') : '',
      }),
    }),
  ];
  if (fewer) parts.push(element('details', {}, element('summary', { text: text('versions.whole_proposal') }), element('pre', { class: 'vl-code', text: review.proposed })));
  return parts;
}

// The chosen version in detail; open (id) and bringIn (id): its two buttons.
export function drawDetail(detail, { version: v, entry, current, open, bringIn, text }) {
  if (!v) {
    detail.replaceChildren();
    return;
  }
  const parents = v.parents ?? [];
  const from = parents.length > 0 ? text('versions.from', { parents: parents.join(text('versions.and')) }) : '';
  const when = new Date(v.at).toLocaleString(document.documentElement.lang || undefined);
  const parts = [element('p', { class: 'vl-vs-what' }, element('b', { text: v.id }), text('versions.what', { made: versionPhrase(v, text), from, when }))];
  if (v.note) parts.push(element('p', { class: 'vl-note', text: v.note }));
  if (v.review) parts.push(...reviewParts(v.review, text));
  if (parents.length > 0) {
    parts.push(
      element('p', {
        class: 'vl-n',
        text: text('versions.against', { added: entry.added ?? 0, removed: entry.removed ?? 0, parent: parents[0], sealed: entry.sealed ? text('versions.sealed') : '' }),
      }),
    );
  }
  const actions = [];
  if (v.id !== current) actions.push(element('button', { type: 'button', class: 'vl-btn vl-small', title: text('versions.open_title'), text: text('versions.open', { id: v.id }), onclick: () => open(v.id) }));
  if (entry.head && v.id !== current) {
    actions.push(element('button', { type: 'button', class: 'vl-btn vl-small', title: text('versions.bring_title'), text: text('versions.bring', { id: v.id }), onclick: () => bringIn(v.id) }));
  }
  if (actions.length > 0) parts.push(element('div', { class: 'vl-actions' }, actions));
  detail.replaceChildren(...parts);
}
