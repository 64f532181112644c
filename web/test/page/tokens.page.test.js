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

// The faces the browser really draws a node's text with, by the platform's names.
async function facesOf(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument');
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
  await cdp.detach();
  return fonts.map((f) => f.familyName).sort();
}

// A CJK face draws box drawings a whole em wide, twice its letters: the circuit's text drawing
// must keep a Latin monospace face, and Chinese must come from a Simplified Chinese face.
test('in Simplified Chinese the text drawing keeps one monospace face, and Chinese is drawn in a CJK face', async () => {
  const server = await session.server();
  server.setRootAttributes({ 'data-lang': 'zh-CN' });
  const opened = await session.open(server);
  const widths = await opened.page.evaluate(() => {
    // Styles set through the style object: the page's policy ignores style attributes.
    const mono = 'font-family: var(--font-mono); font-size: 13px; white-space: pre';
    const add = (tag, id, css, text) => {
      const node = document.createElement(tag);
      node.id = id;
      node.style.cssText = css;
      node.textContent = text;
      document.body.append(node);
    };
    add('pre', 't-drawing', mono, 'q0: ─H─●─M0──\nq1: ────⊕─M1──\n      │ ┼');
    add('span', 't-mono-zh', mono, '量子比特');
    add('span', 't-sans-zh', 'font-family: var(--font-sans)', '量子比特');
    const advance = (t) => {
      const probe = document.createElement('span');
      probe.style.cssText = mono;
      probe.textContent = t.repeat(20);
      document.body.append(probe);
      const width = probe.getBoundingClientRect().width / 20;
      probe.remove();
      return Number(width.toFixed(2));
    };
    return ['q', 'M', '0', ':', ' ', '─', '│', '┼', '●', '⊕'].map(advance);
  });
  assert.equal(new Set(widths).size, 1, `advances ${widths}`);
  const drawing = await facesOf(opened.page, '#t-drawing');
  assert.equal(drawing.length, 1, drawing.join(', '));
  assert.doesNotMatch(drawing[0], /CJK/);
  assert.deepEqual(await facesOf(opened.page, '#t-mono-zh'), ['Noto Sans Mono CJK SC']);
  assert.deepEqual(await facesOf(opened.page, '#t-sans-zh'), ['Noto Sans CJK SC']);
});
