// The Versions pane and the review of proposals in the framed page, on the engine's own
// answers: the history begun with where the program came from, the person's edit recorded
// after a pause in typing, a proposal shown change by change against the rules and recorded
// with what was taken and blocked, every replacement refused while a review is open, a head
// brought in that holds nothing new.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { argsStandIn, BRIDGE_RECORD, bridgeCalls, desktopBridge, engineAnswer, engineCall, engineCases, frameBuilt, relay } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const HISTORY = [
  'history_start_bell',
  'history_log_bell',
  'history_blame_bell',
  'history_commit_typed',
  'history_changes_same',
  'history_start_held',
  'history_changes_held',
  'history_propose_held',
  'history_log_two_lines',
  'history_changes_none_new',
  'history_log_damaged',
  'history_log_copied',
  'history_log_typed',
  'history_log_stranger',
  'history_log_older_stranger',
];
const BRIDGE = { ...desktopBridge(), ...engineCases('locks_check_held'), history: relay('historyStandIn') };

async function openFrame(before = [], bridge = {}) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge: { ...BRIDGE, ...bridge }, before: [argsStandIn('historyStandIn', HISTORY), ...before] });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const historyCalls = async (page, name) =>
  (await bridgeCalls(page)).filter((c) => c.command === 'history' && c.args.name === name).map((c) => JSON.parse(c.args.args));
const status = (page) => page.textContent('#vl-status');

test('a proposal equal to the program is said so and records nothing', async () => {
  const { page, errors } = await openFrame();
  const outcome = await page.evaluate(() => window.velmora.propose(window.velmora.program(), { kind: 'assistant' }, 'the same'));
  assert.equal(outcome, null);
  assert.equal(await status(page), 'The proposal is the program as it is.');
  assert.deepEqual(await historyCalls(page, 'propose'), []);
  assert.equal(await page.isVisible('#vl-review'), false);
  assert.deepEqual(errors, []);
});

test('two changes, one blocked by a held line: 1 of 1 to take, every replacement refused meanwhile, the blocked index recorded', async () => {
  const held = JSON.parse(engineCall('history_start_held').args.args).source;
  const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.draft', ${JSON.stringify(held)});`]);
  assert.equal(await page.evaluate(() => window.velmora.versions.current()), engineAnswer('history_start_held').version);
  const proposed = JSON.parse(engineCall('history_changes_held').args.args).proposed;
  await page.evaluate((p) => {
    window.outcome = window.velmora.propose(p, { kind: 'assistant' }, 'two changes');
  }, proposed);
  await page.waitForSelector('#vl-review .vl-review-change');
  const changes = engineAnswer('history_changes_held').changes;
  const check = engineAnswer('locks_check_held');
  assert.equal(changes.length, 2);
  assert.deepEqual(check.changes.map((c) => c.breaches.length > 0), [true, false]);
  assert.deepEqual(
    await page.$$eval('#vl-review .vl-review-change input', (els) => els.map((e) => [e.checked, e.disabled])),
    [[false, true], [true, false]],
  );
  assert.equal(await page.textContent('#vl-review-take'), 'Take 1 of 1');
  assert.equal(
    await page.textContent('#vl-review .vl-review-head'),
    'A proposal from the assistant · 2 changes, 1 blocked by your rules. Take the ones you want; the program waits until you choose.',
  );
  assert.equal(await page.textContent('#vl-review .vl-blocked-why'), `Blocked: ${check.changes[0].breaches.map((b) => b.why).join('; ')}.`);
  assert.equal(await page.evaluate(() => window.velmora.view.state.readOnly), true);

  // While the review is open every other replacement is refused.
  const refused = 'Choose on the proposal under review first.';
  for (const attempt of [
    () => window.velmora.replaceWithOrigin('the example Bell pair', () => window.velmora.setProgram('x')),
    () => window.velmora.apply({ edit: { from_utf16: 0, to_utf16: 0, insert: 'x' } }),
    () => window.velmora.propose('OPENQASM 3.0;\n'),
  ]) {
    await page.evaluate(() => window.velmora.say(''));
    await page.evaluate(attempt);
    assert.equal(await status(page), refused, String(attempt));
  }
  assert.equal(await page.evaluate(() => window.velmora.program()), held);

  await page.click('#vl-review-take');
  const outcome = await page.evaluate(() => window.outcome);
  const recorded = engineAnswer('history_propose_held');
  assert.deepEqual(outcome, { offered: 2, accepted: 1, blocked: 1, version: recorded.version });
  const [propose] = await historyCalls(page, 'propose');
  assert.deepEqual([propose.accepted, propose.blocked, propose.by, propose.note], [[1], [0], { kind: 'assistant' }, 'two changes']);
  assert.equal(await status(page), `Took 1 of 2 change(s) from the assistant; 1 blocked by your rules, as ${recorded.version}.`);
  const taken = recorded.history.versions.find((v) => v.id === recorded.version);
  assert.deepEqual(taken.review.blocked, [0]);
  assert.equal(await page.evaluate(() => window.velmora.program()), taken.source);
  assert.equal(await page.evaluate(() => window.velmora.view.state.readOnly), false);
  assert.equal(await page.isVisible('#vl-review'), false);
  assert.deepEqual(errors, []);
});

