// One Chromium per test file; every test gets a server of its own, so a fresh origin with
// empty storage, and may add the probe of the page's modules.
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundleTestScript, DIST, frameBuilt, launchBrowser, openPage, startPageServer } from '../harness/index.js';

const PROBE = 'test/probe.js';

// The tests of single modules mount what they test themselves, so the page builds no frame
// around them: while the main script loads, the root element is found by the language choice
// (the first to look for it, which reads its attributes) and no longer by the frame after it.
const NO_FRAME = `(() => {
  const byId = Document.prototype.getElementById;
  let asked = 0;
  Document.prototype.getElementById = function (id) {
    if (id === 'velmora' && (asked += 1) > 1) return null;
    return byId.call(this, id);
  };
  document.addEventListener('DOMContentLoaded', () => { Document.prototype.getElementById = byId; });
})();`;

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
    // Opens the page (see openPage) and adds the probe once it has loaded; the frame is
    // built only when options.frame is set.
    async open(server, options = {}) {
      const { frame = false, before = [], ...rest } = options;
      const opened = await openPage(browser, server, { ...rest, before: frame ? before : [NO_FRAME, ...before] });
      await addProbe(opened.page);
      return opened;
    },
    // A server of its own with the framed page on a stand-in bridge, once the frame is ready.
    async framed(bridge) {
      const opened = await this.open(await this.server(), { frame: true, bridge });
      await opened.page.waitForFunction(frameBuilt);
      await opened.page.evaluate(() => window.velmora.ready);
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

// Where the delivered page looks for the browser engine package, and the stand-in served there.
export const PACKAGE_PATH = 'pkg/kiv_zuverur_ide.js';
export const readStandInPackage = () => readFile(new URL('../harness/stand-in-package.js', import.meta.url));
