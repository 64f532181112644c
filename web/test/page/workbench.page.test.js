// The Workbench in the framed page, on the engine's own answers to the discovery commands (a
// started archive, a kept submission, a duplicate, an aberration, one search call, an entry's
// novelty, the archive taken up again) and the model's generators from the stand-in model
// server as the desktop's `chat` command carries them: the fold loading the pane when first
// opened, the form's refusals, Start drawing the reference, an entry shown and opened through
// the review, the outcomes logged, a rule loosened, Search's four calls and their seeds, Ask,
// the archive taken up again after a restart, and Download.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineCall, engineCases, frameBuilt, policyViolations, relay } from '../harness/index.js';
import { finalAnswer, modelProxy, startChatServer } from '../harness/chat-server.js';
import { noveltyPhrase } from '../../src/interface/views/novelty.js';
import { readDiscoverNovelty } from '../../src/engine/answers/records/discover-novelty.js';
import { costWords, statsLine } from '../../src/interface/panes/workbench/workbench.js';
import { CJK_FACE, meetingTexts } from './geometry.js';
import { pageSession } from './session.js';

let session;
const servers = [];
before(async () => {
  session = await pageSession();
});
after(async () => {
  await Promise.all(servers.map((s) => s.close()));
  await session.close();
});

const started = engineCall('discover_start_workbench');
const SPEC = JSON.parse(started.args.spec);
const REFERENCE = SPEC.reference;
const START = started.answer;
const SHORT = engineCall('discover_submit_workbench_kept').args.source;
const ABERRANT = engineCall('discover_submit_workbench_aberration').args.source;
const SEARCH = engineAnswer('discover_search_workbench');

const ENGINE_CASES = engineCases(
  'discover_start_workbench',
  'discover_submit_workbench_kept',
  'discover_submit_workbench_duplicate',
  'discover_submit_workbench_aberration',
  'discover_submit_workbench_model',
  'discover_novelty_workbench',
  'discover_search_workbench_resume',
);
const MODEL_BRIDGE = { chat: relay('modelProxy'), models: relay('modelProxy') };

// The search stand-in: the engine's answer to the first search call, its archive's counters
// moved on from the archive sent (25 evaluations and one duplicate more), so that every call
// of a press is answered and each seed can be told apart; the resume call goes to the engine's
// own answer.
// A kept archive taken up is answered as the engine answered that archive, when it did.
const RESUMED = [
  'discover_search_workbench_resealed',
  'discover_search_workbench_stranger',
  'discover_search_workbench_recounted',
  'discover_search_workbench_shortened',
  'discover_search_workbench_older',
];
const sameArchive = (a, b) => JSON.stringify(JSON.parse(a)) === JSON.stringify(JSON.parse(b));
function searchStandIn(command, args) {
  if (Number(args.evaluations) === 0 && /^0+$/.test(JSON.parse(args.archive).entries[0].sealed.receipt.signature)) {
    return JSON.stringify(engineAnswer('discover_search_workbench_unsigned'));
  }
  const resumed = Number(args.evaluations) === 0 ? RESUMED.find((name) => sameArchive(engineCall(name).args.archive, args.archive)) : undefined;
  if (resumed) return JSON.stringify(engineAnswer(resumed));
  if (Number(args.evaluations) === 0) return JSON.stringify(engineAnswer('discover_search_workbench_resume'));
  const sent = JSON.parse(args.archive);
  const answer = structuredClone(SEARCH);
  answer.archive.stats.evaluations = sent.stats.evaluations + 25;
  answer.archive.stats.duplicates = sent.stats.duplicates + 1;
  return JSON.stringify(answer);
}

async function chatServer(script) {
  const server = await startChatServer({ script });
  servers.push(server);
  return server;
}