test('bringing in a head that holds nothing the program does not says so and records nothing', async () => {
  const two = engineAnswer('history_commit_line_b');
  const typed = JSON.parse(engineCall('history_commit_typed').args.args).source;
  const { page, errors } = await openFrame([
    `localStorage.setItem('kiv.velmora.versions', ${JSON.stringify(JSON.stringify({ history: two.history, current: two.version }))});
     localStorage.setItem('kiv.velmora.draft', ${JSON.stringify(typed)});`,
  ]);
  // The stored history passed the engine's check and the draft is its current version.
  assert.equal(await page.evaluate(() => window.velmora.versions.current()), two.version);
  assert.deepEqual(await historyCalls(page, 'start'), []);
  assert.equal(await page.isVisible('#vl-vs-damaged'), false);
  const other = engineAnswer('history_commit_line_a').version;
  const heads = engineAnswer('history_log_two_lines').versions.filter((v) => v.head).map((v) => v.id);
  assert.deepEqual(heads.sort(), [other, two.version].sort());
  assert.equal(await page.evaluate((id) => window.velmora.versions.bringIn(id), other), null);
  assert.equal(await status(page), `${other} holds nothing the program does not.`);
  assert.deepEqual([...(await historyCalls(page, 'merge')), ...(await historyCalls(page, 'apply'))], []);
  assert.deepEqual(errors, []);
});

test('a stored history that does not verify is set aside as it was and said; a new one begins; the damaged one downloads', async () => {
  // The Bell pair's history with one byte of a version's program changed: the engine's check fails.
  assert.equal(engineAnswer('history_log_damaged').check.ok, false);
  const damaged = JSON.parse(engineCall('history_log_damaged').args.args).history;
  const stored = JSON.stringify({ history: damaged, current: damaged.versions.at(-1).id });
  const saved = '/home/p/Documents/Velmora/program.history.damaged.json';
  const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.versions', ${JSON.stringify(stored)});`], { save_program: { path: saved } });
  const said =
    'The version history kept here did not verify, so a new one begins with the program in the editor. The damaged history is set aside in this app, not deleted; download it to keep it.';
  assert.equal(await page.textContent('#vl-vs-damaged .vl-note'), said);
  // Why, naming the version whose digest does not match what it holds.
  assert.deepEqual(await page.$$eval('#vl-vs-damaged p:not([hidden])', (els) => els.map((e) => e.textContent)), [said, 'Why: v0: its digest does not recompute.']);
  assert.equal(await status(page), said);
  assert.equal((await historyCalls(page, 'start')).length, 1);
  assert.equal(await page.evaluate(() => window.velmora.versions.current()), engineAnswer('history_start_bell').version);
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.versions-set-aside')), stored);

  await page.click('#vl-vs-damaged-download');
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('Saved'));
  assert.equal(await status(page), `Saved ${saved}.`);
  const download = (await bridgeCalls(page)).filter((c) => c.command === 'save_program');
  assert.deepEqual(download.map((c) => c.args), [{ name: 'program.history.damaged.json', text: stored }]);
  assert.deepEqual(errors, []);
});

