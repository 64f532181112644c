// The critique view under the drawing and the Found pane in the framed page, on the engine's
// own answers: the measure chips and their change since the last run, the smells shown on the
// diagram and in the editor, the fix asked of the engine; what is found, kept, saved, noted,
// dismissed and opened; a novelty answer in words.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { BRIDGE_RECORD, bridgeCalls, desktopBridge, engineAnswer, engineCall, engineCases, frameBuilt, policyViolations } from '../harness/index.js';
import { noveltyPhrase, twoDecimals } from '../../src/interface/views/novelty.js';
import { readNovelty } from '../../src/engine/answers/programs/novelty.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

// Critiques and drawings by the program asked about (the unreadable one is not drawn); the
// rest the Bell pair's.
const CRITIQUES = ['critique_bell', 'critique_bell_plus_two', 'critique_cancelling', 'critique_t', 'critique_unreadable'];
const BRIDGE = {
  ...desktopBridge(),
  ...engineCases(...CRITIQUES, 'layout_bell', 'layout_cancelling', 'layout_bell_plus_two', 'layout_t'),
  variants: engineAnswer('variants_smell'),
};

async function openFrame(before = []) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge: BRIDGE, before });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

// Puts a program in the editor and waits until the critique view shows the engine's critique
// of it (its gates chip, or the waiting sentence for one the engine cannot read).
async function critiqueOf(page, name) {
  const { args, answer } = engineCall(name);
  await page.evaluate((s) => window.velmora.setProgram(s), args.qasm);
  await page.waitForFunction(
    ([record, s]) => window[record].calls.some((c) => c.command === 'critique' && c.args.qasm === s),
    [BRIDGE_RECORD, args.qasm],
  );
  await page.waitForFunction(
    (gates) =>
      gates === null
        ? document.querySelector('#vl-chips .vl-chip') === null
        : document.querySelector('#vl-chips [data-k="gates"] b')?.textContent === String(gates),
    answer.ok ? answer.gates : null,
  );
  return answer;
}

const LABELS = { qubits: 'qubits', gates: 'gates', two_qubit: 'two-qubit', depth: 'depth', two_qubit_depth: 'two-qubit depth', t_count: 'T', non_clifford: 'non-Clifford' };
// The chips as the view should draw them from a critique answer, without deltas.
function chipsOf(answer) {
  const chips = Object.entries(LABELS)
    .filter(([key]) => key in answer && (key !== 'non_clifford' || (answer[key] !== 0 && answer[key] !== false)))
    .map(([key, label]) => [key, `${answer[key]} ${label}`]);
  if (answer.clifford === true) chips.push(['vl-clifford', 'Clifford']);
  if (answer.fidelity_model) chips.push(['model', `${answer.fidelity_model.estimate.toFixed(3)} fidelity, modelled`]);
  return chips;
}
const shownChips = (page) =>
  page.$$eval('#vl-chips > *', (els) => els.map((e) => [e.dataset.k ?? (e.id || (e.classList.contains('vl-model') ? 'model' : e.className)), e.textContent]));

test('the chips: no non-Clifford chip at 0, "0 T"; a non-Clifford program’s chips; the waiting sentence for a program that does not read', async () => {
  const { page, errors } = await openFrame();
  const bell = engineAnswer('critique_bell');
  assert.deepEqual([bell.non_clifford, bell.t_count], [0, 0]);
  await page.waitForSelector('#vl-chips [data-k="gates"]');
  assert.deepEqual(await shownChips(page), chipsOf(bell));
  assert.ok((await shownChips(page)).some(([key, words]) => key === 't_count' && words === '0 T'));
  assert.equal(await page.getAttribute('#vl-clifford', 'title'), 'Every gate is a Clifford gate: the stabilizer tableau runs it exactly, at any width.');
  if (bell.fidelity_model) {
    const { note, rates } = bell.fidelity_model;
    assert.equal(
      await page.getAttribute('#vl-chips .vl-model', 'title'),
      `The ${note}. Rates: ${rates.one_qubit} per one-qubit gate, ${rates.two_qubit} per two-qubit gate, ${rates.readout} per measured qubit.`,
    );
  }
  assert.equal(await page.getAttribute('#vl-critique', 'aria-label'), 'The engine’s critique');

  const t = await critiqueOf(page, 'critique_t');
  assert.ok(t.non_clifford > 0 && t.clifford === false, JSON.stringify(t));
  assert.deepEqual(await shownChips(page), chipsOf(t));

  await critiqueOf(page, 'critique_unreadable');
  assert.equal(await page.textContent('#vl-chips'), 'The critique waits for a program the engine can read.');
  assert.equal(await page.$$eval('#vl-smells > *', (els) => els.length), 0);
  assert.deepEqual(errors, []);
  assert.deepEqual(await policyViolations(page), []);
});