// The framed page on the engine's answers, its program `program`, the Workbench opened.
async function openWorkbench({ program = REFERENCE, chat = null, keep = {} } = {}) {
  const server = await session.server();
  const stored = {
    ...(chat ? { 'kiv.velmora.assistant': JSON.stringify({ endpoint: chat.address, model: '', stance: 'write', initiative: 'asked' }) } : {}),
    ...keep,
  };
  const opened = await session.open(server, {
    frame: true,
    bridge: {
      ...desktopBridge(),
      ...ENGINE_CASES,
      ...MODEL_BRIDGE,
      discover_search: relay('searchStandIn'),
      save_program: { path: '/home/p/Documents/workbench.json' },
    },
    before: [`for (const [k, v] of Object.entries(${JSON.stringify(stored)})) localStorage.setItem(k, v);`],
  });
  const { page } = opened;
  await page.exposeFunction('modelProxy', modelProxy);
  await page.exposeFunction('searchStandIn', searchStandIn);
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  await page.evaluate((s) => window.velmora.setProgram(s), program);
  await page.click('#vl-wb > summary');
  await page.waitForSelector('#vl-wb-start');
  return opened;
}

const calls = async (page, command) => (await bridgeCalls(page)).filter((c) => c.command === command).map((c) => c.args);
const logLines = (page) => page.$$eval('#vl-wb-log > li', (els) => els.map((e) => [e.firstChild.textContent, e.className]));
// A log line saying a kept entry's novelty could not be had (the stand-in has no answer for it).
const unreadNovelty = ([words, cls]) => cls === 'bad' && words.startsWith('Its novelty could not be read: the stand-in has no answer to discover_novelty ');
const idle = (page) => page.waitForFunction(() => !document.querySelector('#vl-wb-start').disabled);
async function start(page, gates = 'h, cx, x') {
  await page.evaluate(() => (document.querySelector('#vl-wb-spec').open = true));
  await page.fill('#vl-wb-gates', gates);
  await page.click('#vl-wb-start');
  await page.waitForSelector('#vl-wb-map');
  await idle(page);
}
async function press(page, id) {
  await page.click(id);
  await idle(page);
}

test('the fold loads the pane when first opened; the form refuses sizes and weights before anything is sent', async () => {
  const server = await session.server();
  const closed = await session.open(server, { frame: true, bridge: desktopBridge() });
  await closed.page.waitForFunction(frameBuilt);
  await closed.page.evaluate(() => window.velmora.ready);
  assert.equal(await closed.page.textContent('#vl-wb > summary'), 'Workbench');
  assert.equal(await closed.page.$('#vl-wb-body'), null, 'nothing of the pane before it is opened');
  assert.equal(await closed.page.evaluate(() => window.velmora.workbench), null);

  const { page, errors } = await openWorkbench({ program: 'OPENQASM 3.0;\ninput uint n;\ninput uint m;\nqubit[n] q;\n' });
  assert.deepEqual(
    await page.evaluate(() => ['#vl-wb-task', '#vl-wb-sizes', '#vl-wb-gates', '#vl-wb-conn', '#vl-wb-x', '#vl-wb-y'].map((s) => document.querySelector(s).value)),
    ['prepares', 'n = 3, 5, 8', 'h, cx', 'all', 'two_qubit', 'depth'],
  );
  assert.equal(await page.isHidden('#vl-wb-search'), true, 'without an archive only Start');
  await page.fill('#vl-wb-sizes', '3, 5');
  await page.click('#vl-wb-start');
  assert.equal(await page.textContent('#vl-wb-stats'), 'name each input: n = 3, 5; m = 3, 5');
  await page.fill('#vl-wb-sizes', 'n = 3; m = 1');
  for (const m of ['depth', 'two_qubit', 't_count', 'gates']) await page.fill(`#vl-wb-w-${m}`, '0');
  await page.click('#vl-wb-start');
  assert.equal(await page.textContent('#vl-wb-stats'), 'give a weight above 0 to at least one measure of the cost');
  assert.deepEqual(await calls(page, 'discover_start'), []);

  // One input: "5, 3, 5" is read as the sizes 3 and 5; the engine's refusal is shown capitalised.
  await page.evaluate(() => window.velmora.setProgram('OPENQASM 3.0;\ninput uint n;\nqubit[n] q;\n'));
  await page.fill('#vl-wb-sizes', '5, 3, 5');
  await page.fill('#vl-wb-w-gates', '1');
  await page.click('#vl-wb-start');
  await idle(page);
  const [sent] = await calls(page, 'discover_start');
  assert.deepEqual(JSON.parse(sent.spec).inputs, { n: [3, 5] });
  assert.deepEqual(JSON.parse(sent.spec).cost, { gates: 1 });
  assert.match(await page.textContent('#vl-wb-stats'), /^The stand-in has no answer to discover_start/);
  assert.deepEqual(errors, []);
  assert.deepEqual(await policyViolations(page), []);
});

