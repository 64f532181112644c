// The provider road in the framed page on the stand-in bridge. The provider commands'
// answers are the desktop's own, asked of a provider program of the open protocol's
// "process" kind (test/fixtures/fake-provider) by the engine-answers tool; a job still
// running and the job list's other states are made from them here, as no fake job waits.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, engineCall, frameBuilt, relay, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const PROVIDERS = engineAnswer('providers_list');
const FREE = engineAnswer('provider_estimate_free');
const UNKNOWN = engineAnswer('provider_estimate_unknown');
const PRICED = engineAnswer('provider_estimate_priced');
const MOVED = engineCall('run_on_provider_moved');
const DONE = engineAnswer('run_on_provider_free');
const LISTED = engineAnswer('provider_jobs').jobs;
const running = (id) => {
  const { result: _result, ...job } = structuredClone(DONE);
  return { ...job, id, status: 'running' };
};

async function openFrame(extra = {}) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge: { ...desktopBridge(), providers_list: PROVIDERS, ...extra } });
  await opened.page.waitForFunction(frameBuilt);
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
  const { page, errors } = await openFrame({ provider_estimate: FREE, run_on_provider: DONE });
  await chooseHardware(page);
  await page.fill('#vl-seed', '7');
  await page.fill('#vl-shots', '300');
  // An entry the desktop cannot use is shown with its problem and cannot be chosen.
  assert.deepEqual(
    await page.evaluate(() => [...document.querySelectorAll('#vl-provider option')].map((o) => [o.value, o.textContent, o.disabled])),
    PROVIDERS.providers.map((p) => (p.problem ? [p.name, p.problem, true] : [p.name, `${p.name} (${p.kind})`, false])),
  );
  assert.deepEqual(PROVIDERS.providers.at(-1), { name: 'broken', problem: 'broken: an http provider has an --endpoint' });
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
  assert.deepEqual(await page.evaluate(() => window.velmora.road.shown().job.id), DONE.id);
  assert.deepEqual(errors, []);
});

test('an unknown cost asks with its reason; Cancel fails the run as cancelled and starts nothing', async () => {
  const { page, errors } = await openFrame({ provider_estimate: UNKNOWN, run_on_provider: DONE });
  await chooseHardware(page);
  await page.selectOption('#vl-provider', 'no-price');
  await page.evaluate(() => {
    window.ran = window.velmora.run();
  });
  await page.waitForSelector('#vl-hw-confirm');
  const { provider, plan } = UNKNOWN;
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#vl-hw-confirm p')].map((p) => p.textContent)), [
    `Run on ${provider.name} (${provider.device}, ${provider.provenance})?`,
    `It is not free: cost unknown: ${UNKNOWN.estimate.unknown}.`,
    `The program is compiled to ${plan.compile.native_gates} native gates in ${plan.compile.basis}, ${plan.compile.swaps} swaps, and was checked against your circuit here; ${plan.shots} shots.`,
    "Running it spends your account's money or quota.",
  ]);
  assert.equal(await page.textContent('#vl-hw-confirm-title'), 'This run is not free');
  // The dialog is laid out as a dialog, not as the header's picker that shares the pane's
  // class: its title on one line, its sentences across its width, one under the other.
  const laid = await page.evaluate(() => {
    const dialog = document.querySelector('#vl-hw-confirm');
    const title = document.querySelector('#vl-hw-confirm-title');
    const lines = [...dialog.querySelectorAll('p')].map((p) => p.getBoundingClientRect());
    return {
      display: getComputedStyle(dialog).display,
      width: dialog.getBoundingClientRect().width,
      titleLines: Math.round(title.getBoundingClientRect().height / parseFloat(getComputedStyle(title).lineHeight)),
      stacked: lines.every((line, i) => i === 0 || line.top >= lines[i - 1].bottom),
      across: lines.every((line) => line.width > 250),
    };
  });
  assert.equal(laid.display, 'block', JSON.stringify(laid));
  assert.equal(laid.titleLines, 1, JSON.stringify(laid));
  assert.ok(laid.width > 300 && laid.stacked && laid.across, JSON.stringify(laid));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'vl-hw-no');
  await page.click('#vl-hw-no');
  await page.evaluate(() => window.ran);
  assert.equal(await page.textContent('#vl-state'), 'cancelled');
  assert.equal(await page.textContent('#vl-status'), 'Cancelled.');
  assert.equal(await page.locator('#vl-hw-confirm').count(), 0);
  // Escape answers as Cancel does.
  await page.evaluate(() => {
    window.ran = window.velmora.run();
  });
  await page.waitForSelector('#vl-hw-confirm');
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.ran);
  assert.equal(await page.textContent('#vl-state'), 'cancelled');
  assert.deepEqual(await callsOf(page, 'run_on_provider'), []);
  assert.deepEqual(errors, []);
});