test('the change since the last run: none before a run; after it an edit adding two gates shows " +2", the same program none', async () => {
  const { page, errors } = await openFrame();
  const bell = engineAnswer('critique_bell');
  const plus = await critiqueOf(page, 'critique_bell_plus_two');
  assert.equal(plus.gates - bell.gates, 2);
  assert.equal(await page.$('#vl-chips .vl-delta'), null, 'no delta before a run');

  await critiqueOf(page, 'critique_bell');
  await page.click('#vl-run');
  await page.waitForSelector('#vl-result .vl-bar');
  await critiqueOf(page, 'critique_bell_plus_two');
  const deltas = await page.$$eval('#vl-chips .vl-delta', (els) => els.map((e) => [e.parentElement.dataset.k, e.textContent, e.title]));
  const rises = Object.keys(LABELS)
    .filter((key) => typeof plus[key] === 'number' && plus[key] !== bell[key] && (key !== 'non_clifford' || plus[key] !== 0))
    .map((key) => [key, `${plus[key] > bell[key] ? ' +' : ' −'}${Math.abs(plus[key] - bell[key])}`, 'since the last run']);
  assert.deepEqual(deltas, rises);
  assert.deepEqual(deltas.find(([key]) => key === 'gates'), ['gates', ' +2', 'since the last run']);
  assert.equal(await page.textContent('#vl-chips [data-k="gates"]'), `${plus.gates} gates +2`);

  await critiqueOf(page, 'critique_bell');
  assert.equal(await page.$('#vl-chips .vl-delta'), null, 'the program of the run again: no change');
  assert.deepEqual(errors, []);
});

test('a smell with its place: pointing marks its gates, Show keeps them marked and selects its lines, Fix asks the engine', async () => {
  const { page, errors } = await openFrame();
  const critique = await critiqueOf(page, 'critique_cancelling');
  const [smell] = critique.smells;
  assert.ok(smell.fixable && smell.ops.length === 2, JSON.stringify(smell));
  // The cancelling pair's own drawing, its two gates among its operations.
  await page.waitForSelector(`#vl-diagram .qc-item[data-op="${Math.max(...smell.ops)}"]`);
  const items = await page.$$eval('#vl-smells .vl-smell', (els) =>
    els.map((e) => [e.dataset.kind, e.tabIndex, ...[...e.children].map((c) => c.textContent)]),
  );
  const place = (s) => (s.lines.length === 1 ? `line ${s.lines[0]}` : `lines ${s.lines.join(', ')}`);
  assert.deepEqual(
    items,
    critique.smells.map((s) => [s.kind, -1, s.message, place(s), s.fixable ? 'ShowFix' : 'Show']),
  );
  assert.equal(await page.getAttribute('#vl-smells .vl-fix', 'title'), 'The engine rewrites these lines and checks the result is the same circuit');

  // The live diagram flags the smell's gates and names it in their titles.
  await page.waitForFunction((n) => document.querySelectorAll('#vl-diagram .qc-item.qc-flag').length === n, smell.ops.length);
  for (const op of smell.ops) {
    assert.ok((await page.textContent(`#vl-diagram .qc-item[data-op="${op}"] > title`)).endsWith(` · ${smell.message}`), String(op));
  }
  const marked = () => page.$$eval('#vl-diagram .qc-item.qc-smell', (els) => els.map((e) => e.getAttribute('data-op')));
  const wanted = smell.ops.map(String);
  await page.hover('#vl-smells .vl-smell .vl-smell-text');
  assert.deepEqual(await marked(), wanted);
  await page.mouse.move(0, 0);
  assert.deepEqual(await marked(), []);

  await page.click('#vl-smells .vl-smell button:has-text("Show")');
  assert.deepEqual(await marked(), wanted, 'the gates stay marked once the editor has the focus');
  const selected = await page.evaluate(() => {
    const { state } = window.velmora.view;
    const { from, to } = state.selection.main;
    return { lines: [state.doc.lineAt(from).number, state.doc.lineAt(to).number], focused: window.velmora.view.hasFocus };
  });
  assert.deepEqual(selected, { lines: [Math.min(...smell.lines), Math.max(...smell.lines)], focused: true });
  await page.hover('#vl-smells .vl-smell .vl-smell-text');
  await page.mouse.move(0, 0);
  assert.deepEqual(await marked(), wanted, 'pointing and letting go leaves the shown smell marked');

  await page.click('#vl-smells .vl-fix');
  await page.waitForFunction((record) => window[record].calls.some((c) => c.command === 'variants'), BRIDGE_RECORD);
  const asked = (await bridgeCalls(page)).filter((c) => c.command === 'variants');
  assert.deepEqual(asked.map((c) => c.args.qasm), [engineCall('critique_cancelling').args.qasm]);
  assert.deepEqual(errors, []);
});