test('Start draws the reference; an entry is shown with its novelty; a kept submission is logged and put up for review with the choice logged', async () => {
  const { page, errors } = await openWorkbench();
  await start(page);
  const [sent] = await calls(page, 'discover_start');
  assert.deepEqual(JSON.parse(sent.spec), SPEC);
  assert.equal(await page.textContent('#vl-wb-stats'), statsLine(START.summary));
  assert.deepEqual(await page.$$eval('#vl-wb-map .vl-pt', (els) => els.map((e) => [e.dataset.id, e.getAttribute('class')])), [['e0', 'vl-pt vl-wb-ref']]);
  assert.equal(await page.getAttribute('#vl-wb-map', 'aria-label'), 'The archive: 1 cells by two-qubit gates and depth');
  assert.deepEqual(await logLines(page), [[`Started: the reference is e0, cost ${costWords(START.summary.reference.cost)}.`, '']]);
  assert.equal(await page.evaluate(() => document.querySelector('#vl-wb-spec').open), false, 'the specification folds');
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.workbench'))), { spec: SPEC, archive: START.archive });

  // The reference shown: its head, its badge, its novelty as the engine words it.
  await page.click('#vl-wb-map .vl-pt[data-id="e0"]');
  const [e0] = START.archive.entries;
  assert.match(await page.textContent('#vl-wb-entry'), new RegExp(`^e0 · cost ${costWords(e0.cost)} · two-qubit gates ${e0.axes[0]}, depth ${e0.axes[1]} checked by ${e0.strength}, sealed`));
  const phrase = noveltyPhrase(readDiscoverNovelty(engineAnswer('discover_novelty_workbench')).value, { verified: true });
  await page.waitForFunction(() => document.querySelector('#vl-wb-novelty .vl-novelty') !== null);
  assert.equal(await page.textContent('#vl-wb-novelty .vl-novelty'), phrase.text);
  assert.equal(await page.getAttribute('#vl-wb-map .vl-pt[data-id="e0"]', 'class'), 'vl-pt vl-wb-ref vl-sel');
  // Only elements in the entry and its novelty: a part left out leaves no stray word behind.
  assert.deepEqual(
    await page.evaluate(() => [...document.querySelectorAll('#vl-wb-entry, #vl-wb-novelty')].flatMap((box) => [...box.childNodes].filter((n) => n.nodeType !== 1).map((n) => n.textContent))),
    [],
  );

  // The editor's shorter program: kept, cheaper than the reference.
  await page.evaluate((s) => window.velmora.setProgram(s), SHORT);
  await press(page, '#vl-wb-submit');
  const kept = engineAnswer('discover_submit_workbench_kept');
  assert.equal(kept.outcome.kept, 'e1');
  // The stand-in holds the engine's novelty of e0 alone: that of e1 could not be had, and the log says so over the outcome.
  const [unread, keptLine] = await logLines(page);
  assert.deepEqual(unreadNovelty(unread), true, unread.join(' '));
  assert.deepEqual(keptLine, [`Your program: kept as e1, cheaper than every generator before it (cost ${costWords(kept.outcome.evaluation.cost)})`, 'ok']);
  assert.deepEqual(await page.$$eval('#vl-wb-map .vl-pt', (els) => els.map((e) => e.dataset.id)), ['e0', 'e1'], 'the best drawn last');
  assert.equal(await page.getAttribute('#vl-wb-map .vl-pt[data-id="e1"]', 'class'), 'vl-pt vl-wb-best');

  // Opening e1: the choice among two kept, e1 the cheapest; the review opens with the note.
  await page.evaluate(() => {
    window.choices = [];
    window.velmora.studyLog.choice = (entry) => window.choices.push(entry);
  });
  await page.evaluate((s) => window.velmora.setProgram(s), REFERENCE);
  await page.click('#vl-wb-map .vl-pt[data-id="e1"]');
  await page.click('#vl-wb-open');
  await page.waitForFunction(() => window.choices.length > 0);
  // The review asks the history for the changes from the editor's text to the entry's.
  await page.waitForFunction(() => window.__kivStandIn.calls.some((c) => c.command === 'history' && c.args.name === 'changes'));
  const asked = (await calls(page, 'history')).filter((a) => a.name === 'changes').map((a) => JSON.parse(a.args));
  assert.deepEqual(asked, [{ base: REFERENCE, proposed: SHORT }]);
  assert.deepEqual(await page.evaluate(() => window.choices), [{ kind: 'workbench', k: 2, picked: 0, best: 0 }]);
  assert.deepEqual(errors, []);
});

