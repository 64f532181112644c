// "Your own way" under the version list and the study pane in the framed page, on the
// engine's own answers: the convergence of a history with a model's proposal, the switch to
// explore on one's own and the note it gives the person's versions; a sealed protocol opened,
// offered and joined (the feature switches fixed to its condition) and left; the ownership
// form, a probe scored, the measures of the record and its sealed export.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { argsStandIn, bridgeCalls, desktopBridge, engineAnswer, engineCall, frameBuilt, relay } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const HISTORY = ['history_log_converge', 'history_blame_converge', 'history_commit_converge_own', 'history_commit_converge_plain'];
const CONVERGE = ['converge_proposal', 'converge_own'];
const STUDY = [
  'study_open_protocol',
  'study_assign',
  'study_open_changed',
  'study_open_forged',
  'study_ownership_items',
  'study_probes',
  'study_score_probe',
  'study_score_probe_wrong',
  'study_measure',
  'study_seal_record',
];
const SAVED = '/home/person/Velmora/study-record.json';
const BRIDGE = {
  ...desktopBridge(),
  history: relay('historyStandIn'),
  converge: relay('convergeStandIn'),
  study: relay('studyStandIn'),
  save_program: { path: SAVED },
};

const proposal = () => engineAnswer('history_propose_converge');