// A history whose seals hold is taken up only when this computer's key made every one: its
// newest version, or an older one (the versions after it signed anew as well), recorded under
// another key with another program and hand, is set aside naming that key, never listed.
test('a stored history with a version another key sealed is set aside naming the signer; none of its versions is listed', async () => {
  const person = engineAnswer('signer').did;
  const stranger = engineAnswer('signer_stranger').did;
  const cases = [
    { what: 'the newest version', made: 'history_commit_stranger', log: 'history_log_stranger', version: 'v2' },
    { what: 'an older version', made: 'history_commit_over_stranger', log: 'history_log_older_stranger', version: 'v1' },
  ];
  for (const c of cases) {
    const { history, version } = engineAnswer(c.made);
    const problem = `${c.version}: it is sealed by ${stranger}, not by ${person}`;
    assert.equal(engineAnswer(c.log).check.ok, false, c.what);
    assert.equal(engineAnswer(c.log).check.problems[0], problem, c.what);
    const stored = JSON.stringify({ history, current: version });
    const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.versions', ${JSON.stringify(stored)});`]);
    await page.waitForSelector('#vl-vs-damaged .vl-note');
    assert.deepEqual(await page.$$eval('#vl-vs-damaged p:not([hidden])', (els) => els.map((e) => e.textContent)), [
      'The version history kept here did not verify, so a new one begins with the program in the editor. The damaged history is set aside in this app, not deleted; download it to keep it.',
      `Why: ${problem}.`,
    ], c.what);
    assert.equal(await page.evaluate(() => window.velmora.versions.current()), engineAnswer('history_start_bell').version, c.what);
    assert.equal(await page.evaluate(() => window.velmora.versions.history().versions.length), 1, c.what);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.versions-set-aside')), stored, c.what);
    assert.doesNotMatch(await page.evaluate(() => document.body.innerText), /FORGED-HAND/, c.what);
    assert.deepEqual(errors, [], c.what);
  }
});

// Neither a version's digest nor its seal names its id: a version copied whole under another
// id holds by itself, and is set aside naming both ids, never taken up as the one in the editor.
test('a stored history with a version copied under another id is set aside naming it, in both languages; none of its versions is listed', async () => {
  const copied = JSON.parse(engineCall('history_log_copied').args.args).history;
  assert.equal(copied.versions[2].digest, copied.versions[1].digest);
  assert.deepEqual(engineAnswer('history_log_copied').check.problems, ['v2: a copy of v1 under another id']);
  const stored = JSON.stringify({ history: copied, current: 'v2' });
  const said = {
    en: [
      'The version history kept here did not verify, so a new one begins with the program in the editor. The damaged history is set aside in this app, not deleted; download it to keep it.',
      'Why: v2: a copy of v1 under another id.',
    ],
    'zh-CN': ['此处保存的版本历史未通过验证，因此从编辑器中的程序开始新的历史。损坏的历史已在本应用中另行保存，没有删除；可以下载保留它。', '原因：v2: a copy of v1 under another id。'],
  };
  for (const locale of ['en', 'zh-CN']) {
    const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.locale', ${JSON.stringify(locale)}); localStorage.setItem('kiv.velmora.versions', ${JSON.stringify(stored)});`]);
    await page.waitForSelector('#vl-vs-damaged .vl-note');
    assert.deepEqual(await page.$$eval('#vl-vs-damaged p:not([hidden])', (els) => els.map((e) => e.textContent)), said[locale], locale);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.versions-set-aside')), stored, locale);
    // The new history begins with the example, whose name the engine's answers hold in English.
    if (locale === 'en') {
      assert.equal(await page.evaluate(() => window.velmora.versions.current()), engineAnswer('history_start_bell').version);
      assert.equal(await page.evaluate(() => window.velmora.versions.history().versions.length), 1);
    }
    assert.deepEqual(errors, [], locale);
    await page.close();
  }
});

test('the history kept keeps what a later page kept beside it: taken up, recorded on, taken up again', async () => {
  const later = { kept_by: 'a later page', n: 1 };
  const typed = JSON.parse(engineCall('history_commit_typed').args.args).source;
  const bell = engineAnswer('history_start_bell');
  const typedAnswer = engineAnswer('history_commit_typed');
  const stored = JSON.stringify({ history: bell.history, current: bell.version, later });
  const { page, errors } = await openFrame([`if (localStorage.getItem('kiv.velmora.versions') === null) localStorage.setItem('kiv.velmora.versions', ${JSON.stringify(stored)});`]);
  const kept = () => page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.versions')));
  // Taken up with the example in the editor: written once.
  await page.waitForFunction(() => window.velmora.versions.history() !== null);
  assert.deepEqual(await kept(), { history: bell.history, current: bell.version, later });
  // The person's edit recorded on it: written again.
  await page.evaluate((s) => window.velmora.setProgram(s), typed);
  assert.equal(await page.evaluate(() => window.velmora.versions.record()), typedAnswer.version);
  assert.deepEqual(await kept(), { history: typedAnswer.history, current: typedAnswer.version, later });
  // Taken up again with the edit as the draft: written a third time.
  await page.waitForFunction((s) => localStorage.getItem('kiv.velmora.draft') === s, typed);
  await page.reload();
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  await page.waitForFunction(() => (window.velmora.versions?.history() ?? null) !== null);
  assert.equal(await page.evaluate(() => window.velmora.versions.current()), typedAnswer.version);
  assert.deepEqual(await kept(), { history: typedAnswer.history, current: typedAnswer.version, later });
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.versions-set-aside')), null);
  assert.deepEqual(errors, []);
});

