// The harness shows the page as the desktop window does: under the window's policy, with
// the shell's nonce, and with the shell's global object standing in for the bridge.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, policyViolations, rejection, setAnswer } from '../harness/index.js';
import { SHELL_GLOBAL } from '../../src/shell.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

test('the page runs its scripts and its nonced style under the window policy', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server);
  const look = await page.evaluate(() => {
    const body = getComputedStyle(document.body);
    return { margin: body.marginTop, padding: body.paddingTop, lang: document.documentElement.lang };
  });
  assert.deepEqual(look, { margin: '0px', padding: '12px', lang: 'en' });
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
  const nonce = server.servings.at(-1).nonces[0];
  assert.equal(await page.evaluate(() => document.querySelector('style').nonce), nonce);
});

test('sizes take effect through the style object; a style attribute is refused', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const widths = await page.evaluate(() => {
    const viaObject = document.createElement('div');
    viaObject.style.width = '37px';
    const viaAttribute = document.createElement('div');
    viaAttribute.setAttribute('style', 'width: 41px');
    document.body.append(viaObject, viaAttribute);
    return [viaObject.getBoundingClientRect().width, viaAttribute.getBoundingClientRect().width];
  });
  assert.equal(widths[0], 37);
  assert.notEqual(widths[1], 41);
  assert.ok((await policyViolations(page)).some((v) => v.directive.startsWith('style-src')));
});

test('an inline script does not run', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const ran = await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.inlineRan = true';
    document.body.append(script);
    return window.inlineRan === true;
  });
  assert.equal(ran, false);
});

test('the stand-in bridge answers from its table and records every call', async () => {
  const server = await session.server();
  const answers = { signer: { did: 'did:key:z6Mk' }, draw: 'a drawing', plan_job: rejection('the plan failed') };
  const { page } = await session.open(server, { bridge: answers });
  const outcome = await page.evaluate(async (name) => {
    const shell = window[name];
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: error.message }));
    return [
      await settle(shell.core.invoke('signer', {})),
      await settle(shell.core.invoke('draw', { qasm: 'x', width: 80 })),
      await settle(shell.core.invoke('plan_job', { request: '{}' })),
      await settle(shell.core.invoke('run_jobs', {})),
    ];
  }, SHELL_GLOBAL);
  assert.deepEqual(outcome, [
    { value: '{"did":"did:key:z6Mk"}' },
    { value: 'a drawing' },
    { error: 'the plan failed' },
    { error: 'command run_jobs not found' },
  ]);
  assert.deepEqual(await bridgeCalls(page), [
    { command: 'signer', args: {} },
    { command: 'draw', args: { qasm: 'x', width: 80 } },
    { command: 'plan_job', args: { request: '{}' } },
    { command: 'run_jobs', args: {} },
  ]);
  await setAnswer(page, 'signer', { did: 'did:key:other' });
  const again = await page.evaluate((name) => window[name].core.invoke('signer', {}), SHELL_GLOBAL);
  assert.equal(again, '{"did":"did:key:other"}');
});

test('without the bridge the page runs as in a plain browser', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  assert.equal(await page.evaluate((name) => name in window, SHELL_GLOBAL), false);
});

test('the engine worker loads under the policy and fails every message alike when its package does not', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const answers = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const worker = new Worker('./worker.js', { type: 'module' });
        const seen = [];
        worker.onmessage = (event) => {
          seen.push(event.data);
          if (seen.length === 2) resolve(seen);
        };
        worker.onerror = (event) => resolve([{ workerFailed: event.message ?? 'no message' }]);
        for (const id of [1, 2]) worker.postMessage({ id, op: 'methods', pkg: './pkg/kiv_zuverur_ide.js' });
      }),
  );
  assert.deepEqual(answers.map((a) => [a.id, a.ok]), [[1, false], [2, false]]);
  assert.ok(answers[0].error.length > 0);
  assert.equal(answers[1].error, answers[0].error);
});
