// The estimate view under the circuit in the framed page on the stand-in bridge, answered
// with the engine's own estimate of a small Clifford+T program and its own check of the
// seals; and the frontier chart's edge cases through the page's module.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { BRIDGE_RECORD, bridgeCalls, desktopBridge, engineAnswer, engineCall, frameBuilt, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const DESKTOP = desktopBridge();

async function openFrame(answers) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge: { ...DESKTOP, ...answers } });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const callsOf = async (page, command) => (await bridgeCalls(page)).filter((c) => c.command === command);
async function edit(page, source) {
  await page.evaluate((s) => window.velmora.setProgram(s), source);
  await page.waitForFunction(
    ([record, s]) => window[record].calls.filter((c) => c.command === 'draw').at(-1)?.args.qasm === s,
    [BRIDGE_RECORD, source],
  );
}
const grouped = (n) => Number(n).toLocaleString('en-US');

test('estimate: bad budgets send nothing; the estimate, its frontier and its checked seals; stale after an edit', async () => {
  const { args, answer } = engineCall('estimate_clifford_t');
  const asked = JSON.parse(args.request);
  const check = engineAnswer('estimate_verify_clifford_t');
  assert.equal(check.valid, true, JSON.stringify(check));
  const { page, errors } = await openFrame({ estimate: answer, estimate_verify: check });
  await edit(page, asked.qasm);

  for (const budget of ['0', '1', 'letters', '', '-1e-3']) {
    await page.fill('#vl-estimate-budget', budget);
    await page.click('#vl-estimate');
    assert.equal(await page.textContent('#vl-estimate-body'), 'The budget is a probability between 0 and 1, such as 1e-3.', budget);
  }
  assert.deepEqual(await callsOf(page, 'estimate'), []);

  await page.fill('#vl-estimate-budget', '1e-3');
  // A second press while the first estimate runs is dropped.
  await page.evaluate(() => {
    const view = window.velmora.views.estimate;
    view.estimate();
    view.estimate();
  });
  await page.waitForSelector('#vl-estimate-summary');
  const calls = await callsOf(page, 'estimate');
  assert.equal(calls.length, 1);
  assert.deepEqual(JSON.parse(calls[0].args.request), asked);
  assert.deepEqual(JSON.parse((await callsOf(page, 'estimate_verify'))[0].args.body), answer);

  const { estimate, options, frontier, counts } = answer.result;
  const summary = await page.textContent('#vl-estimate-summary');
  assert.ok(
    summary.startsWith(`On ${options.qubit.name}: ${grouped(estimate.physical_qubits)} physical qubits (${estimate.factories} T factor`),
    summary,
  );
  assert.ok(summary.endsWith(`, at code distance ${estimate.distance} (${estimate.code}).`), summary);
  assert.match(await page.textContent('#vl-estimate-counts'), new RegExp(`^${counts.logical_qubits} logical qubits`));
  // The program has one rotation to synthesise.
  assert.match(await page.textContent('#vl-estimate-eps'), /^Each rotation within \d\.\de-\d+ /);
  assert.equal(
    await page.textContent('#vl-estimate-receipts'),
    `${check.estimates} estimate${check.estimates === 1 ? '' : 's'} sealed with ${check.signer ?? 'this key'}: the seals verify, and the request re-run here gives every figure.`,
  );

  // One row and one point per frontier entry; the head point is the estimate, chosen at first.
  const head = frontier.findIndex((p) => p.headline === true);
  const rows = await page.$$eval('#vl-frontier-table tbody tr', (trs) => trs.map((tr) => [tr.className, tr.cells[0].textContent, tr.cells[3].textContent]));
  assert.deepEqual(
    rows,
    frontier.map((p, i) => [
      [i === head ? 'head' : '', i === head ? 'on' : ''].filter(Boolean).join(' '),
      `×${p.slowdown}${i === head ? ' · the estimate' : ''}`,
      grouped(p.physical_qubits),
    ]),
  );
  assert.equal(await page.$$eval('#vl-frontier .vl-frontier-point', (g) => g.length), frontier.length);
  assert.equal((await page.$('#vl-frontier .vl-frontier-line')) !== null, frontier.length > 1);
  assert.equal(await page.$$eval('#vl-frontier .vl-frontier-point.head', (g) => g.map((el) => el.dataset.index)).then((i) => i.join()), String(head));
  assert.match(await page.textContent('#vl-estimate-point'), new RegExp(`^The estimate: .*, code distance ${estimate.distance}\\.$`));
  if (frontier.length > 1) {
    const other = head === 0 ? 1 : 0;
    await page.focus(`#vl-frontier .vl-frontier-point[data-index="${other}"]`);
    assert.ok((await page.textContent('#vl-estimate-point')).startsWith(`Slowed ×${frontier[other].slowdown}: `));
    const on = await page.$$eval('#vl-frontier-table tbody tr', (trs) => trs.map((tr) => tr.classList.contains('on')));
    assert.deepEqual(on, frontier.map((_, i) => i === other));
  }

  // An edit marks the view stale with its note first; the estimated text again clears it.
  await edit(page, 'OPENQASM 3.0;\nqubit[2] q;\nh q[0];\n');
  assert.equal(await page.textContent('#vl-estimate-body > :first-child'), 'For an earlier version of the program: estimate again.');
  assert.match(await page.getAttribute('#vl-estimate-panel', 'class'), /\bstale\b/);
  await edit(page, asked.qasm);
  assert.equal(await page.$('#vl-estimate-body .vl-stale-note'), null);
  assert.doesNotMatch(await page.getAttribute('#vl-estimate-panel', 'class'), /\bstale\b/);
  assert.deepEqual(errors, []);
});

