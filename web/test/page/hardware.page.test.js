// The provider road in the framed page on the stand-in bridge: the engine answers the engine's
// commands; the provider commands are answered as the desktop's provider commands answer a
// provider of the "process" kind in their tests (no provider is reachable from here).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, relay, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const BELL_RESULT = engineAnswer('run_bell').result;
const PROVIDERS = {
  registry: '/home/p/.config/kiv/zuverur-providers.json',
  providers: [
    { name: 'lab', kind: 'process', command: ['/home/p/lab-provider'] },
    { name: 'cloud', kind: 'braket', endpoint: 'https://example.invalid' },
  ],
};
const estimateOf = (estimate, free = false) => ({
  free,
  estimate,
  provider: { name: 'lab', device: 'sim', provenance: 'simulator' },
  plan: { method: 'provider', shots: 1024, compile: { native_gates: 7, basis: 'prx_cz', swaps: 0 } },
});
const FREE = estimateOf({ free: true }, true);
const UNKNOWN = estimateOf({ free: false, unknown: 'the provider gives no estimate' });
const PRICED = estimateOf({ free: false, amount: '1.50', currency: 'USD' });
const MOVED = estimateOf({ free: false, amount: '2.50', currency: 'USD' });
const jobOf = (id, status, extra = {}) => ({
  id,
  status,
  request: { qasm: 'OPENQASM 3.0;\nqubit[2] q;\n', shots: 1024, seed: 1, provider: 'lab' },
  ...(status === 'done' ? { result: BELL_RESULT } : {}),
  ...extra,
});

async function openFrame(extra = {}) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge: { ...desktopBridge(), providers_list: PROVIDERS, ...extra } });
  await opened.page.waitForFunction(() => window.velmora !== undefined);
  await opened.page.evaluate(() => window.velmora.ready);
  // Every cost dialog that opens is noted.
  await opened.page.evaluate(() => {
    window.dialogsShown = [];
    new MutationObserver(() => {
      const dialog = document.querySelector('#vl-hw-confirm');
      if (dialog && !window.dialogsShown.includes(dialog)) window.dialogsShown.push(dialog);
    }).observe(document.getElementById('velmora'), { childList: true });
  });
  return opened;
}

async function chooseHardware(page) {
  await page.click('#vl-where-hardware');
  await page.waitForFunction(() => window.velmora.where() === 'hardware');
}

const callsOf = async (page, command) => (await bridgeCalls(page)).filter((c) => c.command === command);

test('a free estimate runs with no dialog and confirmCost false; the provider gets four members; the method list is only "auto"', async () => {
  const { page, errors } = await openFrame({ provider_estimate: FREE, run_on_provider: jobOf('pj-1', 'done') });
  await chooseHardware(page);
  await page.fill('#vl-seed', '7');
  await page.fill('#vl-shots', '300');
  assert.deepEqual(
    await page.evaluate(() => [...document.querySelectorAll('#vl-provider option')].map((o) => [o.value, o.textContent])),
    [['lab', 'lab (process)'], ['cloud', 'cloud (braket)']],
  );
  assert.equal(await page.isVisible('#vl-provider'), true);
  await page.waitForFunction(() => document.querySelectorAll('#vl-method option').length === 1);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#vl-method option')].map((o) => o.value)), ['auto']);

  await page.evaluate(() => window.velmora.run());
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('Done on '));
  assert.match(await page.textContent('#vl-status'), /^Done on your provider lab in /);
  const [estimate] = await callsOf(page, 'provider_estimate');
  const sent = JSON.parse(estimate.args.request);
  assert.deepEqual(sent, { qasm: await page.evaluate(() => window.velmora.program()), shots: 300, seed: 7, provider: 'lab' });
  const runs = await callsOf(page, 'run_on_provider');
  assert.deepEqual(runs.map((c) => [c.args.name, c.args.request, c.args.confirmCost, c.args.plan]), [['lab', estimate.args.request, false, null]]);
  assert.equal(await page.evaluate(() => window.dialogsShown.length), 0);
  assert.equal(await page.isVisible('#vl-later'), false);
  assert.deepEqual(errors, []);
});

test('an unknown cost asks with its reason; Cancel fails the run as cancelled and starts nothing', async () => {
  const { page, errors } = await openFrame({ provider_estimate: UNKNOWN, run_on_provider: jobOf('pj-1', 'done') });
  await chooseHardware(page);
  await page.evaluate(() => {
    window.ran = window.velmora.run();
  });
  await page.waitForSelector('#vl-hw-confirm');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#vl-hw-confirm p')].map((p) => p.textContent)), [
    'Run on lab (sim, simulator)?',
    'It is not free: cost unknown: the provider gives no estimate.',
    'The program is compiled to 7 native gates in prx_cz, 0 swaps, and was checked against your circuit here; 1024 shots.',
    "Running it spends your account's money or quota.",
  ]);
  assert.equal(await page.textContent('#vl-hw-confirm-title'), 'This run is not free');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'vl-hw-no');
  await page.click('#vl-hw-no');
  await page.evaluate(() => window.ran);
  assert.equal(await page.textContent('#vl-state'), 'cancelled');
  assert.equal(await page.textContent('#vl-status'), 'Cancelled.');
  assert.equal(await page.locator('#vl-hw-confirm').count(), 0);
  assert.deepEqual(await callsOf(page, 'run_on_provider'), []);
  assert.deepEqual(errors, []);
});

