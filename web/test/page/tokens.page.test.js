// The design tokens follow data-theme, and under "auto" the system's colour preference.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { pageSession } from './session.js';

let session;
let page;
before(async () => {
  session = await pageSession();
  ({ page } = await session.open(await session.server()));
});
after(() => session.close());

const DARK = { '--text-primary': '#f5f5f4', '--bg-base': '#0c0a09', '--focus-ring': '#d4a574' };
const LIGHT = { '--text-primary': '#1c1917', '--bg-base': '#fafaf9', '--focus-ring': '#7a5a37' };
const DARK_RAMP = { '--vl-dev-0': '#184f95', '--vl-dev-4': '#9ec5f4', '--vl-dev-ink-lo': '#fafaf9' };
const LIGHT_RAMP = { '--vl-dev-0': '#86b6ef', '--vl-dev-4': '#104281', '--vl-dev-ink-lo': '#0c0a09' };

async function look(theme, colorScheme, names) {
  await page.emulateMedia({ colorScheme });
  return page.evaluate(
    ({ theme, names }) => {
      const root = document.documentElement;
      if (theme === null) root.removeAttribute('data-theme');
      else root.setAttribute('data-theme', theme);
      const style = getComputedStyle(root);
      return Object.fromEntries(names.map((name) => [name, style.getPropertyValue(name).trim()]));
    },
    { theme, names },
  );
}

test('the page is delivered with data-theme "auto"', async () => {
  const server = await session.server();
  const opened = await session.open(server);
  assert.equal(await opened.page.evaluate(() => document.documentElement.dataset.theme), 'auto');
});

test('each theme under each preference takes its set of values', async () => {
  const cases = [
    ['auto', 'light', LIGHT, LIGHT_RAMP],
    ['auto', 'dark', DARK, DARK_RAMP],
    ['dark', 'light', DARK, DARK_RAMP],
    ['light', 'dark', LIGHT, LIGHT_RAMP],
    ['light', 'light', LIGHT, LIGHT_RAMP],
    ['sepia', 'dark', DARK, DARK_RAMP],
    [null, 'dark', DARK, DARK_RAMP],
  ];
  for (const [theme, scheme, tokens, ramp] of cases) {
    const expected = { ...tokens, ...ramp };
    assert.deepEqual(await look(theme, scheme, Object.keys(expected)), expected, `${theme} under ${scheme}`);
  }
});

// WCAG 2.2 relative luminance and contrast ratio of two "#rrggbb" colours.
function contrast(a, b) {
  const luminance = (hex) => {
    const [r, g, b] = [1, 3, 5].map((i) => {
      const c = parseInt(hex.slice(i, i + 2), 16) / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test('every text token reaches 4.5:1 and the focus ring 3:1 on its backgrounds in both themes', async () => {
  const texts = ['--text-primary', '--text-secondary', '--text-muted', '--accent-text', '--accent-text-hover',
    '--ok-text', '--std-text', '--bad-text', '--warn-text', '--info-text'];
  const backgrounds = ['--bg-base', '--bg-surface', '--bg-elevated', '--accent-fill', '--on-accent'];
  for (const theme of ['dark', 'light']) {
    const v = await look(theme, 'no-preference', [...texts, ...backgrounds, '--focus-ring']);
    for (const text of texts) {
      for (const background of ['--bg-base', '--bg-surface']) {
        const ratio = contrast(v[text], v[background]);
        assert.ok(ratio >= 4.5, `${theme}: ${text} on ${background} is ${ratio.toFixed(2)}:1`);
      }
    }
    for (const background of ['--bg-base', '--bg-surface', '--bg-elevated']) {
      const ratio = contrast(v['--focus-ring'], v[background]);
      assert.ok(ratio >= 3, `${theme}: the focus ring on ${background} is ${ratio.toFixed(2)}:1`);
    }
    assert.ok(contrast(v['--on-accent'], v['--accent-fill']) >= 4.5, `${theme}: text on the accent fill`);
  }
});