test('a version the app refuses to keep is said in the pane, and the history goes on in the pane', async () => {
  const refusing = `const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === 'kiv.velmora.versions') throw new DOMException('full', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };`;
  const { page, errors } = await openFrame([refusing]);
  assert.equal(await page.evaluate(() => window.velmora.versions.current()), engineAnswer('history_start_bell').version);
  assert.equal(await page.isVisible('#vl-vs-status'), true);
  assert.equal(
    await page.textContent('#vl-vs-status'),
    'This version is in the pane but this app refused to keep it, so it is lost when the window closes; download the history to keep it.',
  );
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.versions')), null);
  assert.deepEqual(errors, []);
});

test('a stored history cut short is set aside as it was; the next one damaged goes beside it, never over it', async () => {
  const whole = JSON.stringify({ history: JSON.parse(engineCall('history_log_damaged').args.args).history, current: 'v0' });
  const cut = whole.slice(0, 200);
  const before = `if (!localStorage.getItem('kiv.velmora.versions-set-aside')) localStorage.setItem('kiv.velmora.versions', ${JSON.stringify(cut)});`;
  const { page, errors } = await openFrame([before]);
  const said =
    'The version history kept here did not verify, so a new one begins with the program in the editor. The damaged history is set aside in this app, not deleted; download it to keep it.';
  assert.equal(await page.textContent('#vl-vs-damaged .vl-note'), said);
  assert.equal((await historyCalls(page, 'start')).length, 1);
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.versions-set-aside')), cut);
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.versions')).current), engineAnswer('history_start_bell').version);

  // Opened again over another damaged history: both are kept, each with its download.
  await page.evaluate((text) => localStorage.setItem('kiv.velmora.versions', text), whole.slice(0, 100));
  await page.reload();
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  await page.waitForSelector('#vl-vs-damaged-download-2');
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('kiv.velmora.versions-set-aside'), localStorage.getItem('kiv.velmora.versions-set-aside-2')]), [
    cut,
    whole.slice(0, 100),
  ]);
  assert.deepEqual(await page.$$eval('#vl-vs-damaged button', (els) => els.map((e) => e.textContent)), ['Download the damaged history (1)', 'Download the damaged history (2)']);
  assert.deepEqual(errors, []);
});

test('a stored history with a member of another kind anywhere is set aside as it was before the engine is asked; a new one begins', async () => {
  const { history, version } = engineAnswer('history_start_bell');
  const edited = (edit) => {
    const copy = structuredClone(history);
    edit(copy.versions[0]);
    return JSON.stringify({ history: copy, current: version });
  };
  for (const [what, stored] of [
    ['a hand of no known kind', edited((v) => (v.by = { kind: 'robot' }))],
    ['a program that is an object', edited((v) => (v.source = { qasm: v.source }))],
    ['a time past 2^53', edited((v) => (v.at = 2 ** 60))],
  ]) {
    const { page, errors } = await openFrame([`localStorage.setItem('kiv.velmora.versions', ${JSON.stringify(stored)});`]);
    await page.waitForSelector('#vl-vs-damaged .vl-note');
    // The engine is never asked of the history kept: the only log asked is the new one's.
    const keptHistory = JSON.stringify(JSON.parse(stored).history);
    assert.deepEqual((await historyCalls(page, 'log')).filter((args) => JSON.stringify(args.history) === keptHistory), [], what);
    assert.equal((await historyCalls(page, 'start')).length, 1, what);
    assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.versions-set-aside')), stored, what);
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.versions')).current), version, what);
    assert.deepEqual(errors, [], what);
    await page.close();
  }
});