test('a price that moved since it was shown is asked again at the new price; the run goes at that price', async () => {
  const newPlan = MOVED.answer.plan;
  await session.browser.context.exposeFunction('movedPrice', async (_command, args) =>
    JSON.stringify(JSON.parse(args.plan).estimate.amount === PRICED.estimate.amount ? MOVED.answer : DONE),
  );
  const { page, errors } = await openFrame({ provider_estimate: PRICED, run_on_provider: relay('movedPrice') });
  await chooseHardware(page);
  await page.selectOption('#vl-provider', 'moving');
  await page.evaluate(() => {
    window.ran = window.velmora.run();
  });
  assert.equal(MOVED.answer.needs_confirmation, true);
  for (const [i, shown] of [PRICED, newPlan].entries()) {
    await page.waitForFunction((n) => window.dialogsShown.length === n && document.querySelector('#vl-hw-confirm') !== null, i + 1);
    const cost = `${shown.estimate.amount} ${shown.estimate.currency}`;
    assert.equal(await page.textContent('#vl-hw-confirm p:nth-of-type(2)'), `It is not free: ${cost}.`);
    await page.click('#vl-hw-yes');
  }
  await page.evaluate(() => window.ran);
  assert.equal(await page.evaluate(() => window.dialogsShown.length), 2);
  assert.match(await page.textContent('#vl-status'), /^Done on your provider moving in /);
  const runs = await callsOf(page, 'run_on_provider');
  assert.deepEqual(
    runs.map((c) => [c.args.confirmCost, JSON.parse(c.args.plan).estimate.amount]),
    [[true, PRICED.estimate.amount], [true, newPlan.estimate.amount]],
  );
  assert.notEqual(PRICED.estimate.amount, newPlan.estimate.amount);
  assert.deepEqual(errors, []);
});

test('"Wait in the background" leaves the job queued; its end is reported later and kept in the history', async () => {
  const waiting = running(DONE.id);
  const { page, errors } = await openFrame({ provider_estimate: FREE, run_on_provider: waiting, provider_job: waiting });
  await chooseHardware(page);
  await page.evaluate(() => {
    window.ran = window.velmora.run();
  });
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('At lab, queued or running'));
  assert.equal(await page.textContent('#vl-status'), `At lab, queued or running, as ${DONE.id}; asked 0 times. Closing the app leaves it there.`);
  await page.click('#vl-later');
  await page.evaluate(() => window.ran);
  assert.equal(await page.textContent('#vl-state'), 'queued');
  assert.equal(
    await page.textContent('#vl-status'),
    `${DONE.id} is still at lab. It is followed from here, and its result goes to the history when it finishes; Your jobs lists it.`,
  );
  assert.equal(await page.isVisible('#vl-later'), false);
  await setAnswer(page, 'provider_job', DONE);
  await page.waitForFunction((id) => document.querySelector('#vl-status').textContent === `${id} at lab finished; its result is in the history.`, DONE.id);
  await page.waitForFunction(() => [...document.querySelectorAll('#vl-history li')].some((li) => li.textContent.includes('your provider lab')));
  assert.deepEqual(errors, []);
});

