// The desktop's update banner in the framed page on the stand-in bridge: asked 3000 ms after
// the page was built, shown only for an update that is available.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridgeCalls, desktopBridge, engineAnswer, frameBuilt, setAnswer } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const AVAILABLE = { state: 'available', version: '2.1.0', current: '2.0.3' };

async function openFrame(bridge) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const asked = (page) => page.waitForFunction(() => window.__kivStandIn.calls.some((c) => c.command === 'update_check'));

test('the engine’s own answer of a copy built from source offers nothing', async () => {
  const { page, errors } = await openFrame({ ...desktopBridge(), update_check: engineAnswer('update_check') });
  await asked(page);
  await page.waitForTimeout(200);
  assert.equal(await page.isHidden('#vl-update'), true);
  assert.deepEqual(errors, []);
});

test('an available update is offered at the top; Not now hides it for the page’s life', async () => {
  const { page, errors } = await openFrame({ ...desktopBridge(), update_check: AVAILABLE });
  await page.waitForSelector('#vl-update', { state: 'visible' });
  assert.equal(await page.evaluate(() => document.getElementById('velmora').firstElementChild.id), 'vl-update');
  assert.equal(
    await page.textContent('#vl-update-text'),
    'Velmora 2.1.0 is available (this is 2.0.3). It installs only if its signature verifies with the key this app carries.',
  );
  assert.equal(await page.getAttribute('#vl-update', 'aria-label'), 'Update');
  await page.click('#vl-update-later');
  assert.equal(await page.isHidden('#vl-update'), true);
  assert.deepEqual(errors, []);
});

test('an install whose signature does not verify hides the banner and says why in the status line', async () => {
  const { page, errors } = await openFrame({ ...desktopBridge(), update_check: AVAILABLE, update_install: { error: 'the update’s signature does not verify' } });
  await page.waitForSelector('#vl-update', { state: 'visible' });
  await page.click('#vl-update-install');
  await page.waitForSelector('#vl-update', { state: 'hidden' });
  assert.equal(await page.textContent('#vl-status'), 'the update’s signature does not verify');
  assert.match(await page.getAttribute('#vl-status', 'class'), /\bbad\b/);
  assert.equal((await bridgeCalls(page)).filter((c) => c.command === 'update_install').length, 1);
  assert.deepEqual(errors, []);
});

test('in the browser there is no banner and no check', async () => {
  const server = await session.server();
  const { page } = await session.open(server, { frame: true });
  await page.waitForFunction(frameBuilt);
  await page.waitForTimeout(3300);
  assert.equal(await page.$('#vl-update'), null);
});