test('estimate: seals that do not verify are said beside the figures; a refusal shows alone', async () => {
  const answer = engineAnswer('estimate_clifford_t');
  const failed = engineAnswer('estimate_verify_other_request');
  assert.equal(failed.valid, false, JSON.stringify(failed));
  const { page } = await openFrame({ estimate: answer, estimate_verify: failed });
  await page.click('#vl-estimate');
  await page.waitForSelector('#vl-estimate-summary');
  assert.equal(
    await page.textContent('#vl-estimate-receipts'),
    `The seals DO NOT VERIFY here (signed ${failed.signed}, receipts ${failed.receipts}, reproduced ${failed.reproduced}).`,
  );
  assert.match(await page.getAttribute('#vl-estimate-receipts', 'class'), /\bbad\b/);

  const refused = engineAnswer('estimate_unreadable');
  assert.equal(typeof refused.error, 'string', JSON.stringify(refused));
  await setAnswer(page, 'estimate', refused);
  await page.click('#vl-estimate');
  await page.waitForFunction(() => document.querySelector('#vl-estimate-summary') === null && !document.querySelector('#vl-estimate').disabled);
  assert.equal(await page.textContent('#vl-estimate-body'), refused.error);
  assert.equal(await page.$$eval('#vl-estimate-body > *', (els) => els.length), 1);
});

test('frontier chart: one point on a power of ten draws no line and widens both ranges by half a decade', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const drawn = await page.evaluate(() => {
    const picked = [];
    const svg = window.probe.estimate.frontierChart(
      [{ slowdown: 1, physical_qubits: 10000, runtime_s: 0.001, distance: 9, factories: 2, headline: true }],
      0,
      (i) => picked.push(i),
    );
    document.body.append(svg);
    svg.querySelector('.vl-frontier-point').dispatchEvent(new FocusEvent('focus'));
    const attrs = (sel, names) => [...svg.querySelectorAll(sel)].map((el) => names.map((n) => el.getAttribute(n)));
    return {
      lines: svg.querySelectorAll('.vl-frontier-line').length,
      grid: attrs('line.vl-frontier-grid', ['x1', 'y1', 'x2', 'y2']),
      ticks: attrs('.vl-frontier-tick', ['text-anchor']).map(([a], i) => [a, svg.querySelectorAll('.vl-frontier-tick')[i].textContent]),
      dot: attrs('.vl-frontier-dot', ['cx', 'cy', 'r']),
      label: attrs('.vl-frontier-label', ['x', 'y', 'text-anchor']),
      name: svg.getAttribute('aria-label'),
      picked,
    };
  });
  assert.equal(drawn.lines, 0);
  assert.deepEqual(drawn.grid, [
    ['278', '14', '278', '200'],
    ['64', '107', '492', '107'],
  ]);
  assert.deepEqual(drawn.ticks, [
    ['middle', '1 ms'],
    ['end', '10K'],
  ]);
  assert.deepEqual(drawn.dot, [['278', '107', '6']]);
  assert.deepEqual(drawn.label, [['288', '97', null]]);
  assert.equal(drawn.name, 'The frontier: 1 estimate, runtime against physical qubits on log scales');
  assert.deepEqual(drawn.picked, [0]);
});