// The framed page with the history holding the model's proposal kept, its program the draft.
async function openFrame(before = []) {
  const server = await session.server();
  const kept = { history: proposal().history, current: proposal().version };
  const draft = JSON.parse(engineCall('history_log_converge').args.args).history.versions.at(-1).source;
  const opened = await session.open(server, {
    frame: true,
    bridge: BRIDGE,
    before: [
      argsStandIn('historyStandIn', HISTORY),
      argsStandIn('convergeStandIn', CONVERGE),
      argsStandIn('studyStandIn', STUDY, ['measure', 'seal_record']),
      `localStorage.setItem('kiv.velmora.versions', ${JSON.stringify(JSON.stringify(kept))});
       localStorage.setItem('kiv.velmora.draft', ${JSON.stringify(draft)});`,
      ...before,
    ],
  });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const calls = async (page, command, name) =>
  (await bridgeCalls(page)).filter((c) => c.command === command && c.args.name === name).map((c) => JSON.parse(c.args.args));
const text = (page, selector) => page.textContent(selector);

// The sentence the engine's answer reads as, from its members.
function convergenceWords(answer, organicOn) {
  const pieces = [answer.converging ? `Converging: ${answer.why}.` : `${answer.why[0].toUpperCase()}${answer.why.slice(1)}.`];
  if (answer.series.length > 0) {
    pieces.push(`Your latest version is ${answer.series.at(-1).distance.toFixed(2)} from the model’s proposals in how it is built.`);
  }
  if (answer.organic.versions > 0) {
    const rest = answer.assisted.distance === null ? '' : `; the rest ${answer.assisted.distance.toFixed(2)}`;
    const n = answer.organic.versions;
    pieces.push(`On your own: ${n} version${n === 1 ? '' : 's'}, ${answer.organic.distance.toFixed(2)} from them${rest}.`);
  }
  if (answer.converging && !organicOn) pieces.push('Try a while on your own: the assistant then only asks.');
  return pieces.join(' ');
}

test('the convergence box answers from the engine after the versions render; exploring on one’s own drops the suggestion and the mark', async () => {
  const { page, errors } = await openFrame();
  const answer = engineAnswer('converge_proposal');
  assert.equal(answer.converging, true, 'the model wrote half the head');
  await page.waitForFunction(() => document.querySelector('#vl-vs #vl-converge-box .vl-converge-why').textContent !== '');
  // The application holds the history the versions' check found sound: it is named by its digest.
  assert.deepEqual((await calls(page, 'converge', 'history'))[0], { history: proposal().history.versions.at(-1).digest, inputs: {} });
  assert.equal(await text(page, '#vl-converge-box .vl-converge-why'), convergenceWords(answer, false));
  assert.equal(await page.getAttribute('#vl-converge-box', 'class'), 'vl-converge converging');
  assert.equal(await page.isVisible('#vl-converge-box .vl-chip'), false);
  assert.equal(await text(page, '#vl-organic'), 'Explore on my own for a while');

  await page.click('#vl-organic');
  await page.waitForFunction(() => document.querySelector('#vl-organic').getAttribute('aria-pressed') === 'true');
  assert.equal(await text(page, '#vl-organic'), 'End: let the assistant propose again');
  assert.equal(
    await page.getAttribute('#vl-organic', 'title'),
    'The assistant, Alternatives and the Workbench may ask the model again',
  );
  assert.equal(await page.isVisible('#vl-converge-box .vl-chip'), true);
  assert.equal(await page.getAttribute('#vl-converge-box', 'class'), 'vl-converge');
  assert.equal(await text(page, '#vl-converge-box .vl-converge-why'), convergenceWords(answer, true));
  assert.equal(await page.evaluate(() => [localStorage.getItem('kiv.velmora.organic'), window.velmora.organicOn()]).then(String), '1,true');
  assert.deepEqual(errors, []);
});

test('"organic exploration" is noted only on the person’s versions made while the switch is on; one such version reads in the singular', async () => {
  const { page, errors } = await openFrame();
  const own = JSON.parse(engineCall('history_commit_converge_own').args.args).source;
  await page.evaluate((source) => window.velmora.setProgram(source), own);
  await page.evaluate(() => window.velmora.versions.record());
  const [plain] = await calls(page, 'history', 'commit');
  assert.equal(plain.note, null);

  // The same edit made again from the proposal, this time exploring on one's own.
  const { page: again } = await openFrame([`localStorage.setItem('kiv.velmora.organic', '1');`]);
  await again.evaluate((source) => window.velmora.setProgram(source), own);
  await again.evaluate(() => window.velmora.versions.record());
  const [noted] = await calls(again, 'history', 'commit');
  assert.equal(noted.note, 'organic exploration');
  const answer = engineAnswer('converge_own');
  assert.equal(answer.organic.versions, 1);
  await again.waitForFunction(() => document.querySelector('#vl-converge-box .vl-converge-why').textContent.includes('On your own'));
  assert.equal(await text(again, '#vl-converge-box .vl-converge-why'), convergenceWords(answer, true));
  assert.match(await text(again, '#vl-converge-box .vl-converge-why'), /On your own: 1 version, /);
  assert.deepEqual(errors, []);
});

const sealedProtocol = () => JSON.parse(engineCall('study_open_protocol').args.args).sealed;
const changedProtocol = () => JSON.parse(engineCall('study_open_changed').args.args).sealed;
const loadFile = (page, body) =>
  page.setInputFiles('#vl-study-file', { name: 'protocol.json', mimeType: 'application/json', buffer: Buffer.from(body) });

test('a sealed protocol is offered with its hypotheses; taking part fixes the features to its condition; leaving unfixes them and keeps the lists', async () => {
  const { page, errors } = await openFrame();
  assert.equal(await page.isVisible('#vl-study-keep'), true);
  assert.match(await text(page, '#vl-study-status'), /^Take part in a study of how people design with the engine/);
  await loadFile(page, JSON.stringify(sealedProtocol()));
  await page.waitForSelector('#vl-study-offer .vl-study-name');
  const opened = engineAnswer('study_open_protocol');
  const assignment = engineAnswer('study_assign');
  assert.equal(await text(page, '#vl-study-offer .vl-study-name'), 'Asked first');
  assert.deepEqual(await page.$$eval('#vl-study-offer li', (els) => els.map((e) => e.textContent)), opened.protocol.hypotheses);
  assert.equal(
    await text(page, '#vl-study-offer .vl-note'),
    `It compares 2 conditions, each a setting of the Velmora’s features; your key assigns you one. Its primary measure: your share of the program’s gates. The protocol is sealed (digest ${opened.digest.slice(0, 16)}…), so it cannot change after you join.`,
  );
  // The protocol is shown as the researcher's: the key that sealed it, here this test's own.
  const researcher = `The protocol is the researcher’s, sealed by ${opened.signer}.`;
  assert.deepEqual((await page.$$eval('#vl-study-offer .vl-note', (els) => els.map((e) => e.textContent))).slice(1), [researcher]);
  // The assignment was asked for this host's key.
  const [assigned] = await calls(page, 'study', 'assign');
  assert.equal(assigned.participant, engineAnswer('signer').did);

  await page.click('#vl-study-join');
  assert.equal(await text(page, '#vl-study-offer'), '');
  assert.equal(
    await text(page, '#vl-study-status'),
    `You take part in “Asked first”, condition ${assignment.condition}, set by your key. Your record stays in this app until you export it. ${researcher}`,
  );
  assert.equal(await page.isVisible('#vl-study-keep'), false);
  assert.equal(await page.evaluate(() => document.getElementById('velmora').classList.contains('vl-off-workbench')), true);
  assert.deepEqual(
    await page.$$eval('#vl-features input[data-flag]', (els) => els.filter((e) => e.disabled).map((e) => e.dataset.flag)),
    Object.keys(assignment.flags),
  );
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.study')));
  assert.deepEqual([stored.digest, stored.condition, stored.keeping, stored.sealed], [opened.digest, assignment.condition, true, sealedProtocol()]);

  // A choice logged while enrolled is kept and counted.
  await page.evaluate(() => window.velmora.studyLog.choice({ kind: 'alternatives', k: 3, picked: 2, best: 1 }));
  await page.waitForFunction(() => document.querySelector('#vl-study-kept').textContent.startsWith('Kept here: 1 choice among'));

  await page.click('#vl-study-leave');
  assert.equal(await text(page, '#vl-study-out'), 'You left the study. What was kept stays in this app until you forget it.');
  assert.equal(await page.isVisible('#vl-study-keep'), true);
  assert.equal(await page.evaluate(() => document.getElementById('velmora').classList.contains('vl-off-workbench')), false);
  assert.equal(await page.$$eval('#vl-features input[data-flag]:disabled', (els) => els.length), 0);
  const left = await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.study')));
  assert.deepEqual([left.digest, left.keeping, left.choices.length], [null, true, 1]);
  assert.deepEqual(errors, []);
});

// The record joining leaves: the sealed protocol, its digest and study, the condition assigned.
function joinedRecord() {
  const assignment = engineAnswer('study_assign');
  return { keeping: true, sealed: sealedProtocol(), digest: engineAnswer('study_open_protocol').digest, study: 'Asked first', condition: assignment.condition, flags: assignment.flags };
}

test('an enrolled study fixes the features as the page starts, once the engine has opened its protocol and assigned this key its condition', async () => {
  const { page } = await openFrame([`localStorage.setItem('kiv.velmora.study', ${JSON.stringify(JSON.stringify(joinedRecord()))});`]);
  assert.equal(await page.evaluate(() => window.velmora.features.held('workbench') && !window.velmora.features.on('workbench')), true);
  assert.equal(await page.evaluate(() => window.velmora.studyLog.enrolled()), true);
  assert.deepEqual(await calls(page, 'study', 'open_protocol'), [{ sealed: sealedProtocol() }]);
  assert.deepEqual(await calls(page, 'study', 'assign'), [{ sealed: sealedProtocol(), participant: engineAnswer('signer').did }]);
  assert.equal(await page.isVisible('#vl-study-aside'), false);
});

test('a made-up study record is set aside under a key of its own and said; nothing of it is shown, fixed or exported', async () => {
  for (const [record, why] of [
    [
      { keeping: true, sealed: { forged: true }, digest: 'ab'.repeat(32), study: 'Made up', condition: 'treatment', flags: { workbench: false } },
      `its protocol does not open: ${engineAnswer('study_open_forged').error}`,
    ],
    [{ ...joinedRecord(), condition: 'treatment' }, 'your key is not assigned the condition it holds'],
  ]) {
    const text = JSON.stringify(record);
    const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.study', ${JSON.stringify(text)});`]);
    assert.equal(
      await page.textContent('#vl-study-aside .vl-note'),
      `The study record kept in this app did not hold when the engine checked it (${why}), so nothing of it is shown or used and no switch is fixed. It is set aside in this app, not deleted.`,
    );
    assert.match(await page.textContent('#vl-study-status'), /^Take part in a study of how people design with the engine/);
    assert.equal(await page.evaluate(() => window.velmora.studyLog.enrolled()), false);
    assert.deepEqual(await page.evaluate(() => [window.velmora.features.locked(), window.velmora.features.on('workbench')]), [false, true]);
    assert.equal(await page.$$eval('#vl-features input[data-flag]:disabled', (els) => els.length), 0);
    assert.equal(await page.isVisible('#vl-study-export'), false);
    const kept = await page.evaluate(() => [localStorage.getItem('kiv.velmora.study-set-aside'), JSON.parse(localStorage.getItem('kiv.velmora.study'))]);
    assert.equal(kept[0], text);
    assert.deepEqual([kept[1].digest, kept[1].study, kept[1].condition, kept[1].keeping], [null, null, null, false]);
    // The next touch of the pane keeps a fresh record; the one set aside stays, and downloads as it was.
    await page.check('#vl-study-keep');
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.study')).keeping), true);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.study-set-aside')), text);
    await page.click('#vl-study-aside-download');
    await page.waitForSelector('#vl-study-aside .ok');
    const saved = (await bridgeCalls(page)).filter((c) => c.command === 'save_program').map((c) => c.args);
    assert.deepEqual(saved, [{ name: 'study.record.damaged.json', text }]);
    assert.equal(await page.textContent('#vl-study-aside .ok'), `Saved ${SAVED}.`);
    assert.deepEqual(errors, []);
  }
});

