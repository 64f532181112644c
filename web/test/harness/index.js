// Everything a page test needs: the built page served as the shell serves it, the stand-in
// bridge, headless Chromium, and test scripts bundled onto the page's own origin.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

export { BRIDGE_RECORD, bridgeCalls, rejection, relay, setAnswer, standInBridge } from './bridge.js';
export { launchBrowser, openPage, policyViolations } from './browser.js';
export { frameBuilt } from './frame.js';
export { WINDOW_POLICY, widenPolicy } from './policy.js';
export { startPageServer } from './server.js';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// The built page that `npm run build` left, the one the shell would embed.
// The built page the tests serve: web/dist, or the folder VELMORA_PAGE_DIST names (make test
// builds a copy of its own there, so the page tests can run while the C++ build rewrites web/dist).
export const DIST = process.env.VELMORA_PAGE_DIST || join(web, 'dist');

// Bundles a test script that reaches into the page's modules, to be served beside the page
// and added to it (same origin, so the policy lets it run).
export async function bundleTestScript(entry) {
  const result = await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: 'esm',
    target: 'es2022',
    charset: 'utf8',
    write: false,
    logLevel: 'warning',
  });
  return result.outputFiles[0].contents;
}
export { ENGINE_ANSWERS, argsStandIn, desktopBridge, engineAnswer, engineBridge, engineCall, engineCases } from './engine-answers.js';