test('a duplicate and an aberration logged; the rule loosened in the form and the find sent to Found', async () => {
  const { page, errors } = await openWorkbench();
  await start(page);
  await press(page, '#vl-wb-submit');
  assert.equal(engineAnswer('discover_submit_workbench_duplicate').outcome.duplicate, true);
  assert.deepEqual((await logLines(page))[0], ['Your program: seen before, not evaluated again', 'bad']);
  const [submitted] = await calls(page, 'discover_submit');
  assert.deepEqual([submitted.parent, submitted.proposer, submitted.note], [null, 'person', null]);

  // Start again clears the log; the aberrant program breaks the gate rule alone.
  await start(page);
  assert.equal((await logLines(page)).length, 1);
  await page.evaluate((s) => window.velmora.setProgram(s), ABERRANT);
  await press(page, '#vl-wb-submit');
  const { aberration } = engineAnswer('discover_submit_workbench_aberration').outcome.evaluation;
  assert.deepEqual(aberration.broke, { kind: 'gates', gate: 'z' });
  const [line] = await logLines(page);
  assert.equal(line[1], 'find');
  assert.match(line[0], new RegExp(`^Your program: an aberration\\. It breaks only one rule \\(.+\\); without it, it would be verified \\(${aberration.strength}\\) at cost ${costWords(aberration.cost)}, two-qubit gates ${aberration.axes[0]}, depth ${aberration.axes[1]}\\. The rule may be worth revising\\. $`));
  await page.waitForFunction(() => document.querySelector('#vl-found .vl-found-item') !== null);
  assert.match(await page.textContent('#vl-found .vl-found-item'), /Your program: it uses z/);
  await page.click('#vl-wb-log .vl-wb-try');
  assert.equal(await page.inputValue('#vl-wb-gates'), 'h, cx, x, z');
  assert.equal(await page.textContent('#vl-wb-stats'), 'The specification now allows z. This archive was built under the old rule; start a new one to search under the new.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'vl-wb-start');

  // With the feature "novelty" off, no aberration is pointed out and nothing goes to Found.
  await page.evaluate(() => window.velmora.features.set('novelty', false));
  await page.evaluate((s) => window.velmora.setProgram(s), REFERENCE);
  await start(page);
  await page.evaluate((s) => window.velmora.setProgram(s), ABERRANT);
  await press(page, '#vl-wb-submit');
  assert.deepEqual(await logLines(page), [[ 'Your program: not verified: ' + (engineAnswer('discover_submit_workbench_aberration').outcome.evaluation.failure ?? 'it did not read'), 'bad'], [`Started: the reference is e0, cost ${costWords(START.summary.reference.cost)}.`, '']]);
  assert.equal(await page.$$eval('#vl-found .vl-found-item', (els) => els.length), 1);
  assert.deepEqual(errors, []);
});

test('Search ×100: four calls of 25 evaluations, each seeded from the archive the call before left', async () => {
  const { page, errors } = await openWorkbench();
  await start(page);
  await press(page, '#vl-wb-search');
  const searched = await calls(page, 'discover_search');
  assert.deepEqual(searched.map((a) => [a.seed, a.evaluations]), [[2, 25], [28, 25], [54, 25], [80, 25]]);
  assert.deepEqual(JSON.parse(searched[0].archive), START.archive);
  const kept = SEARCH.summary.stats.kept - START.summary.stats.kept;
  assert.ok((await logLines(page)).some(([words]) => words === `The blind search: 100 edits judged, ${kept} kept.`));
  assert.equal(await page.$$eval('#vl-wb-map .vl-pt', (els) => els.length), SEARCH.summary.cells.length);
  assert.deepEqual(errors, []);
});

test('Ask the model ×3: an answer without a program, then one whose generator is judged; exploring on one’s own and no model say so', async () => {
  const ideas = `Idea: drop the idle pair\n\`\`\`qasm\n${SHORT}\`\`\``;
  const chat = await chatServer([finalAnswer('I would rather not write code today.'), finalAnswer(ideas)]);
  const { page, errors } = await openWorkbench({ chat });
  await start(page);
  await press(page, '#vl-wb-ask');
  assert.deepEqual((await logLines(page))[0], ['Ask the model needs one: connect it under “Model…” in the Assistant.', 'bad']);
  await page.evaluate(() => window.velmora.assistant.connect());
  await press(page, '#vl-wb-ask');
  assert.deepEqual((await logLines(page))[0], ['The model wrote no generator in a ```qasm block.', 'bad']);
  await press(page, '#vl-wb-ask');
  const model = engineAnswer('discover_submit_workbench_model');
  const [unread, keptLine] = await logLines(page);
  assert.deepEqual(unreadNovelty(unread), true, unread.join(' '));
  assert.deepEqual(keptLine, [`drop the idle pair: kept as e1, cheaper than every generator before it (cost ${costWords(model.outcome.evaluation.cost)})`, 'ok']);
  const [, asked] = chat.chats();
  assert.match(asked.messages.at(-1).content, /^Write 3 generators that meet this specification/);
  assert.ok(asked.messages.at(-1).content.includes(REFERENCE.trim()), 'the cheapest kept entry is shown');


  // Exploring on one's own, the model waits, even connected.
  const own = await openWorkbench({ chat, keep: { 'kiv.velmora.organic': '1' } });
  await own.page.evaluate(() => window.velmora.assistant.connect());
  await start(own.page);
  await press(own.page, '#vl-wb-ask');
  assert.deepEqual((await logLines(own.page))[0], ['You are exploring on your own: the model waits until you end that under Versions.', 'bad']);
  assert.equal(chat.chats().length, 2);
  assert.deepEqual(own.errors, []);
  assert.deepEqual(errors, []);
});

test('the archive kept on the device is taken up again after a restart, and Download saves it with its specification', async () => {
  const keep = { 'kiv.velmora.workbench': JSON.stringify({ spec: SPEC, archive: START.archive }) };
  const { page, errors } = await openWorkbench({ keep });
  await page.waitForSelector('#vl-wb-map');
  const [resumed] = await calls(page, 'discover_search');
  assert.deepEqual([resumed.seed, resumed.evaluations], [1, 0]);
  const answer = engineAnswer('discover_search_workbench_resume');
  assert.deepEqual(await logLines(page), [[`Taken up again: ${answer.summary.stats.evaluations} evaluated so far.`, '']]);
  assert.equal(await page.inputValue('#vl-wb-gates'), 'h, cx, x');
  assert.equal(await page.inputValue('#vl-wb-sizes'), '');
  assert.equal(await page.inputValue('#vl-wb-w-t_count'), '0');
  assert.equal(await page.evaluate(() => document.querySelector('#vl-wb-spec').open), false);

  await page.click('#vl-wb-download');
  await page.waitForFunction(() => document.querySelector('#vl-wb-log > li.ok') !== null);
  const stem = `workbench-${answer.archive.spec.slice(0, 8)}-${answer.archive.stats.evaluations}`;
  const saved = await calls(page, 'save_program');
  assert.deepEqual(saved.map((s) => s.name), [`${stem}.json`, `${stem}.archive.json`]);
  assert.deepEqual(JSON.parse(saved[0].text), SPEC);
  assert.equal(saved[1].text, `${JSON.stringify(answer.archive, null, 2)}\n`);
  assert.deepEqual((await logLines(page))[0], [`Saved /home/p/Documents/workbench.json and its archive, ${stem}.archive.json: every kept generator with its verdict, sealed with your key.`, 'ok']);
  assert.deepEqual(errors, []);
});

// A kept Workbench as the device holds it: the specification and the archive of a named call.
const keptText = (name) => JSON.stringify({ spec: SPEC, archive: JSON.parse(engineCall(name).args.archive) });
// The same, edited at one place.
function keptEdited(name, edit) {
  const kept = JSON.parse(keptText(name));
  edit(kept);
  return JSON.stringify(kept);
}

const ofAnotherKind = (member) => `Its member "${member}" is not of the kind this page reads there.`;

test('an archive kept on the device that does not read, or whose seals do not hold, is set aside as it was and said; Start keeps it aside', async () => {
  const notTaken = 'The archive kept on this device could not be taken up again: ';
  const forged = engineAnswer('discover_search_workbench_forged');
  // The engine refuses the forged archive too, naming the entry, as it does the one only unsigned.
  assert.match(forged.error, /^the archive's entry e0 /);
  const unsigned = engineAnswer('discover_search_workbench_unsigned');
  assert.equal(unsigned.error, "the archive's entry e0 has a seal that does not verify (bad_signature)");
  const cases = [
    // Cut short: nothing is asked of the engine.
    { what: 'cut short', text: JSON.stringify({ spec: SPEC, archive: START.archive }).slice(0, 300), reason: null, asked: 0 },
    // Every cost 0.5, the program one that only measures, the signature zeroed: the page sees
    // the seal does not bind the entry and asks nothing.
    { what: 'forged', text: keptText('discover_search_workbench_forged'), reason: `${notTaken}the entry e0 is not sealed over what it shows`, asked: 0 },
    // Only the signature zeroed: the engine's reading refuses it, naming the entry.
    { what: 'unsigned', text: keptText('discover_search_workbench_unsigned'), reason: `${notTaken}${unsigned.error}`, asked: 1 },
    // A member of another kind anywhere: the page reads none of it, asks nothing, and names it.
    { what: 'a cost that is a text', text: keptEdited('discover_search_workbench_unsigned', (k) => (k.archive.entries[0].cost = String(k.archive.entries[0].cost))), reason: ofAnotherKind('archive.entries[0].cost'), asked: 0 },
    { what: 'an axis of no known measure', text: keptEdited('discover_search_workbench_unsigned', (k) => (k.spec.axes = ['two_qubit', 'width'])), reason: ofAnotherKind('spec.axes[1]'), asked: 0 },
    { what: 'a weight that is an object', text: keptEdited('discover_search_workbench_unsigned', (k) => (k.spec.cost.depth = { value: 1, per: 'layer' })), reason: ofAnotherKind('spec.cost.depth'), asked: 0 },
  ];
  const said =
    'The archive kept on this device did not read, or its seals did not hold, so the Workbench started afresh. It is set aside on this device as it was, not deleted; download it to keep it.';
  for (const c of cases) {
    const { page, errors } = await openWorkbench({ keep: { 'kiv.velmora.workbench': c.text } });
    await page.waitForSelector('#vl-wb-aside .vl-note');
    await page.evaluate(() => window.velmora.workbench.resumed);
    const notes = await page.$$eval('#vl-wb-aside p:not([hidden])', (els) => els.map((e) => e.textContent));
    assert.deepEqual(notes, [said, ...(c.reason ? [c.reason] : [])], c.what);
    assert.equal((await calls(page, 'discover_search')).length, c.asked, c.what);
    assert.deepEqual(await logLines(page), [], c.what);
    assert.equal(await page.isVisible('#vl-wb-map'), false, c.what);

    await start(page);
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.workbench'))), { spec: SPEC, archive: START.archive }, c.what);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.workbench-set-aside')), c.text, c.what);
    await page.click('#vl-wb-aside-download');
    await page.waitForSelector('#vl-wb-aside .ok');
    const saved = (await calls(page, 'save_program')).map((s) => [s.name, s.text]);
    assert.deepEqual(saved, [['workbench.archive.damaged.json', c.text]], c.what);
    assert.deepEqual(errors, [], c.what);
  }
});