test('a study record cut short is set aside as it was and said; the first touch of the pane keeps it aside; a reload says it again, in Chinese too', async () => {
  const text = JSON.stringify({ ...joinedRecord(), choices: [{ kind: 'workbench', k: 2, picked: 1, best: 0, at: 1 }] }).slice(0, 120);
  const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.study', ${JSON.stringify(text)});`]);
  const said =
    'A study record kept in this app did not read or did not hold, so a fresh record took its place and no switch is fixed by it. It is set aside in this app as it was, not deleted; download it to keep it.';
  await page.waitForSelector('#vl-study-aside .vl-note');
  assert.equal(await page.textContent('#vl-study-aside .vl-note'), said);
  assert.equal(await page.textContent('#vl-study-aside-download'), 'Download the set-aside record');
  assert.deepEqual(await calls(page, 'study', 'open_protocol'), []);
  assert.equal(await page.evaluate(() => window.velmora.features.locked()), false);

  await page.check('#vl-study-keep');
  const kept = await page.evaluate(() => [localStorage.getItem('kiv.velmora.study-set-aside'), JSON.parse(localStorage.getItem('kiv.velmora.study')).keeping]);
  assert.deepEqual(kept, [text, true]);

  await page.evaluate(() => localStorage.setItem('kiv.velmora.locale', 'zh-CN'));
  await page.reload();
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  await page.waitForSelector('#vl-study-aside .vl-note');
  assert.equal(
    await page.textContent('#vl-study-aside .vl-note'),
    '本应用中保存的一份研究记录无法读取或未通过检查，因此由一份新的记录取代，也不据此固定任何开关。它已按原样在本应用中另行保存，没有删除；可以下载保留它。',
  );
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.study-set-aside')), text);
  assert.deepEqual(errors, []);
});