test('the jobs sent: each line, Show brings a finished job back, a running one can be cancelled; running jobs are watched from the start', async () => {
  const [done] = LISTED;
  assert.equal(done.status, 'done');
  const listed = [
    done,
    { ...done, id: 'pj-running', status: 'running' },
    { ...done, id: 'pj-held', status: 'held', error: 'the device is down' },
  ];
  // Answered from the start: the job listed as running is asked after from the page's start.
  await session.browser.context.exposeFunction('jobsSent', async (_command, args) => {
    if (args.id === done.id) return JSON.stringify(engineAnswer('provider_job_done'));
    return JSON.stringify(args.cancel ? { ...running(args.id), status: 'cancelled' } : running(args.id));
  });
  const { page, errors } = await openFrame({ provider_jobs: { jobs: listed }, provider_job: relay('jobsSent') });
  await chooseHardware(page);
  await page.click('#vl-hw-jobs-open');
  await page.waitForSelector('#vl-hw-jobs-list li[data-id]');
  const lines = await page.evaluate(() => [...document.querySelectorAll('#vl-hw-jobs-list li')].map((li) => li.textContent));
  const head = `lab · ${done.shots} shots`;
  assert.ok(lines[0].startsWith(`${done.id} · ${head} · finished · sent `) && lines[0].endsWith('Show'), lines[0]);
  assert.ok(lines[1].startsWith(`pj-running · ${head} · queued or running · sent `) && lines[1].endsWith('Cancel the job'), lines[1]);
  assert.ok(lines[2].startsWith(`pj-held · ${head} · held · sent `) && lines[2].endsWith(' the device is down'), lines[2]);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Close');

  await page.click('#vl-hw-jobs-list li[data-id="pj-running"] button');
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent === 'pj-running at lab ended: cancelled');
  await page.click(`#vl-hw-jobs-list li[data-id="${done.id}"] button`);
  await page.waitForFunction((id) => document.querySelector('#vl-status').textContent === `${id} at lab, from the jobs sent.`, done.id);
  assert.equal(await page.locator('#vl-hw-jobs').count(), 0);
  assert.equal(await page.evaluate(() => window.velmora.road.shown().where), 'your provider lab');
  assert.equal(await page.evaluate(() => window.velmora.program()), DONE.request.qasm);
  // The job the ledger listed as running at the start is asked after in the background.
  await page.waitForFunction(() => window.__kivStandIn.calls.some((c) => c.command === 'provider_job' && c.args.id === 'pj-running' && c.args.cancel === false));
  assert.deepEqual(errors, []);
});

test('Your jobs shows each record of the ledger that could not be read, with why and where it is, beside the jobs that read', async () => {
  const [done] = LISTED;
  const { ledger } = engineAnswer('provider_jobs');
  const big = `${ledger}/pj-00000000000000ff.json`;
  const unread = [`${big}: larger than 67108864 bytes, the most a job's record holds`, 'a record the ledger names no file of'];
  const { page, errors } = await openFrame({ provider_jobs: { ledger, jobs: [done], unread } });
  await chooseHardware(page);
  await page.click('#vl-hw-jobs-open');
  await page.waitForSelector('#vl-hw-jobs-list li[data-unread]');
  const lines = await page.$$eval('#vl-hw-jobs-list li', (els) => els.map((li) => [li.hasAttribute('data-unread'), li.textContent]));
  assert.equal(lines.length, 3);
  assert.ok(lines[0][1].startsWith(done.id), lines[0][1]);
  assert.deepEqual(lines.slice(1), [
    [true, `A job’s record could not be read: larger than 67108864 bytes, the most a job's record holds. It is at ${big}; the job may still be at its provider.`],
    [true, 'A job’s record could not be read: a record the ledger names no file of'],
  ]);

  // With no job that reads, the unread records are the list, and it is not called empty.
  const only = await openFrame({ provider_jobs: { ledger, jobs: [], unread: unread.slice(0, 1) } });
  await chooseHardware(only.page);
  await only.page.click('#vl-hw-jobs-open');
  await only.page.waitForSelector('#vl-hw-jobs-list li[data-unread]');
  assert.equal(await only.page.$$eval('#vl-hw-jobs-list li', (els) => els.length), 1);
  assert.deepEqual([...errors, ...only.errors], []);
});

test('with no provider listed, the status line names the list the desktop reads and its form; the road stays on this computer', async () => {
  const { page, errors } = await openFrame({ providers_list: { registry: PROVIDERS.registry, providers: [] } });
  await page.click('#vl-where-hardware');
  // The stand-in bridge keeps no history, so the versions pane may say so on the same line first.
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('No providers yet'));
  assert.equal(
    await page.textContent('#vl-status'),
    `No providers yet: list yours in ${PROVIDERS.registry}, as {"version": 1, "providers": [{"name": "lab", "kind": "process", "command": ["/path/to/program"]}]} (the README’s section “Your providers” gives every kind), then reopen this list.`,
  );
  assert.deepEqual(await page.evaluate(() => [window.velmora.where(), document.querySelector('.vl-hw').hidden]), ['local', true]);
  assert.deepEqual(errors, []);
});
