// The views under the circuit in the framed page on the stand-in bridge: compile, rewrites and
// classical shortcuts, each driven by its buttons, with the calls they make, what they show,
// their busy flags and how they follow edits of the program.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { BRIDGE_RECORD, bridgeCalls, desktopBridge, engineAnswer, engineCall, frameBuilt, policyViolations, setAnswer } from '../harness/index.js';
import { smallNumber } from '../../src/interface/views/compile-view.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

// The engine's own answers for the Bell pair in the editor; each test adds the engine's answers
// to what it asks.
const DESKTOP = desktopBridge();

async function openFrame(answers) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge: { ...DESKTOP, ...answers } });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const callsOf = async (page, command) => (await bridgeCalls(page)).filter((c) => c.command === command);
const texts = (page, selector) => page.$$eval(selector, (els) => els.map((el) => el.textContent));
// A count with its noun, one as one.
const counted = (n, one, many) => `${n} ${n === 1 ? one : many}`;
// Sets the program and waits until the drawing refresh after it has told the views (it asks
// for the drawing right after).
async function edit(page, source) {
  await page.evaluate((s) => window.velmora.setProgram(s), source);
  await page.waitForFunction(
    ([record, s]) => window[record].calls.filter((c) => c.command === 'draw').at(-1)?.args.qasm === s,
    [BRIDGE_RECORD, source],
  );
}

// The passes table of a certificate as the compile view writes it: a row marked off when its
// check was rejected or skipped, the chosen one marked on; the check's how (and why) as the
// title; each count as before→after when it changed; the check's verdict and distance.
function passRows(certificate, chosen) {
  const cell = (before, after) => (before === after ? String(after) : `${before}→${after}`);
  return certificate.passes.map((p, i) => [
    ['rejected', 'skipped'].includes(p.check.verdict) ? 'off' : i === chosen ? 'on' : '',
    p.check.why ? `${p.check.how}: ${p.check.why}` : p.check.how,
    p.pass,
    ...['gates', 'cnots', 't_count', 'rotations'].map((k) => cell(p.before[k], p.after[k])),
    p.check.distance !== undefined ? `${p.check.verdict} · ${smallNumber(p.check.distance)}` : p.check.verdict,
  ]);
}