test('a protocol changed after sealing, or a file that is not JSON, is refused in the offer’s place', async () => {
  const { page, errors } = await openFrame();
  await loadFile(page, JSON.stringify(changedProtocol()));
  await page.waitForSelector('#vl-study-offer .bad');
  assert.equal(
    await text(page, '#vl-study-offer'),
    `That is not a protocol the engine opens: ${engineAnswer('study_open_changed').error}`,
  );
  await loadFile(page, '{ not json');
  await page.waitForFunction(() => !document.querySelector('#vl-study-offer').textContent.includes('seal'));
  assert.match(await text(page, '#vl-study-offer'), /^That is not a protocol the engine opens: /);
  assert.deepEqual(await calls(page, 'study', 'assign'), []);
  assert.deepEqual(errors, []);
});

test('an ownership form with one statement left at "–" keeps nothing; answered whole it is kept with the version', async () => {
  const { page, errors } = await openFrame();
  await page.check('#vl-study-keep');
  await page.click('#vl-study-own');
  const statements = engineAnswer('study_ownership_items');
  await page.waitForSelector('.vl-own select');
  assert.deepEqual(await page.$$eval('.vl-own li span', (els) => els.map((e) => e.textContent)), statements);
  const selects = await page.$$('.vl-own select');
  for (const [i, select] of selects.entries()) if (i > 0) await select.selectOption('5');
  await page.click('#vl-study-save-answers');
  assert.equal(await text(page, '#vl-study-save-answers'), 'Answer every one');
  assert.deepEqual(await page.evaluate(() => window.velmora.studyLog.state().ownership), []);

  await selects[0].selectOption('7');
  await page.click('#vl-study-save-answers');
  assert.equal(await text(page, '#vl-study-out'), 'Saved, with the version of the program you answered about.');
  const [kept] = await page.evaluate(() => window.velmora.studyLog.state().ownership);
  assert.deepEqual(kept.items, [7, ...statements.slice(1).map(() => 5)]);
  assert.equal(kept.program, proposal().version);
  assert.deepEqual(errors, []);
});