// Sealed well, by whatever key, an archive that is not this computer's as it stands is never
// taken up: the engine names why, a seal of another key by its signer, and nothing of it is
// shown, neither its best nor its counters.
test('an archive kept on the device that another key sealed, or changed where only its own seal shows it, is set aside naming why', async () => {
  const notTaken = 'The archive kept on this device could not be taken up again: ';
  const person = engineAnswer('signer').did;
  const stranger = engineAnswer('signer_stranger').did;
  const changed = "the archive's seal over the whole of it does not verify (digest_mismatch)";
  const cases = [
    { what: 'e1 made cheaper and signed anew by another key', name: 'discover_search_workbench_resealed', error: `the archive's entry e1 is sealed by ${stranger}, not by ${person}` },
    { what: 'another Velmora’s own archive', name: 'discover_search_workbench_stranger', error: `the archive's entry e0 is sealed by ${stranger}, not by ${person}` },
    { what: 'a counter no entry gives changed', name: 'discover_search_workbench_recounted', error: changed },
    { what: 'the kept entry taken out', name: 'discover_search_workbench_shortened', error: changed },
  ];
  for (const c of cases) {
    assert.equal(engineAnswer(c.name).error, c.error, c.what);
    const text = keptText(c.name);
    const { page, errors } = await openWorkbench({ keep: { 'kiv.velmora.workbench': text } });
    await page.waitForSelector('#vl-wb-aside .vl-note');
    await page.evaluate(() => window.velmora.workbench.resumed);
    const notes = await page.$$eval('#vl-wb-aside p:not([hidden])', (els) => els.map((e) => e.textContent));
    assert.equal(notes[1], `${notTaken}${c.error}`, c.what);
    assert.equal((await calls(page, 'discover_search')).length, 1, c.what);
    assert.equal(await page.isVisible('#vl-wb-map'), false, c.what);
    assert.equal(await page.textContent('#vl-wb-stats'), '', c.what);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.workbench-set-aside')), text, c.what);
    assert.deepEqual(errors, [], c.what);
  }
});