// Last in the file: a clock installed in one tab stays with the file's tabs that follow it.
test('the history begins with the example; a pause of 4000 ms after typing records one person version, typing again puts it off', async () => {
  const { page, errors } = await openFrame();
  const [started] = await historyCalls(page, 'start');
  assert.deepEqual(started.by, { kind: 'origin', name: 'the example Bell pair' });
  assert.equal(await page.evaluate(() => window.velmora.versions.current()), engineAnswer('history_start_bell').version);

  const typed = JSON.parse(engineCall('history_commit_typed').args.args).source;
  // The page's clock stands still from here but for what the test lets pass. The pause is
  // set well ahead of the page's time: on a loaded machine more than a second may pass
  // between reading that time and pausing, and a pause in the past is refused.
  await page.clock.install();
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 10000);
  await page.evaluate((s) => window.velmora.setProgram(s.replace('x q[1];\n', 'x q[')), typed);
  await page.clock.runFor(3000);
  await page.evaluate((s) => window.velmora.setProgram(s), typed);
  await page.clock.runFor(3999);
  assert.deepEqual(await historyCalls(page, 'commit'), [], 'typing again within 4 s puts the record off');
  await page.clock.runFor(1);
  for (let i = 0; i < 50 && (await historyCalls(page, 'commit')).length === 0; i += 1) await page.clock.runFor(10);
  const commits = await historyCalls(page, 'commit');
  assert.equal(commits.length, 1);
  assert.deepEqual({ ...commits[0], history: undefined, at: undefined }, { ...JSON.parse(engineCall('history_commit_typed').args.args), history: undefined, at: undefined });
  // What the recorded version sent is the edit and the digest of the history it builds on.
  assert.equal(commits[0].history, engineAnswer('history_start_bell').history.versions.at(-1).digest);
  for (let i = 0; i < 50 && (await page.evaluate(() => window.velmora.versions.current())) !== engineAnswer('history_commit_typed').version; i += 1) {
    await page.clock.runFor(10);
  }
  assert.equal(await page.evaluate(() => window.velmora.versions.current()), engineAnswer('history_commit_typed').version);
  assert.deepEqual(await page.evaluate(() => window.velmora.versions.history()), engineAnswer('history_commit_typed').history);
  // Nor did any call on the history the application answered send it first: the drawing's
  // log, blame and convergence name it by its digest, and send it whole only once that call
  // failed (as here, where the stand-in has no answer to some of them).
  const asked = new Map();
  for (const c of (await bridgeCalls(page)).filter((c) => c.command === 'history' || c.command === 'converge')) {
    const key = `${c.command} ${c.args.name}`;
    const sent = JSON.parse(c.args.args).history;
    if (typeof sent === 'string') asked.set(key, (asked.get(key) ?? 0) + 1);
    if (typeof sent !== 'object' || c.args.name === 'start') continue;
    assert.ok((asked.get(key) ?? 0) > 0, `${key} sent the history whole without naming it by its digest first`);
    asked.set(key, asked.get(key) - 1);
  }

  // The text as the current version holds it: nothing to record.
  const current = await page.evaluate(async () => {
    const pane = window.velmora.versions;
    const id = pane.record();
    return id;
  });
  assert.equal(current, engineAnswer('history_commit_typed').version);
  assert.equal((await historyCalls(page, 'commit')).length, 1);
  assert.deepEqual(errors, []);
  await page.clock.resume();
});


// A Run on the desktop is two calls: the attestation, which names the history by its digest
// (the application holds the history it answered), and the run, whose answer carries the
// checks of its receipt and of its account made where it was sealed: neither is asked again.
test('a Run carries the attestation named by its history digest and comes back checked: two calls', async () => {
  const { page, errors } = await openFrame([argsStandIn('historyStandIn', [...HISTORY, 'history_attest_bell'])], {
    run_job: engineAnswer('run_bell_attested'),
  });
  const started = engineAnswer('history_start_bell');
  assert.equal(await page.evaluate(() => window.velmora.versions.current()), started.version);
  const before = (await bridgeCalls(page)).length;
  await page.click('#vl-run');
  // The wait is a function, not a text: a text may be evaluated by the page's own eval, which
  // the page's policy forbids.
  await page.waitForFunction((ids) => ids.every((id) => (document.querySelector(id)?.textContent ?? 'checking…') !== 'checking…'),
    ['#vl-verified', '#vl-account']);
  const rows = await page.evaluate(() => ['#vl-verified', '#vl-account'].map((id) => document.querySelector(id).textContent));
  assert.deepEqual(rows, ['✓ verifies, checked on this computer', `✓ recomputed from ${started.version} in Versions`]);
  const calls = (await bridgeCalls(page)).slice(before).filter((c) => ['history', 'run_job', 'verify'].includes(c.command));
  assert.deepEqual(
    calls.map((c) => [c.command, c.args.name ?? null]),
    [['history', 'attest'], ['run_job', null]],
  );
  const attested = JSON.parse(calls[0].args.args);
  assert.equal(attested.history, started.history.versions.at(-1).digest);
  assert.deepEqual(JSON.parse(calls[1].args.request).history, engineAnswer('history_attest_bell'));
  assert.deepEqual(errors, []);
});