test('a probe pauses the assistant while open, is scored by the engine and kept; closing gives the switch back', async () => {
  const { page, errors } = await openFrame();
  await page.check('#vl-study-keep');
  await page.click('#vl-study-probe');
  await page.waitForSelector('#vl-study-which');
  assert.equal(await page.evaluate(() => window.velmora.organicOn()), true);
  await page.selectOption('#vl-study-which', 'bell_cz');
  const probes = engineAnswer('study_probes');
  assert.equal(await text(page, '.vl-study-task'), probes.find((p) => p.probe === 'bell_cz').task);

  const wrong = JSON.parse(engineCall('study_score_probe_wrong').args.args).qasm;
  await page.fill('#vl-study-answer', wrong);
  await page.click('#vl-study-score');
  const failed = engineAnswer('study_score_probe_wrong');
  await page.waitForFunction(() => document.querySelector('#vl-study-result').textContent !== '');
  assert.equal(await text(page, '#vl-study-result'), `Not verified: ${failed.failure}. Score 0.`);

  const right = JSON.parse(engineCall('study_score_probe').args.args).qasm;
  await page.fill('#vl-study-answer', right);
  await page.click('#vl-study-score');
  const scored = engineAnswer('study_score_probe');
  await page.waitForFunction(() => document.querySelector('#vl-study-result').textContent.startsWith('Verified'));
  assert.equal(
    await text(page, '#vl-study-result'),
    `Verified. Score ${scored.score} (the reference scores 1; cost ${scored.cost} against ${scored.reference_cost}).`,
  );
  const kept = await page.evaluate(() => window.velmora.studyLog.state().probes.map(({ probe, source }) => ({ probe, source })));
  assert.deepEqual(kept, [{ probe: 'bell_cz', source: wrong }, { probe: 'bell_cz', source: right }]);
  assert.equal(await text(page, '#vl-study-kept'), 'Kept here: 0 choices among candidates, 2 probes, 0 answers on ownership, and your predictions and history.');

  await page.click('#vl-study-close');
  assert.equal(await page.evaluate(() => window.velmora.organicOn()), false);
  assert.equal(await text(page, '#vl-study-out'), '');
  // Opened again, the probe done is marked.
  await page.click('#vl-study-probe');
  await page.waitForSelector('#vl-study-which');
  assert.ok((await page.$$eval('#vl-study-which option', (els) => els.map((e) => e.textContent))).includes('bell_cz (done before)'));
  assert.deepEqual(errors, []);
});

