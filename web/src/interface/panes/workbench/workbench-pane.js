// The Workbench pane: the discovery specification form, an archive started from the editor's
// program and drawn as a map, one entry shown with its lineage and novelty, the log, saving
// the specification with its archive, and the proposals judged into the archive (the blind
// search, the model's generators, the editor's program). The engine keeps nothing between
// calls: this pane holds the only copy of the archive, sends back the one it last received,
// and keeps it on the device after every change.
import { element, fill } from '../../views/dom.js';
import { declaredInputs } from '../../views/generator-inputs.js';
import { noveltyPhrase, unaskedSentence } from '../../views/novelty.js';
import { readStored, writeStored } from '../../stores/stored.js';
import { tasteView } from '../../stores/taste.js';
import { text as pageText } from '../../texts/index.js';
import {
  MEASURES,
  SEARCH_CALLS,
  SEARCH_EACH,
  WEIGHED,
  aberrationWords,
  archiveMap,
  costWords,
  downloadStem,
  draftParent,
  entryById,
  formFromSpec,
  gateNames,
  keptEntries,
  lineage,
  logged,
  measureWord,
  modelProposer,
  outcomeLine,
  proposerHand,
  searchSeed,
  statsLine,
  workbenchSpec,
} from './workbench.js';
import { messageOf } from '../../../engine/operations.js';

const WORKBENCH_KEY = 'kiv.velmora.workbench';
const DEFAULT_FORM = { task: 'prepares', sizes: 'n = 3, 5, 8', gates: 'h, cx', connectivity: 'all', weights: { depth: 1, two_qubit: 0.1, t_count: 0, gates: 0 }, axes: ['two_qubit', 'depth'] };
const capitalised = (words) => `${words.charAt(0).toUpperCase()}${words.slice(1)}`;