test('a price that moved since it was shown is asked again at the new price; the run goes at that price', async () => {
  const { page, errors } = await openFrame({ provider_estimate: PRICED, run_on_provider: relay('provider') });
  await page.exposeFunction('provider', async (_command, args) => {
    const shown = JSON.parse(args.plan);
    if (shown.estimate.amount === '1.50') return JSON.stringify({ error: 'this run is on lab: 2.50 USD', needs_confirmation: true, plan: MOVED });
    return JSON.stringify(jobOf('pj-2', 'done'));
  });
  await chooseHardware(page);
  await page.evaluate(() => {
    window.ran = window.velmora.run();
  });
  for (const [i, price] of ['1.50 USD', '2.50 USD'].entries()) {
    await page.waitForFunction((n) => window.dialogsShown.length === n && document.querySelector('#vl-hw-confirm') !== null, i + 1);
    assert.equal(await page.textContent('#vl-hw-confirm p:nth-of-type(2)'), `It is not free: ${price}.`);
    await page.click('#vl-hw-yes');
  }
  await page.evaluate(() => window.ran);
  assert.equal(await page.evaluate(() => window.dialogsShown.length), 2);
  assert.match(await page.textContent('#vl-status'), /^Done on your provider lab in /);
  const runs = await callsOf(page, 'run_on_provider');
  assert.deepEqual(runs.map((c) => [c.args.confirmCost, JSON.parse(c.args.plan).estimate.amount]), [[true, '1.50'], [true, '2.50']]);
  assert.deepEqual(errors, []);
});

test('"Wait in the background" leaves the job queued; its end is reported later and kept in the history', async () => {
  const { page, errors } = await openFrame({ provider_estimate: FREE, run_on_provider: jobOf('pj-3', 'running'), provider_job: jobOf('pj-3', 'running') });
  await chooseHardware(page);
  await page.evaluate(() => {
    window.ran = window.velmora.run();
  });
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('At lab, queued or running'));
  assert.equal(await page.textContent('#vl-status'), 'At lab, queued or running, as pj-3; asked 0 times. Closing the app leaves it there.');
  await page.click('#vl-later');
  await page.evaluate(() => window.ran);
  assert.equal(await page.textContent('#vl-state'), 'queued');
  assert.equal(
    await page.textContent('#vl-status'),
    'pj-3 is still at lab. It is followed from here, and its result goes to the history when it finishes; Your jobs lists it.',
  );
  assert.equal(await page.isVisible('#vl-later'), false);
  await setAnswer(page, 'provider_job', jobOf('pj-3', 'done'));
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent === 'pj-3 at lab finished; its result is in the history.', null, {
    timeout: 15000,
  });
  await page.waitForFunction(() => [...document.querySelectorAll('#vl-history li')].some((li) => li.textContent.includes('your provider lab')));
  assert.deepEqual(errors, []);
});

test('the jobs sent: each line, Show brings a finished job back, a running one can be cancelled; running jobs are watched from the start', async () => {
  const listed = [
    { id: 'pj-7', provider: 'lab', shots: 100, status: 'done', submitted_ms: Date.UTC(2026, 11, 1, 9, 30) },
    { id: 'pj-8', provider: 'lab', shots: 200, status: 'running', submitted_ms: Date.UTC(2026, 11, 1, 9, 31) },
    { id: 'pj-9', provider: 'lab', shots: 300, status: 'held', submitted_ms: Date.UTC(2026, 11, 1, 9, 32), error: 'the device is down' },
  ];
  const { page, errors } = await openFrame({ provider_jobs: { jobs: listed }, provider_job: relay('provider') });
  await page.exposeFunction('provider', async (_command, args) => {
    if (args.id === 'pj-7') return JSON.stringify(jobOf('pj-7', 'done'));
    return JSON.stringify(args.cancel ? jobOf(args.id, 'cancelled') : jobOf(args.id, 'running'));
  });
  await chooseHardware(page);
  await page.click('#vl-hw-jobs-open');
  await page.waitForSelector('#vl-hw-jobs-list li[data-id]');
  const lines = await page.evaluate(() => [...document.querySelectorAll('#vl-hw-jobs-list li')].map((li) => li.textContent));
  assert.match(lines[0], /^pj-7 · lab · 100 shots · finished · sent .+Show$/);
  assert.match(lines[1], /^pj-8 · lab · 200 shots · queued or running · sent .+Cancel the job$/);
  assert.match(lines[2], /^pj-9 · lab · 300 shots · held · sent .+ the device is down$/);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Close');

  await page.click('#vl-hw-jobs-list li[data-id="pj-8"] button');
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent === 'pj-8 at lab ended: cancelled');
  await page.click('#vl-hw-jobs-list li[data-id="pj-7"] button');
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent === 'pj-7 at lab, from the jobs sent.');
  assert.equal(await page.locator('#vl-hw-jobs').count(), 0);
  assert.equal(await page.evaluate(() => window.velmora.road.shown().where), 'your provider lab');
  assert.equal(await page.evaluate(() => window.velmora.program()), 'OPENQASM 3.0;\nqubit[2] q;\n');
  // The job the ledger listed as running at the start is asked after in the background.
  await page.waitForFunction(() => window.__kivStandIn.calls.some((c) => c.command === 'provider_job' && c.args.id === 'pj-8' && c.args.cancel === false), null, {
    timeout: 15000,
  });
  assert.deepEqual(errors, []);
});
