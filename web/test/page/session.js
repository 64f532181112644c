// One Chromium per test file; every test gets a server of its own, so a fresh origin with
// empty storage, and may add the probe of the page's modules.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DIST, bundleTestScript, launchBrowser, openPage, startPageServer } from '../harness/index.js';

const PROBE = 'test/probe.js';

export async function pageSession() {
  const browser = await launchBrowser();
  const probe = await bundleTestScript(join(dirname(fileURLToPath(import.meta.url)), 'probe.js'));
  const servers = [];
  return {
    browser,
    // extra: further files on the page's origin, by path.
    async server(extra = {}) {
      const server = await startPageServer({ dist: DIST, extra: { [PROBE]: probe, ...extra } });
      servers.push(server);
      return server;
    },
    // Opens the page (see openPage) and adds the probe once it has loaded.
    async open(server, options) {
      const opened = await openPage(browser, server, options);
      await addProbe(opened.page);
      return opened;
    },
    async close() {
      await Promise.all(servers.map((s) => s.close()));
      await browser.close();
    },
  };
}

export async function addProbe(page) {
  await page.addScriptTag({ url: `/${PROBE}`, type: 'module' });
  await page.waitForFunction(() => window.probe !== undefined);
}