test('Found: kept once per kind and program, saved, noted, dismissed; the newest 40 unsaved kept; Open goes through the review', async () => {
  const { page, errors } = await openFrame();
  assert.equal(await page.textContent('#vl-found-count'), '0 flagged · 0 saved');
  assert.equal(await page.isVisible('#vl-found > .vl-empty'), true);

  const { args } = engineCall('novelty_fanout');
  const source = JSON.parse(args.args).qasm;
  const phrase = noveltyPhrase(readNovelty(engineAnswer('novelty_fanout')).value);
  const item = { kind: phrase.flag ?? 'route', title: phrase.text, where: 'Alternatives', why: phrase.why, source, by: { kind: 'assistant' } };
  assert.deepEqual(await page.evaluate((i) => [window.velmora.found.flag(i), window.velmora.found.flag({ ...i, title: 'again' })], item), [true, false]);
  assert.equal(await page.isVisible('#vl-found > .vl-empty'), false);
  const entry = '#vl-found .vl-found-item';
  assert.deepEqual(await page.$eval(entry, (e) => [e.dataset.kind, e.querySelector('.vl-badge').textContent, e.querySelector('b').textContent, e.querySelector('.vl-why').textContent]), [
    item.kind,
    item.kind === 'route' ? 'a different route' : 'far from the known',
    item.title,
    item.why,
  ]);
  assert.equal(await page.getAttribute(`${entry} input`, 'aria-label'), `A note on ${item.title}`);
  assert.equal(await page.getAttribute(`${entry} input`, 'placeholder'), 'A note, kept with it');

  await page.click(`${entry} button:has-text("Save")`);
  assert.equal(await page.textContent('#vl-found-count'), '1 flagged · 1 saved');
  assert.deepEqual(await page.$eval(entry, (e) => [e.classList.contains('saved'), e.querySelector('[aria-pressed]').textContent, e.querySelector('[aria-pressed]').getAttribute('aria-pressed')]), [true, 'Saved', 'true']);
  await page.fill(`${entry} input`, 'fan-out, not a chain');
  await page.press(`${entry} input`, 'Tab');
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.found')));
  assert.deepEqual(
    { flagged: stored.flagged, saved: stored.saved, item: stored.items.map((i) => [i.key, i.saved, i.note]) },
    { flagged: 1, saved: 1, item: [[`${item.kind}:${source.trim()}`, true, 'fan-out, not a chain']] },
  );

  // While a review is open the item's program is not offered: it went to the review.
  await page.evaluate(() => window.velmora.reviewGuard(() => true));
  await page.click(`${entry} button:has-text("Open in editor")`);
  assert.equal(await page.textContent('#vl-status'), 'Choose on the proposal under review first.');
  await page.evaluate(() => window.velmora.reviewGuard(() => false));

  await page.click(`${entry} button:has-text("Dismiss")`);
  assert.equal(await page.textContent('#vl-found-count'), '1 flagged · 0 saved');
  assert.equal(await page.isVisible('#vl-found > .vl-empty'), true);

  // One saved and 40 unsaved, then a 41st unsaved: the oldest unsaved goes, the saved one stays.
  const kept = await page.evaluate(() => {
    const found = window.velmora.found;
    const find = (n) => ({ kind: 'novel', title: `find ${n}`, where: 'Workbench', why: '', source: `qubit[${n}] q;` });
    found.flag(find(0));
    document.querySelector('#vl-found .vl-found-item [aria-pressed]').click();
    for (let n = 1; n <= 41; n += 1) found.flag(find(n));
    return found.items().map((i) => [i.title, i.saved]);
  });
  assert.equal(kept.length, 41);
  assert.deepEqual(kept.at(-1), ['find 0', true]);
  assert.deepEqual(kept.at(-2), ['find 2', false]);
  assert.equal(await page.textContent('#vl-found-count'), '43 flagged · 1 saved');
  assert.deepEqual(errors, []);
});