// An archive this computer kept before archives were sealed whole (no seal of its own, its
// entries' seals binding no id) is taken up while it holds, and kept again sealed whole.
test('an archive kept before archives were sealed whole is taken up, and kept as the engine seals it now', async () => {
  const older = engineCall('discover_search_workbench_older');
  assert.equal(JSON.parse(older.args.archive).seal, undefined);
  const answer = older.answer;
  assert.equal(typeof answer.archive.seal, 'object', JSON.stringify(answer).slice(0, 300));
  const { page, errors } = await openWorkbench({ keep: { 'kiv.velmora.workbench': keptText('discover_search_workbench_older') } });
  await page.waitForSelector('#vl-wb-map');
  assert.deepEqual(await logLines(page), [[`Taken up again: ${answer.summary.stats.evaluations} evaluated so far.`, '']]);
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.workbench')).archive), answer.archive);
  assert.equal(await page.isVisible('#vl-wb-aside'), false);
  assert.deepEqual(errors, []);
});

// What no entry's seal covers, the page holds to the sealed entries itself, on any engine.
test('an archive whose counters or ids are not those its sealed entries give is set aside before any engine takes it up', async () => {
  const notTaken = 'The archive kept on this device could not be taken up again: ';
  const kept = engineAnswer('discover_submit_workbench_kept').archive;
  const edited = (edit) => {
    const archive = structuredClone(kept);
    edit(archive);
    return JSON.stringify({ spec: SPEC, archive });
  };
  const { stats } = kept;
  const cases = [
    {
      what: 'its counters made up',
      text: edited((a) => Object.assign(a.stats, { evaluations: 999999, verified: 999, kept: 99, improvements: 42 })),
      reason: `its counters say 99 kept, 42 improvements and 999999 evaluated, and its sealed entries give ${kept.entries.length}, ${stats.improvements} and ${stats.evaluations}`,
    },
    { what: 'a sealed entry copied under a new id', text: edited((a) => a.entries.push({ ...a.entries[1], id: 'e2' })), reason: 'the entry e2 is not sealed over what it shows' },
    { what: 'two ids swapped', text: edited((a) => ([a.entries[0].id, a.entries[1].id] = ['e1', 'e0'])), reason: 'the entry e1 is not sealed over what it shows' },
  ];
  for (const c of cases) {
    const { page, errors } = await openWorkbench({ keep: { 'kiv.velmora.workbench': c.text } });
    await page.waitForSelector('#vl-wb-aside .vl-note');
    await page.evaluate(() => window.velmora.workbench.resumed);
    const notes = await page.$$eval('#vl-wb-aside p:not([hidden])', (els) => els.map((e) => e.textContent));
    assert.equal(notes[1], `${notTaken}${c.reason}`, c.what);
    assert.deepEqual(await calls(page, 'discover_search'), [], c.what);
    assert.equal(await page.textContent('#vl-wb-stats'), '', c.what);
    assert.deepEqual(errors, [], c.what);
  }
});

