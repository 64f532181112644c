// Headless Chromium for the page tests: Debian's own browser (never a downloaded one),
// driven by playwright-core, with a fresh profile for every launch.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { BRIDGE_RECORD, standInBridge } from './bridge.js';
import { frameBuilt } from './frame.js';
import { PAGE_WAIT_MS, waitedInVain } from './patience.js';

export const CHROMIUM = '/usr/bin/chromium';

const FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function launchBrowser() {
  const profile = await mkdtemp(join(tmpdir(), 'velmora-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: FLAGS,
    });
  } catch (error) {
    await rm(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    context,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// Records what the page's policy refused, from before the page's own scripts run.
const WATCH_VIOLATIONS = `(() => {
  const seen = [];
  Object.defineProperty(window, '__policyViolations', { value: seen });
  document.addEventListener('securitypolicyviolation', (e) => {
    seen.push({ directive: e.violatedDirective, blocked: e.blockedURI, sample: e.sample });
  });
})();`;

// Opens a new tab on the server's page. bridge: the stand-in bridge's answers (no bridge:
// the page runs as in a plain browser); before: further scripts that run ahead of the
// page's own, in order. Answers the tab and the list of errors it reported.
export async function openPage(browser, server, { bridge, before = [], path = '/index.html' } = {}) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  watchWaits(page, errors);
  await page.addInitScript(WATCH_VIOLATIONS);
  if (bridge) await page.addInitScript(standInBridge(bridge));
  for (const script of before) await page.addInitScript(script);
  await page.goto(server.url(path));
  return { page, errors };
}

// What the page showed when a wait ended in vain: its status lines and badges (with their
// classes and titles, where a badge keeps its reason), whether the frame was built, the last
// commands it called on the stand-in bridge, and the last errors it reported.
async function pageSeen(page, errors) {
  const frame = await page.evaluate(frameBuilt).catch(() => null);
  const shown = await page
    .evaluate((record) => ({
      said: [...document.querySelectorAll('[role=status], .vl-badge')]
        .filter((e) => e.textContent !== '')
        .slice(0, 12)
        .map((e) => `${e.id || e.className} [${e.className}]: ${e.textContent.slice(0, 200)}${e.title ? ` (${e.title.slice(0, 200)})` : ''}`),
      called: (window[record]?.calls ?? []).slice(-6).map((c) => c.command),
    }), BRIDGE_RECORD)
    .catch((failure) => ({ unreadable: String(failure.message ?? failure).split('\n')[0] }));
  return JSON.stringify({ frame, ...shown, errors: errors.slice(-3) });
}

// Every wait of the page shares one bound, and one that ends in vain names what it waited
// for (the function's text or the selector) and what the page showed instead.
function watchWaits(page, errors) {
  page.setDefaultTimeout(PAGE_WAIT_MS);
  for (const name of ['waitForFunction', 'waitForSelector']) {
    const wait = page[name].bind(page);
    page[name] = async (awaited, ...rest) => {
      try {
        return await wait(awaited, ...rest);
      } catch (failure) {
        if (failure?.name !== 'TimeoutError') throw failure;
        const options = (name === 'waitForFunction' ? rest[1] : rest[0]) ?? {};
        const what = typeof awaited === 'function' ? String(awaited) : JSON.stringify(awaited);
        throw waitedInVain(`${name} ${what}`, options.timeout ?? PAGE_WAIT_MS, await pageSeen(page, errors));
      }
    };
  }
}

export function policyViolations(page) {
  return page.evaluate(() => window.__policyViolations);
}