test('a study record with a member of another kind anywhere is set aside whole as it was; nothing of it is checked, fixed or kept', async () => {
  const said =
    'A study record kept in this app did not read or did not hold, so a fresh record took its place and no switch is fixed by it. It is set aside in this app as it was, not deleted; download it to keep it.';
  const choice = { kind: 'workbench', k: 2, picked: 1, best: 0, at: 1 };
  for (const [what, record] of [
    ['a choice whose pick is a word', { ...joinedRecord(), choices: [choice, { ...choice, picked: 'first' }] }],
    ['choices of mixed kinds', { ...joinedRecord(), choices: [choice, null] }],
    ['an ownership answer past 7', { ...joinedRecord(), ownership: [{ items: [3, 9], program: null, at: 2 }] }],
    ['feature settings that are words', { ...joinedRecord(), flags: { workbench: 'off' } }],
    ['a joining time past 2^53', { ...joinedRecord(), joined: 2 ** 60 }],
  ]) {
    const text = JSON.stringify(record);
    const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.study', ${JSON.stringify(text)});`]);
    await page.waitForSelector('#vl-study-aside .vl-note');
    assert.equal(await page.textContent('#vl-study-aside .vl-note'), said, what);
    assert.deepEqual(await calls(page, 'study', 'open_protocol'), [], what);
    assert.deepEqual(await page.evaluate(() => [window.velmora.studyLog.enrolled(), window.velmora.features.locked()]), [false, false], what);
    await page.check('#vl-study-keep');
    const kept = await page.evaluate(() => [localStorage.getItem('kiv.velmora.study-set-aside'), JSON.parse(localStorage.getItem('kiv.velmora.study'))]);
    assert.deepEqual([kept[0], kept[1].keeping, kept[1].choices, kept[1].digest], [text, true, [], null], what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

test('my record shows the engine’s measures in their order; the export saves the sealed record under the participant’s name', async () => {
  const record = joinedRecord();
  const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.study', ${JSON.stringify(JSON.stringify(record))});`]);
  await page.click('#vl-study-record');
  await page.waitForSelector('.vl-study-measures');
  const measures = engineAnswer('study_measure');
  const rows = await page.$$eval('.vl-study-measures tr', (els) => els.map((e) => [e.dataset.measure, e.children[1].textContent]));
  assert.deepEqual(rows.map(([key]) => key), ['quality', 'quality_trend', 'selection', 'calibration_off', 'calibration_slope', 'unassisted', 'ownership', 'authorship', 'novelty', 'diversity', 'convergence']);
  const shown = (v) => (typeof v === 'number' ? String(v) : '—');
  assert.equal(rows.find(([key]) => key === 'selection')[1], shown(measures.selection?.rate));
  assert.equal(rows.find(([key]) => key === 'authorship')[1], shown(measures.authorship));
  const [asked] = await calls(page, 'study', 'measure');
  assert.deepEqual(
    [asked.record.protocol, asked.record.condition, asked.record.history, asked.record.inputs, asked.record.predictions],
    [record.digest, record.condition, proposal().history, {}, []],
  );

  await page.click('#vl-study-export');
  await page.waitForFunction(() => document.querySelector('#vl-study-out').textContent.startsWith('Saved'));
  const sealed = engineAnswer('study_seal_record');
  const saved = (await bridgeCalls(page)).filter((c) => c.command === 'save_program');
  assert.deepEqual(saved, [
    { command: 'save_program', args: { name: `study-record-${sealed.record.participant.slice(-12)}.json`, text: `${JSON.stringify(sealed, null, 2)}\n` } },
  ]);
  assert.equal(await text(page, '#vl-study-out'), `Saved ${SAVED}, sealed with your key. Give it to the researcher; nothing was sent.`);
  assert.deepEqual(errors, []);
});