// What a later page keeps in the Workbench beside what this page reads: a weight of a measure
// this page does not weigh, members of its own in the specification, the archive's counters
// and the record.
test('a Workbench a later page kept is taken up; what it holds beside survives the writes of a search and a reload', async () => {
  const later = { kept_by: 'a later page', n: 1 };
  const kept = structuredClone({ spec: SPEC, archive: START.archive });
  kept.spec.cost.energy = 0.5;
  kept.spec.weight = { depth: { value: 1 } };
  kept.archive.stats.later = later;
  kept.later = later;
  const text = JSON.stringify(kept);
  const { page, errors } = await openWorkbench({ keep: { 'kiv.velmora.workbench': text } });
  await page.waitForSelector('#vl-wb-map');
  await idle(page);
  assert.equal(await page.isVisible('#vl-wb-aside'), false);
  await press(page, '#vl-wb-search');
  const beside = () =>
    page.evaluate(() => {
      const k = JSON.parse(localStorage.getItem('kiv.velmora.workbench'));
      return [k.spec.cost.energy, k.spec.weight, k.archive.stats.later, k.later, localStorage.getItem('kiv.velmora.workbench-set-aside')];
    });
  assert.deepEqual(await beside(), [0.5, { depth: { value: 1 } }, later, later, null]);
  // Nothing beside reaches the engine.
  for (const call of await calls(page, 'discover_search')) {
    assert.equal(JSON.parse(call.spec).cost.energy, undefined);
    assert.equal(JSON.parse(call.spec).weight, undefined);
    assert.equal(JSON.parse(call.archive).stats.later, undefined);
  }
  await page.reload();
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  await page.click('#vl-wb > summary');
  await page.waitForSelector('#vl-wb-map');
  assert.deepEqual(await beside(), [0.5, { depth: { value: 1 } }, later, later, null]);
  assert.deepEqual(errors, []);
});

