// The Versions pane: the version history of the program in the editor, kept by the engine
// and held here whole. The person's own edits become versions after a pause in typing; every
// program that reaches the editor otherwise goes through the review of its changes, checked
// against the person's rules. The history shows as a lane graph and a list, with who wrote how
// much of the version in the editor; an older version can be opened, another line brought in.
import { bringIntoView, element, svgElement } from '../../views/dom.js';
import { reviewBox } from './review.js';
import { readStored, storedText, writeStored } from '../../stores/stored.js';
import { LANE, ROW, counted, handPhrase, handWord, lanes, versionPhrase } from './versions.js';
import { text as pageText } from '../../texts/index.js';
import { messageOf } from '../../../engine/operations.js';

const VERSIONS_KEY = 'kiv.velmora.versions';
const SET_ASIDE_KEY = 'kiv.velmora.versions-set-aside';
export const DAMAGED_FILE = 'program.history.damaged.json';
// The quiet time after typing before the person's edit is recorded.
export const QUIET_MS = 4000;
const PERSON = Object.freeze({ kind: 'person' });

// engine: its `history` and `locks`; program () and setProgram (text): the editor text; inputs
// (): the generator inputs; lock (on): the editor read-only while a review is open; reviewHost:
// where a review is shown; onHands (blame or nothing); save (name, text, type); status (text,
// class); rules (): the locks object; taken (): after a proposal was taken; editNote (): the
// note of the person's versions; onRender (): after each render; now (): the time in ms.
export function versionsPane({
  engine,
  program,
  setProgram,
  inputs = () => ({}),
  lock = () => {},
  reviewHost,
  onHands = () => {},
  save = async () => '',
  status = () => {},
  rules = () => ({}),
  taken = () => {},
  editNote = () => null,
  onRender = () => {},
  now = () => Date.now(),
  text = pageText,
  store,
}) {
  let history = null;
  let current = null;
  let selected = null;
  let reviewing = false;
  let timer = null;
  let queue = Promise.resolve();
  let lastBlame = null;

  const call = (name, args) => engine.history(name, args);
  const versionOf = (id) => history?.versions?.find((v) => v.id === id) ?? null;
  const currentSource = () => versionOf(current)?.source ?? null;
  // Each operation on the history waits for the one before it, failed or not.
  const onQueue = (operation) => {
    const run = queue.then(operation);
    queue = run.catch(() => {});
    return run;
  };
  const keep = () => writeStored(VERSIONS_KEY, { history, current }, store);
  // A failed history call, said in the frame's status line.
  const failed = (failure) => status(text('frame.versions_error', { error: messageOf(failure) }), 'bad');
  const took = (answer) => {
    history = answer.history;
    current = answer.version;
    selected = null;
    keep();
  };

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
  // Said when a stored history did not verify and was set aside for a new one.
  const damaged = element('div', { class: 'vl-vs-damaged', id: 'vl-vs-damaged', hidden: true });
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
    damaged,
    share,
    element('div', { class: 'vl-vs-lines' }, graph, list),
    detail,
  );

  // Records the editor text as a version by the hand when it differs from the current one.
  function record(hand = PERSON) {
    clearTimeout(timer);
    timer = null;
    return onQueue(async () => {
      const source = program();
      if (!history || reviewing || source === currentSource()) return current;
      const note = hand.kind === 'person' ? editNote() ?? null : null;
      took(await call('commit', { history, parent: current, source, by: hand, note, at: now() }));
      await render();
      return current;
    });
  }

  function edited() {
    if (!history || reviewing) return;
    clearTimeout(timer);
    timer = null;
    if (program() !== currentSource()) timer = setTimeout(() => record().catch(failed), QUIET_MS);
  }

  // A stored history that did not verify: kept as it was under a key of its own (one damaged
  // byte must not cost every version), and the person told, with the damaged text to download.
  function setAside(kept) {
    writeStored(SET_ASIDE_KEY, kept, store);
    const download = element('button', {
      type: 'button',
      class: 'vl-btn vl-small',
      id: 'vl-vs-damaged-download',
      text: text('versions.download_damaged'),
      onclick: () =>
        save(DAMAGED_FILE, kept, 'application/json').then(
          (where) => status(text('frame.saved', { path: where }), 'ok'),
          failed,
        ),
    });
    damaged.replaceChildren(element('p', { class: 'vl-note bad', text: text('versions.set_aside') }), element('div', { class: 'vl-actions' }, download));
    damaged.hidden = false;
    status(text('versions.set_aside'), 'bad');
  }

  // Takes up the stored history, or starts one from the editor text with the starting hand; a
  // stored history that does not verify is set aside first.
  function begin(hand, startHand = null) {
    const kept = storedText(VERSIONS_KEY, store);
    const stored = readStored(VERSIONS_KEY, store);
    return onQueue(async () => {
      const storedHistory = stored?.history;
      if (Array.isArray(storedHistory?.versions) && storedHistory.versions.some((v) => v.id === stored.current)) {
        const checked = await call('log', { history: storedHistory }).catch(() => null);
        if (checked?.check?.ok === true) {
          history = storedHistory;
          current = stored.current;
        }
      }
      if (!history && kept !== null) setAside(kept);
      const source = program();
      if (history && source !== currentSource()) {
        const same = [...history.versions].reverse().find((v) => v.source === source);
        if (same) current = same.id;
        else took(await call('commit', { history, parent: current, source, by: hand, note: null, at: now() }));
      } else if (!history) {
        took(await call('start', { source, by: startHand ?? hand, at: now() }));
      }
      keep();
      await render();
      return current;
    });
  }

  // ---- The review of a proposal ----

  function close() {
    reviewing = false;
    lock(false);
    reviewHost.replaceChildren();
    reviewHost.hidden = true;
  }

  // Records the taken changes and puts the result in the editor.
  function takeChanges({ base, proposed, hand, note, merge, accepted, blocked, offered }) {
    const allowed = accepted.filter((i) => !blocked.includes(i));
    return onQueue(async () => {
      if (!history) {
        // Without a history the changes are taken into the page's own copy of the text.
        const { source } = await call('apply', { base, proposed, accepted: allowed });
        close();
        setProgram(source);
        if (merge === null) taken();
        return { offered, accepted: allowed.length, blocked: blocked.length, version: null };
      }
      if (merge !== null) {
        const { source } = await call('apply', { base, proposed, accepted: allowed });
        took(await call('merge', { history, a: current, b: merge, source, by: PERSON, note: note ?? `${merge} brought in`, at: now() }));
      } else {
        took(await call('propose', { history, parent: current, proposed, accepted: allowed, blocked, by: hand, note: note ?? null, at: now() }));
      }
      close();
      setProgram(currentSource());
      if (merge === null) taken();
      await render();
      return { offered, accepted: allowed.length, blocked: blocked.length, version: current };
    });
  }

  // Reviews a proposed program (or, with `merge`, a version brought in); answers the outcome
  // {offered, accepted, blocked, version}, or null when nothing was recorded.
  async function review(proposed, hand = PERSON, note = null, { merge = null, all = false } = {}) {
    if (reviewing) return null;
    await record().catch(failed);
    const base = currentSource() ?? program();
    const { changes } = await call('changes', { base, proposed });
    if (!Array.isArray(changes) || changes.length === 0) {
      status(merge !== null ? text('versions.merge_nothing', { id: merge }) : text('versions.proposal_same'), '');
      return null;
    }
    let breaches = changes.map(() => []);
    if (merge === null) {
      const checked = await engine.locks('check', { base, proposed, locks: rules(), inputs: inputs() });
      breaches = changes.map((_, i) => checked?.changes?.[i]?.breaches ?? []);
    }
    const blocked = breaches.flatMap((b, i) => (b.length > 0 ? [i] : []));
    const proposal = { base, proposed, hand: hand ?? PERSON, note, merge, blocked, offered: changes.length };
    if (all) return takeChanges({ ...proposal, accepted: changes.map((_, i) => i) });

    reviewing = true;
    clearTimeout(timer);
    lock(true);
    return new Promise((resolve, reject) => {
      const box = reviewBox({
        changes,
        breaches,
        hand: proposal.hand,
        note,
        merge,
        text,
        onTake: (accepted) =>
          takeChanges({ ...proposal, accepted }).then(resolve, (failure) => {
            // The history is unchanged; the review stays open, its second button still closes it.
            failed(failure);
          }),
        onSecond: () => {
          if (merge !== null) {
            close();
            resolve(null);
            return;
          }
          box.take.disabled = true;
          takeChanges({ ...proposal, accepted: [] }).then(resolve, (failure) => {
            failed(failure);
            close();
            reject(failure);
          });
        },
      });
      reviewHost.replaceChildren(box.node);
      reviewHost.hidden = false;
      // Whatever opened it (Apply in a pane far down the side column, a key), the review is
      // where the person's eyes and keys go next.
      bringIntoView(reviewHost, { focus: reviewHost });
    });
  }

  // ---- What the pane shows ----

  function drawGraph(versions) {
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
    graph.replaceChildren(
      svgElement('svg', { class: 'vl-vs-svg', width: LANE * count, height: ROW * rows.length, 'aria-hidden': 'true' }, ...edges, ...dots),
    );
  }

  function drawList(log) {
    const entries = new Map((log ?? []).map((e) => [e.id, e]));
    list.replaceChildren(
      ...[...history.versions].reverse().map((v) => {
        const entry = entries.get(v.id) ?? {};
        const parts = [];
        if (entry.review) {
          const blocked = entry.review.blocked > 0 ? text('versions.item_blocked', { n: entry.review.blocked }) : '';
          parts.push(text('versions.item_review', { n: entry.review.accepted, of: entry.review.offered, blocked }));
        }
        parts.push(`+${entry.added ?? 0} \u2212${entry.removed ?? 0}`);
        const tags = [v.id === current ? text('versions.in_editor') : null, entry.head && v.id !== current ? text('versions.a_head') : null].filter(Boolean);
        const noteText = parts.join('') + (tags.length > 0 ? ` · ${tags.join(', ')}` : '');
        return element(
          'li',
          {},
          element(
            'button',
            {
              type: 'button',
              class: ['vl-vs-item', v.id === current && 'here', v.id === selected && 'on'],
              'data-id': v.id,
              onclick: () => {
                selected = v.id;
                drawDetail(entries);
                drawList(log);
              },
            },
            element('span', { class: 'vl-vs-id', text: v.id }),
            ' ',
            element('span', { class: 'vl-vs-by', text: versionPhrase(v, text) }),
            ' ',
            element('span', { class: 'vl-n', text: noteText }),
          ),
        );
      }),
    );
  }

  function drawShare(blame) {
    const authorship = blame?.authorship;
    if (!authorship) {
      share.replaceChildren(element('p', { class: 'vl-note', text: text('versions.unread') }));
      return;
    }
    const of = authorship.of ?? { gates: 0, lines: 0 };
    const gates = (n) => counted(n, 'gate_one', 'gates', text);
    const lines = (n) => counted(n, 'line_one', 'lines', text);
    const who = (c) => `${handWord(c.hand, text)}${c.name ? ` (${c.name})` : ''}`;
    const contributors = Array.isArray(authorship.contributors) ? authorship.contributors : [];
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
        contributors.map((c) =>
          element('span', {}, element('span', { class: ['vl-vs-key', `vl-hand-${c.hand}`] }), ` ${text('versions.hand_share', { who: who(c), gates: gates(c.gates ?? 0), lines: lines(c.lines ?? 0) })}`),
        ),
      ),
    );
    share.replaceChildren(...parts);
  }

  function drawDetail(entries) {
    const v = versionOf(selected) ?? versionOf(current);
    if (!v) {
      detail.replaceChildren();
      return;
    }
    const entry = entries.get(v.id) ?? {};
    const parents = v.parents ?? [];
    const from = parents.length > 0 ? text('versions.from', { parents: parents.join(text('versions.and')) }) : '';
    const when = new Date(v.at).toLocaleString(document.documentElement.lang || undefined);
    const parts = [
      element('p', { class: 'vl-vs-what' }, element('b', { text: v.id }), text('versions.what', { made: versionPhrase(v, text), from, when })),
    ];
    if (v.note) parts.push(element('p', { class: 'vl-note', text: v.note }));
    if (v.review) {
      const accepted = v.review.accepted?.length ?? 0;
      const blocked = v.review.blocked?.length ?? 0;
      const fewer = accepted < v.review.offered;
      parts.push(
        element('p', {
          text: text('versions.review_taken', {
            n: accepted,
            changes: counted(v.review.offered, 'change_one', 'changes', text),
            blocked: blocked > 0 ? text('versions.blocked_by_the_rules', { n: blocked }) : '',
            rest: fewer ? text('versions.rest_kept') : '',
          }),
        }),
      );
      if (fewer) parts.push(element('details', {}, element('summary', { text: text('versions.whole_proposal') }), element('pre', { class: 'vl-code', text: v.review.proposed })));
    }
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
      actions.push(
        element('button', {
          type: 'button',
          class: 'vl-btn vl-small',
          title: text('versions.bring_title'),
          text: text('versions.bring', { id: v.id }),
          onclick: () => bringIn(v.id),
        }),
      );
    }
    if (actions.length > 0) parts.push(element('div', { class: 'vl-actions' }, actions));
    detail.replaceChildren(...parts);
  }

  async function render() {
    if (!history) return;
    const logged = await call('log', { history }).catch(() => null);
    const entries = new Map((logged?.versions ?? []).map((e) => [e.id, e]));
    drawGraph(history.versions);
    drawList(logged?.versions);
    lastBlame = await call('blame', { history, version: current, inputs: inputs() }).then(
      (answer) => ({ ...answer, source: currentSource() }),
      () => null,
    );
    drawShare(lastBlame);
    if (hands.checked) onHands(lastBlame);
    drawDetail(entries);
    onRender();
  }

  async function open(id) {
    await record();
    await onQueue(async () => {
      current = id;
      selected = null;
      keep();
      setProgram(currentSource());
      status(text('versions.opened', { id }), '');
      await render();
    });
  }

  function bringIn(id) {
    return review(versionOf(id).source, PERSON, null, { merge: id });
  }

  hands.addEventListener('change', () => onHands(hands.checked ? lastBlame : null));
  download.addEventListener('click', async () => {
    try {
      await record();
      await save('program.qasm', currentSource() ?? program(), 'text/plain');
      await save('program.history.json', `${JSON.stringify(history, null, 2)}\n`, 'application/json');
      status(text('versions.saved'), 'ok');
    } catch (failure) {
      failed(failure);
    }
  });

  return {
    node,
    // The frame's sentence for a review's outcome.
    outcomeSentence(outcome, hand) {
      const who = handPhrase(hand ?? PERSON, text);
      const stops = outcome.blocked > 0 ? text('frame.blocked', { n: outcome.blocked }) : '';
      return outcome.accepted > 0
        ? text('frame.took', { accepted: outcome.accepted, offered: outcome.offered, who, stops, version: outcome.version })
        : text('frame.took_none', { who, stops, version: outcome.version });
    },
    handWord: (kind) => handWord(kind, text),
    failed,
    begin,
    edited,
    record,
    review,
    bringIn,
    // The attestation of the current version for a run; none without a history.
    async attest() {
      await record();
      return onQueue(() => (history ? call('attest', { history, version: current, inputs: inputs() }) : null));
    },
    checkJob: (job) => call('check_job', { history, job }),
    current: () => current,
    history: () => history,
    showing: () => hands.checked,
    busy: () => reviewing,
    blame: () => (history ? lastBlame : null),
  };
}