test('Found: finds kept that do not read are set aside as they were and said; the next find kept leaves them aside', async () => {
  const whole = JSON.stringify({ items: [{ kind: 'route', title: 'a route', source: 'qubit q;', key: 'route:qubit q;', saved: true }], flagged: 1, saved: 1 });
  const said = 'The finds kept in this app did not read, so the list started afresh. They are set aside in this app as they were, not deleted; download them to keep them.';
  for (const [what, text] of [
    ['cut short', whole.slice(0, 50)],
    ['a count that is not a whole number', whole.replace('"saved":1}', '"saved":"1"}')],
    ['a title that is an object', whole.replace('"title":"a route"', '"title":{"en":"a route"}')],
    ['items of mixed kinds', whole.replace('"items":[', '"items":[3,')],
  ]) {
    const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.found', ${JSON.stringify(text)});`]);
    await page.waitForSelector('#vl-found-aside .vl-note');
    assert.equal(await page.textContent('#vl-found-aside .vl-note'), said, what);
    assert.equal(await page.textContent('#vl-found-count'), '0 flagged · 0 saved', what);
    const item = { kind: 'novel', title: 'far', where: 'Workbench', why: 'far from the known', source: 'qubit[2] q;', by: { kind: 'person' } };
    assert.equal(await page.evaluate((i) => window.velmora.found.flag(i), item), true, what);
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('kiv.velmora.found'))).flagged, 1, what);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.found-set-aside')), text, what);
    assert.equal(await page.textContent('#vl-found-aside-download'), 'Download the set-aside finds', what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('a novelty answer in words, on the engine’s answers: a route or a known construction, and how far a new program stands', () => {
  const fanout = engineAnswer('novelty_fanout');
  // The engine's fan-out GHZ is another route to the chain's state: a find, by its route code.
  const phrase = noveltyPhrase(readNovelty(fanout).value);
  assert.equal(phrase?.flag, 'route', JSON.stringify(fanout));
  const far = readNovelty(engineAnswer('novelty_far')).value;
  assert.ok(far.ok && (far.rediscovers ?? []).length === 0 && far.nearest, JSON.stringify(far));
  assert.equal(noveltyPhrase(far).text, `new: ${twoDecimals(far.novelty)} from the nearest (${far.nearest.name})`);
  for (const [novelty, verified, flag] of [
    [0.8, true, 'novel'],
    [0.8, false, null],
    [0.74, true, null],
  ]) {
    assert.equal(noveltyPhrase({ ...far, novelty }, { verified }).flag, flag, `${novelty} ${verified}`);
  }
});