test('the set-aside archive is said in Chinese when the page is', async () => {
  const text = keptText('discover_search_workbench_forged');
  const { page, errors } = await openWorkbench({ keep: { 'kiv.velmora.workbench': text, 'kiv.velmora.locale': 'zh-CN' } });
  await page.waitForSelector('#vl-wb-aside .vl-note');
  assert.deepEqual(await page.$$eval('#vl-wb-aside p:not([hidden])', (els) => els.map((e) => e.textContent)), [
    '此设备上保存的存档无法读取，或其封印未通过验证，因此工作台重新开始。它已按原样在此设备上另行保存，没有删除；可以下载保留它。',
    '无法重新接上此设备上保存的存档：条目 e0 与其封印所绑定的内容不符',
  ]);
  assert.equal(await page.textContent('#vl-wb-aside-download'), '下载另存的存档');
  assert.deepEqual(errors, []);
});

// The archive's map keeps every word to its place, in the page's faces or a taller CJK one:
// the last tick across often stands right above the title across.
for (const lang of ['en', 'zh-CN']) {
  test(`in ${lang} no tick of the archive's map meets an axis title or another tick, in the page's faces or a CJK face`, async () => {
    const server = await session.server();
    server.setRootAttributes({ 'data-lang': lang });
    const { page, errors } = await session.open(server);
    await page.setViewportSize({ width: 1280, height: 800 });
    for (const face of [null, CJK_FACE]) {
      for (const [across, up] of [[4, 4], [7, 7], [3, 12]]) {
        const met = await page.evaluate(([a, u, f, meeting]) => {
          const cells = [
            { id: 'e0', axes: [0, 0], proposer: 'reference', cost: 1 },
            { id: 'e1', axes: [a, 1], proposer: 'mutate', cost: 2 },
            { id: 'e2', axes: [1, u], proposer: 'mutate', cost: 3 },
          ];
          const map = window.probe.workbench.archiveMap({ cells, best: { id: 'e1' } }, { axes: ['two_qubit', 'depth'] });
          if (f) for (const t of map.querySelectorAll('text')) t.style.fontFamily = f;
          const box = document.createElement('div');
          box.className = 'vl-wb';
          box.append(map);
          document.body.replaceChildren(box);
          return new Function('svg', `return (${meeting})(svg)`)(map);
        }, [across, up, face, meetingTexts.toString()]);
        assert.deepEqual(met, [], `${across} across, ${up} up, ${face ?? "the page's faces"}`);
      }
    }
    assert.deepEqual(errors, []);
  });
}