// engine: the plain engine client; draft (): the editor's text; model (): the model client or
// nothing; apply (program, note, hand): the review; save (name, text): answers the path;
// found: the Found pane; taste: the taste store; paused (): exploring on one's own;
// features {on (name)}; onChoice (entry): the study's choice log.
export function workbenchPane({
  engine,
  draft,
  model = () => null,
  apply = async () => null,
  save = async (name) => name,
  found = null,
  taste = null,
  paused = () => false,
  features = { on: () => true },
  onChoice = () => {},
  store,
  text = pageText,
}) {
  let spec = null;
  let archive = null;
  let summary = null;
  let log = [];
  let busy = false;
  let selected = null;
  let opened = null;

  // The form.
  const option = (value, words) => element('option', { value, text: words });
  const measureOptions = () => MEASURES.map((m) => option(m, measureWord(m, text)));
  const task = element('select', { class: 'vl-input', id: 'vl-wb-task' }, option('prepares', text('workbench.task_prepares')), option('equivalent', text('workbench.task_equivalent')));
  const sizes = element('input', { type: 'text', class: 'vl-input', id: 'vl-wb-sizes', spellcheck: 'false' });
  const gates = element('input', { type: 'text', class: 'vl-input', id: 'vl-wb-gates', spellcheck: 'false', placeholder: text('workbench.gates_any') });
  const conn = element('select', { class: 'vl-input', id: 'vl-wb-conn' }, option('all', text('workbench.conn_all')), option('line', text('workbench.conn_line')));
  const weights = Object.fromEntries(
    WEIGHED.map((m) => [
      m,
      element('input', { type: 'number', class: 'vl-input vl-wb-w', id: `vl-wb-w-${m}`, min: 0, step: 0.1, 'aria-label': text('workbench.weight_label', { measure: measureWord(m, text) }) }),
    ]),
  );
  const axisX = element('select', { class: 'vl-input', id: 'vl-wb-x', 'aria-label': text('workbench.axis_first') }, measureOptions());
  const axisY = element('select', { class: 'vl-input', id: 'vl-wb-y', 'aria-label': text('workbench.axis_second') }, measureOptions());
  const field = (words, control) => element('label', {}, element('span', { text: words }), control);
  const specLine = element('span', { class: 'vl-note', id: 'vl-wb-spec-line' });
  const specBlock = element(
    'details',
    { class: 'vl-wb-spec', id: 'vl-wb-spec', open: true },
    element('summary', {}, text('workbench.spec'), ' ', specLine),
    element(
      'div',
      { class: 'vl-wb-form' },
      field(text('workbench.task_label'), task),
      field(text('workbench.sizes_label'), sizes),
      field(text('workbench.gates_label'), gates),
      field(text('workbench.conn_label'), conn),
      element('div', { class: 'vl-wb-cost' }, element('span', { text: text('workbench.cost_summed') }), WEIGHED.map((m) => element('span', {}, `${measureWord(m, text)} `, weights[m]))),
      element('label', {}, element('span', { text: text('workbench.map') }), axisX, element('span', { text: text('workbench.against') }), axisY),
    ),
  );

  const button = (id, key, primary = false) =>
    element('button', { type: 'button', class: ['vl-btn', primary ? 'vl-primary' : ''], id, title: text(`${key}_title`), text: text(key) });
  const startButton = button('vl-wb-start', 'workbench.start', true);
  const searchButton = button('vl-wb-search', 'workbench.search');
  const askButton = button('vl-wb-ask', 'workbench.ask');
  const submitButton = button('vl-wb-submit', 'workbench.submit');
  const downloadButton = button('vl-wb-download', 'workbench.download');
  const archiveActions = [searchButton, askButton, submitButton, downloadButton];
  for (const b of archiveActions) b.hidden = true;
  const statsNode = element('p', { class: 'vl-note', id: 'vl-wb-stats', 'aria-live': 'polite' });
  const mapBox = element('div', { class: 'vl-wb-mapbox', id: 'vl-wb-mapbox' });
  const entryBox = element('div', { class: 'vl-wb-entry', id: 'vl-wb-entry', 'aria-live': 'polite' });
  const logList = element('ol', { class: 'vl-wb-log', id: 'vl-wb-log', 'aria-live': 'polite' });
  const tasteBox = taste
    ? tasteView({
        store: taste,
        candidates: () => keptEntries(archive).map((e) => ({ name: e.id, qasm: e.source, cost: e.cost })),
        inputs: () => Object.fromEntries(Object.entries(spec?.inputs ?? {}).map(([name, list]) => [name, list[list.length - 1]])),
        task: () => spec?.task ?? 'equivalent',
        onPick: (name) => select(name),
        text,
      })
    : null;
  const node = element(
    'div',
    { class: 'vl-wb-body', id: 'vl-wb-body' },
    element('p', { class: 'vl-why', text: text('workbench.intro') }),
    specBlock,
    element('div', { class: 'vl-wb-acts' }, startButton, ...archiveActions),
    statsNode,
    mapBox,
    entryBox,
    logList,
    tasteBox?.node ?? null,
  );

  function fillForm(form) {
    task.value = form.task;
    sizes.value = form.sizes;
    gates.value = form.gates;
    conn.value = form.connectivity;
    for (const m of WEIGHED) weights[m].value = String(form.weights[m] ?? 0);
    [axisX.value, axisY.value] = form.axes;
  }
  const readForm = () => ({
    task: task.value,
    sizes: sizes.value,
    gates: gates.value,
    connectivity: conn.value,
    weights: Object.fromEntries(WEIGHED.map((m) => [m, Number(weights[m].value)])),
    axes: [axisX.value, axisY.value],
  });
  fillForm(DEFAULT_FORM);

  // The specification folded, its summary line saying what it asks.
  function fold() {
    const inputs = Object.entries(spec.inputs ?? {}).map(([name, list]) => `${name} = ${list.join(', ')}`);
    const taskWords = text(spec.task === 'equivalent' ? 'workbench.task_equivalent' : 'workbench.task_prepares');
    const using = spec.gates?.length ? spec.gates.join(', ') : text('workbench.gates_any');
    const on = text(spec.connectivity === 'line' ? 'workbench.conn_line' : 'workbench.conn_all');
    const parts = [`· ${text('workbench.each_member_must')} ${taskWords}`];
    if (inputs.length > 0) parts.push(`${text('workbench.checked_at')} ${inputs.join('; ')}`);
    parts.push(`${text('workbench.using')} ${using}`, `${text('workbench.on')} ${on}`);
    specLine.textContent = parts.join(', ');
    specBlock.open = false;
  }

  const showStats = (words, cls = '') => {
    statsNode.textContent = words;
    statsNode.className = ['vl-note', cls].filter(Boolean).join(' ');
  };
  function say(words, cls = '', broke = null) {
    log = logged(log, { text: words, cls, broke });
    logList.replaceChildren(
      ...log.map((line) =>
        element(
          'li',
          { class: line.cls || null },
          line.text,
          line.broke ? element('button', { type: 'button', class: 'vl-btn vl-small vl-wb-try', text: text('workbench.try_without'), onclick: () => loosen(line.broke) }) : null,
        ),
      ),
    );
  }
  function setBusy(on) {
    busy = on;
    for (const b of [startButton, searchButton, askButton, submitButton]) b.disabled = on;
  }
  // An answer's archive and summary replace the pane's, and are kept on the device.
  function take(answer) {
    archive = answer.archive;
    summary = answer.summary;
    try {
      writeStored(WORKBENCH_KEY, { spec, archive }, store);
    } catch {
      // Keeping it on the device is a convenience; the archive in hand stays.
    }
  }
  function render() {
    if (!archive) return;
    showStats(statsLine(summary, text));
    mapBox.replaceChildren(archiveMap(summary, spec, { selected, onSelect: select }, text));
    for (const b of archiveActions) b.hidden = false;
    if (selected) select(selected);
    tasteBox?.show();
  }

  // One entry shown: its head, badge, note, novelty, lineage and generator.
  function select(id) {
    const entry = entryById(archive, id);
    if (!entry) return;
    selected = id;
    for (const point of mapBox.querySelectorAll('.vl-pt')) point.classList.toggle('vl-sel', point.dataset.id === id);
    const [xName, yName] = spec.axes;
    const novelty = element('div', { class: 'vl-wb-novelty', id: 'vl-wb-novelty', 'aria-live': 'polite' });
    const chain = lineage(archive, id).map((e, i) =>
      element('button', { type: 'button', class: 'vl-chip', title: e.note ?? '', text: `${i > 0 ? '← ' : ''}${e.id} ${e.proposer}`, onclick: () => select(e.id) }),
    );
    fill(
      entryBox,
      element(
        'p',
        { class: 'vl-wb-entry-head' },
        element('b', {
          text: text('workbench.entry_title', {
            id: entry.id,
            cost: costWords(entry.cost),
            x_measure: measureWord(xName, text),
            x_value: entry.axes[0],
            y_measure: measureWord(yName, text),
            y_value: entry.axes[1],
          }),
        }),
        ' ',
        element('span', { class: 'vl-badge', text: text('workbench.checked_by', { strength: entry.strength, sealed: entry.sealed ? text('workbench.sealed') : '' }) }),
        ' ',
        element('button', { type: 'button', class: 'vl-btn vl-small', id: 'vl-wb-open', text: text('workbench.open'), onclick: () => openEntry(entry) }),
      ),
      entry.note ? element('p', { class: 'vl-wb-note', text: entry.note }) : null,
      novelty,
      element('div', { class: 'vl-wb-chain', 'aria-label': text('workbench.lineage') }, element('span', { class: 'vl-note', text: `${text('workbench.lineage')}: ` }), chain),
      element('details', {}, element('summary', { text: text('workbench.its_generator') }), element('pre', { class: 'vl-code', text: entry.source })),
    );
    if (!features.on('novelty')) return;
    const labels = Object.fromEntries(MEASURES.map((m) => [m, measureWord(m, text)]));
    engine
      .discoverNovelty(spec, archive, id)
      .then((answer) => {
        if (selected !== id || !novelty.isConnected) return;
        const phrase = noveltyPhrase(answer, { verified: true }, text);
        const unasked = unaskedSentence(answer, labels, text);
        fill(
          novelty,
          phrase ? element('span', { class: ['vl-badge', 'vl-novelty', phrase.cls], text: phrase.text }) : null,
          phrase ? element('p', { class: 'vl-note', text: phrase.why }) : null,
          unasked ? element('p', { class: 'vl-note', text: unasked }) : null,
        );
      })
      .catch(() => {});
  }

  function openEntry(entry) {
    opened = entry;
    const kept = keptEntries(archive);
    if (kept.length >= 2) onChoice({ kind: 'workbench', k: kept.length, picked: Math.max(0, kept.findIndex((e) => e.id === entry.id)), best: 0 });
    return apply(entry.source, `${entry.id} from the Workbench (${entry.proposer}).`, proposerHand(entry.proposer));
  }

  async function start() {
    if (busy) return;
    const reference = draft();
    const built = workbenchSpec(readForm(), reference, declaredInputs(reference), text);
    if (built.error) return showStats(built.error, 'bad');
    setBusy(true);
    showStats(text('workbench.checking_reference'));
    try {
      const answer = await engine.discoverStart(built.spec);
      spec = built.spec;
      take(answer);
      selected = null;
      opened = null;
      log = [];
      entryBox.replaceChildren();
      say(text('workbench.started', { id: summary.reference.id, cost: costWords(summary.reference.cost) }));
      fold();
      render();
    } catch (failure) {
      showStats(capitalised(messageOf(failure)), 'bad');
    } finally {
      setBusy(false);
    }
  }

  // A flagged novelty of a kept entry, logged and sent to Found.
  async function noveltyOf(id, title, words) {
    const answer = await engine.discoverNovelty(spec, archive, id).catch(() => null);
    const phrase = noveltyPhrase(answer, { verified: true }, text);
    if (!phrase) return null;
    const entry = entryById(archive, id);
    if (words(phrase) === null) return phrase;
    say(words(phrase), phrase.flag ? 'find' : '');
    if (phrase.flag) found?.flag({ kind: phrase.flag, title: title(phrase), why: phrase.why, where: 'Workbench', source: entry?.source ?? '', by: proposerHand(entry?.proposer) });
    return phrase;
  }

  // What follows an outcome: an aberration pointed out, a kept entry's novelty.
  async function afterOutcome(outcome, who, source, proposer) {
    if (!features.on('novelty')) return;
    const aberration = outcome?.evaluation?.aberration;
    if (aberration) {
      const words = aberrationWords(aberration, spec, text);
      say(text('workbench.aberration_said', { who, why: words.why }), 'find', words.broke);
      found?.flag({ kind: 'aberration', title: `${who}: ${words.what}`, why: words.why, where: 'Workbench', source, by: proposerHand(proposer) });
    }
    if (outcome?.kept) {
      const id = outcome.kept;
      await noveltyOf(
        id,
        (phrase) => `${id} (${who}): ${phrase.text}`,
        (phrase) => text('workbench.novelty_said', { id, text: phrase.text }),
      );
    }
  }

  async function submit(source, parent, proposer, note, who) {
    const answer = await engine.discoverSubmit(spec, archive, source, parent, proposer, note);
    take(answer);
    const line = outcomeLine(answer.outcome, who, text);
    say(line.text, line.cls);
    await afterOutcome(answer.outcome, who, source, proposer);
  }

  // Runs one of the three proposal actions: busy for its whole run, rendered when it ends.
  async function busyWith(work, failed) {
    setBusy(true);
    try {
      await work();
    } catch (failure) {
      say(text(failed, { error: messageOf(failure) }), 'bad');
    } finally {
      setBusy(false);
      render();
    }
  }

  async function searchMore() {
    if (busy || !archive) return;
    const total = SEARCH_CALLS * SEARCH_EACH;
    const before = Number(summary?.stats?.kept ?? 0);
    const fresh = [];
    await busyWith(async () => {
      for (let call = 0; call < SEARCH_CALLS; call += 1) {
        showStats(text('workbench.search_progress', { done: call * SEARCH_EACH, total }));
        const answer = await engine.discoverSearch(spec, archive, searchSeed(archive), SEARCH_EACH);
        take(answer);
        fresh.push(...(Array.isArray(answer.kept) ? answer.kept : []));
      }
      say(text('workbench.search_done', { total, kept: Number(summary?.stats?.kept ?? 0) - before }));
      if (!features.on('novelty')) return;
      for (const id of fresh) {
        await noveltyOf(
          id,
          (phrase) => text('workbench.search_find_title', { id, text: phrase.text }),
          (phrase) => (phrase.flag ? text('workbench.search_find_said', { id, text: phrase.text }) : null),
        );
      }
    }, 'workbench.search_stopped');
  }

  async function ask() {
    if (busy || !archive) return;
    if (paused()) return say(text('workbench.paused'), 'bad');
    const helper = model();
    if (!helper) return say(text('workbench.needs_model'), 'bad');
    await busyWith(async () => {
      showStats(text('workbench.model_proposing'));
      const cheapest = keptEntries(archive);
      const ideas = await helper.propose(spec, cheapest.slice(0, 3), 3);
      if (!Array.isArray(ideas) || ideas.length === 0) return say(text('workbench.model_wrote_none'), 'bad');
      const proposer = modelProposer(helper.model?.name);
      const parent = cheapest[0]?.id ?? null;
      for (const idea of ideas) await submit(idea.qasm, parent, proposer, idea.idea || null, idea.idea || text('workbench.an_idea'));
    }, 'workbench.model_failed');
  }

  async function submitDraft() {
    if (busy || !archive) return;
    const source = draft();
    await busyWith(() => submit(source, draftParent(opened, source), 'person', null, text('workbench.your_program')), 'workbench.not_judged');
  }

  // A rule loosened in the form; the archive stays as it was built.
  function loosen(broke) {
    let change;
    if (broke.kind === 'gates') {
      gates.value = [...new Set([...gateNames(gates.value), broke.gate])].join(', ');
      change = text('workbench.loosened_allows', { gate: broke.gate });
    } else {
      conn.value = 'all';
      change = text('workbench.loosened_any_pair');
    }
    specBlock.open = true;
    showStats(text('workbench.loosened', { change }));
    startButton.focus();
  }

  async function download() {
    if (!archive) return;
    const stem = downloadStem(archive);
    const json = (value) => `${JSON.stringify(value, null, 2)}\n`;
    try {
      const path = await save(`${stem}.json`, json(spec), 'application/json');
      await save(`${stem}.archive.json`, json(archive), 'application/json');
      say(text('workbench.saved', { path, stem }), 'ok');
    } catch (failure) {
      say(text('workbench.not_saved', { error: messageOf(failure) }), 'bad');
    }
  }

  startButton.addEventListener('click', () => start());
  searchButton.addEventListener('click', () => searchMore());
  askButton.addEventListener('click', () => ask());
  submitButton.addEventListener('click', () => submitDraft());
  downloadButton.addEventListener('click', () => download());

  // Taking up the archive kept on the device: the engine reads it back with no evaluation.
  const kept = readStored(WORKBENCH_KEY, store);
  const resumed =
    kept?.spec && kept?.archive
      ? Promise.resolve()
          .then(() => engine.discoverSearch(kept.spec, kept.archive, 1, 0))
          .then((answer) => {
            if (archive) return;
            spec = kept.spec;
            take(answer);
            fillForm(formFromSpec(spec));
            fold();
            say(text('workbench.resumed', { n: summary?.stats?.evaluations ?? 0 }));
            render();
          })
          .catch(() => {})
      : Promise.resolve();

  return {
    node,
    start,
    searchMore,
    ask,
    submitDraft,
    download,
    select,
    resumed,
    // The state in hand, for the frame and its tests.
    state: () => ({ spec, archive, summary, log: log.map((line) => line.text), busy }),
  };
}