test('compile: a bad ε sends nothing; passes, the drawing after the last, the certificate checked, stale after an edit', async () => {
  const { args, answer: compiled } = engineCall('compile_rotation');
  const asked = JSON.parse(args.request);
  const certificate = compiled.result.certificate;
  const { page, errors } = await openFrame({ compile: compiled, verify: engineAnswer('verify_compile') });
  await edit(page, asked.qasm);
  const program = await page.evaluate(() => window.velmora.program());

  for (const eps of ['0', '-1e-6', 'small']) {
    await page.fill('#vl-compile-eps', eps);
    await page.click('#vl-compile-run');
    assert.equal(await page.textContent('#vl-compile-body'), 'ε is a positive number, such as 1e-6.', eps);
  }
  assert.deepEqual(await callsOf(page, 'compile'), []);

  await page.fill('#vl-compile-eps', '1e-6');
  await page.selectOption('#vl-compile-basis', asked.basis);
  // A second press while the first compile runs is dropped.
  await page.evaluate(() => {
    const view = window.velmora.views.compile;
    view.compile();
    view.compile();
  });
  const passes = certificate.passes;
  const last = passes.at(-1);
  await page.waitForFunction((n) => document.querySelector('#vl-compile-caption')?.textContent.includes(`pass ${n}`), passes.length);
  await page.waitForFunction(() => document.querySelector('#vl-compile-diagram svg') !== null);
  const calls = await callsOf(page, 'compile');
  assert.equal(calls.length, 1);
  // The page asks just what the engine answered.
  assert.deepEqual(JSON.parse(calls[0].args.request), { ...asked, qasm: program });
  assert.deepEqual(JSON.parse((await callsOf(page, 'verify'))[0].args.job), compiled);
  assert.equal((await callsOf(page, 'layout')).at(-1).args.qasm, compiled.result.stages.at(-1).qasm);

  const { epsilon, whole } = certificate;
  assert.equal(certificate.verdict, 'approximate');
  assert.equal(
    await page.textContent('#vl-compile-summary'),
    `Approximate: within ${smallNumber(epsilon.bound)} of the program, up to a global phase (budget ${smallNumber(epsilon.budget)}; ` +
      `${epsilon.rotations} rotation, ${smallNumber(epsilon.each)} each). ` +
      `The whole output measured against the program: ${smallNumber(whole.distance)}. The certificate verifies.`,
  );
  const rows = await page.$$eval('.vl-passes tbody tr', (trs) => trs.map((tr) => [tr.className, tr.title, ...[...tr.cells].map((td) => td.textContent)]));
  assert.deepEqual(rows, passRows(certificate, passes.length - 1));
  const a = last.after;
  assert.equal(
    await page.textContent('#vl-compile-caption'),
    `After ${last.pass} (pass ${passes.length} of ${passes.length}): ${counted(a.gates, 'gate', 'gates')}, ${counted(a.cnots, 'CNOT', 'CNOTs')}, ${a.t_count} T, ${counted(a.rotations, 'rotation', 'rotations')}.`,
  );

  // Choosing a pass draws the circuit after it and marks only its row.
  await page.click('.vl-passes tbody tr[data-pass="0"] button');
  await page.waitForFunction((name) => document.querySelector('#vl-compile-caption').textContent.startsWith(`After ${name} (pass 1 `), passes[0].pass);
  assert.equal((await callsOf(page, 'layout')).at(-1).args.qasm, compiled.result.stages[0].qasm);
  assert.deepEqual(
    await page.$$eval('.vl-passes tbody tr', (trs) => trs.map((tr) => tr.classList.contains('on'))),
    passes.map((_, i) => i === 0),
  );

  // An edit marks the view stale with its note first; the same text again clears it.
  await edit(page, 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\n');
  assert.equal(await page.textContent('#vl-compile-body > :first-child'), 'For an earlier version of the program: compile again.');
  assert.match(await page.getAttribute('#vl-compile-panel', 'class'), /\bstale\b/);
  await edit(page, program);
  assert.equal(await page.$('#vl-compile-body .vl-stale-note'), null);
  assert.doesNotMatch(await page.getAttribute('#vl-compile-panel', 'class'), /\bstale\b/);

  // "Use" goes through the frame's offer for review, which refuses while a review is open.
  await page.evaluate(() => window.velmora.reviewGuard(() => true));
  await page.click('#vl-compile-use');
  assert.equal(await page.textContent('#vl-status'), 'Choose on the proposal under review first.');
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

// A compile's note says the output is within its bound of the program compiled; offered for
// another program it would put a circuit that is not equivalent in place of that one. Use is
// offered only while the editor holds the program compiled, also when pressed right after an
// edit, before the drawing's refresh has told the view.
test('compile: Use offers nothing for another program than the one compiled, pressed before or after the view knows', async () => {
  const { args, answer: compiled } = engineCall('compile_rotation');
  const { page, errors } = await openFrame({ compile: compiled, verify: engineAnswer('verify_compile') });
  await edit(page, JSON.parse(args.request).qasm);
  await page.click('#vl-compile-run');
  await page.waitForSelector('#vl-compile-summary');
  const reviewsAsked = async () => (await callsOf(page, 'history')).filter((c) => c.args.name === 'changes').length;
  const pressed = await page.evaluate(() => {
    window.velmora.setProgram('OPENQASM 3.0;\nqubit[1] q;\nx q[0];\n');
    document.querySelector('#vl-compile-use').click();
    return {
      note: document.querySelector('#vl-compile-body > :first-child').textContent,
      use: document.querySelector('#vl-compile-use').disabled,
      review: document.querySelector('#vl-review').hidden,
    };
  });
  assert.deepEqual(pressed, { note: 'For an earlier version of the program: compile again.', use: true, review: true });
  // Once the drawing of the new program has told the view, Use stays disabled.
  await edit(page, 'OPENQASM 3.0;\nqubit[1] q;\nx q[0];\nx q[0];\n');
  assert.equal(await page.$eval('#vl-compile-use', (b) => b.disabled), true);
  assert.equal(await reviewsAsked(), 0);
  // The program compiled again in the editor: Use offers it, made for that program.
  await edit(page, JSON.parse(args.request).qasm);
  assert.equal(await page.$eval('#vl-compile-use', (b) => b.disabled), false);
  await page.click('#vl-compile-use');
  await page.waitForFunction((record) => window[record].calls.some((c) => c.command === 'history' && c.args.name === 'changes'), BRIDGE_RECORD);
  assert.deepEqual(errors, []);
});

test('rewrites: a rewrite of another text is not taken; while the new text is looked at its list cannot be taken', async () => {
  const { args, answer: options } = engineCall('rewrite_options');
  const source = JSON.parse(args.args).qasm;
  const { page, errors } = await openFrame({ rewrite: options, layout: engineAnswer('layout_rewrites') });
  await edit(page, source);
  await page.click('#vl-rewrites-look');
  await page.waitForSelector('.vl-rewrite-list li');
  // The next look never answers: the list shown stays while it is asked.
  await setAnswer(page, 'rewrite', { $relay: 'never' });
  await page.evaluate(() => {
    window.never = () => new Promise(() => {});
  });
  const pressed = await page.evaluate(() => {
    window.velmora.setProgram('OPENQASM 3.0;\nqubit[1] q;\nx q[0];\n');
    document.querySelector('.vl-rewrite-list li button').click();
    return {
      review: document.querySelector('#vl-review').hidden,
      takes: [...document.querySelectorAll('.vl-rewrite-list li button')].map((b) => b.disabled),
      stale: document.querySelector('#vl-rewrites-panel').classList.contains('stale'),
      note: document.querySelector('#vl-rewrites-body .vl-stale-note')?.textContent ?? null,
      status: document.querySelector('#vl-status').textContent,
    };
  });
  // The Take pressed says why it offers nothing, in the view and on the status line.
  const why = 'For an earlier version of the program: the engine is looking at the program again; take a rewrite once they are listed.';
  assert.deepEqual(pressed, { review: true, takes: options.options.map(() => true), stale: true, note: why, status: why });
  assert.equal((await callsOf(page, 'history')).filter((c) => c.args.name === 'changes').length, 0);
  assert.equal((await callsOf(page, 'rewrite')).length, 2, 'the new text is looked at');
  assert.deepEqual(errors, []);
});

test('compile: a certificate that does not verify says so in capitals', async () => {
  const { args, answer: compiled } = engineCall('compile_rotation');
  const { page, errors } = await openFrame({ compile: compiled, verify: engineAnswer('verify_other_request') });
  await edit(page, JSON.parse(args.request).qasm);
  await page.click('#vl-compile-run');
  await page.waitForSelector('#vl-compile-summary');
  assert.match(await page.textContent('#vl-compile-summary'), / The certificate DOES NOT VERIFY\.$/);
  assert.match(await page.getAttribute('#vl-compile-summary', 'class'), /\bbad\b/);
  assert.deepEqual(errors, []);
});

test('rewrites: cancel before move, lines once, pointing marks the gates; an edit re-lists without a press', async () => {
  const { args, answer: options } = engineCall('rewrite_options');
  const source = JSON.parse(args.args).qasm;
  const { page, errors } = await openFrame({ rewrite: options, layout: engineAnswer('layout_rewrites') });
  await edit(page, source);
  assert.equal(await page.textContent('#vl-rewrites-body'), '');
  await page.click('#vl-rewrites-look');
  await page.waitForSelector('.vl-rewrite-list li');
  const call = (await callsOf(page, 'rewrite'))[0];
  assert.deepEqual(call.args, args);
  const byRule = [...options.options].sort((x, y) => (x.rule === 'cancel' ? -1 : y.rule === 'cancel' ? 1 : 0));
  assert.deepEqual(await texts(page, '.vl-rewrite-list li .vl-chip'), ['cancel', 'move']);
  assert.deepEqual(
    await texts(page, '.vl-rewrite-list li .vl-n'),
    byRule.map((o) => (o.lines[0] === o.lines[1] ? `line ${o.lines[0]}` : `lines ${o.lines.join(', ')}`)),
  );
  assert.deepEqual(await texts(page, '.vl-rewrite-list li .vl-rewrite-why'), byRule.map((o) => o.why));

  const marked = () => page.$$eval('#vl-diagram .qc-item.qc-rewrite', (gs) => gs.map((g) => g.getAttribute('data-op')));
  const cancel = byRule[0];
  await page.hover(`.vl-rewrite-list li[data-id="${cancel.id}"]`);
  assert.deepEqual(await marked(), cancel.gates.map(String));
  await page.hover('#vl-rewrites-look');
  assert.deepEqual(await marked(), []);

  // A program without gates: the engine has no rewrite to offer, and the view says so.
  const none = engineCall('rewrite_no_gates');
  await setAnswer(page, 'rewrite', none.answer);
  await edit(page, JSON.parse(none.args.args).qasm);
  const noneText = 'No rewrite applies: no gates cancel, merge or conjugate, and no two that commute sit side by side.';
  await page.waitForFunction((t) => document.querySelector('#vl-rewrites-body').textContent === t, noneText);
  const calls = await callsOf(page, 'rewrite');
  assert.equal(calls.length, 2);
  assert.deepEqual(calls[1].args, none.args);
  assert.deepEqual(errors, []);
});

test('classical shortcuts: the routes the engine prices, quick and thorough, a refusal, stale without a new check', async () => {
  const quick = engineCall('shortcuts_quick');
  const answer = quick.answer;
  const { page, errors } = await openFrame({ shortcuts: answer });
  await edit(page, quick.args.qasm);
  await page.click('#vl-shortcuts-check');
  await page.waitForSelector('.vl-routes');
  const rows = await page.$$eval('.vl-routes tbody tr', (trs) =>
    trs.map((tr) => ({ route: tr.dataset.route, off: tr.classList.contains('off'), best: tr.classList.contains('best'), title: tr.title, cells: [...tr.cells].map((td) => td.textContent) })),
  );
  // One row per route in the engine's order, each titled by why; the routes that do not apply
  // are marked off and priced nowhere; the cheapest route to a sample is marked best.
  assert.deepEqual(rows.map((r) => [r.route, r.off, r.best, r.title]), answer.routes.map((r) => [r.route, !r.applies, r.route === answer.cheapest.counts.route, r.why]));
  for (const row of rows.filter((r) => r.off)) assert.deepEqual(row.cells.slice(1), ['does not apply', '', '', ''], row.route);
  const best = rows.find((r) => r.best);
  assert.deepEqual(best.cells.slice(0, 2), ['State vector', '2^2 amplitudes']);
  assert.match(best.cells[2], /^\d+ B$/);
  assert.match(best.cells[3], /^2\^\d+\.\d$/);
  assert.equal(best.cells[4], 'under 1 ms');
  const searched = rows.find((r) => r.route === 'tensor_network');
  assert.deepEqual(searched.cells.slice(3), ['not searched', '']);
  assert.equal(await page.textContent('#vl-shortcuts-summary'), answer.summary);
  const note = answer.note.charAt(0).toUpperCase() + answer.note.slice(1);
  assert.ok((await page.textContent('#vl-shortcuts-body .vl-note')).endsWith(`not a measurement. ${note}.`));

  await setAnswer(page, 'shortcuts', engineAnswer('shortcuts_thorough'));
  await page.click('#vl-shortcuts-thorough');
  await page.waitForFunction(() => document.querySelector('#vl-shortcuts-check').disabled === false);
  const calls = await callsOf(page, 'shortcuts');
  assert.deepEqual(calls.map((c) => c.args), [quick.args, engineCall('shortcuts_thorough').args]);

  await edit(page, 'OPENQASM 3.0;\nqubit q;\n');
  assert.equal(await page.textContent('#vl-shortcuts-body > :first-child'), 'For an earlier version of the program: check again.');
  assert.equal((await callsOf(page, 'shortcuts')).length, 2);

  // A program that does not read: the engine's refusal is shown as it wrote it.
  const refused = engineCall('shortcuts_bad');
  await setAnswer(page, 'shortcuts', refused.answer);
  await edit(page, refused.args.qasm);
  await page.click('#vl-shortcuts-check');
  await page.waitForFunction((error) => document.querySelector('#vl-shortcuts-body').textContent === error, refused.answer.error);
  assert.doesNotMatch(await page.getAttribute('#vl-shortcuts-panel', 'class'), /\bstale\b/);
  assert.deepEqual(errors, []);
});
