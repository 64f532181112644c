// The interface's style sheet in the real page: the feature switches, reduced motion, stale
// views, the values scripts hand it through custom properties, the device ramp, the contrast
// of the text it draws, the focus outline, and pictures of the result pane for a person.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { desktopBridge, frameBuilt, policyViolations } from '../harness/index.js';
import { pageSession } from './session.js';

// Pictures taken for a person to look at, never compared.
const ARTIFACTS = process.env.VELMORA_PAGE_ARTIFACTS ?? join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'artifacts');

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

// The engine's own answers for the Bell pair.
const DESKTOP = desktopBridge();

// A page without the frame whose root carries the interface's class, for fixtures.
async function openBare() {
  const { page, errors } = await session.open(await session.server());
  await page.evaluate(() => document.getElementById('velmora').classList.add('vl'));
  return { page, errors };
}

// The frame on the stand-in bridge, with the Bell pair run and shown.
async function openRanFrame() {
  const opened = await session.open(await session.server(), { frame: true, bridge: DESKTOP });
  const { page } = opened;
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  await page.click('#vl-run');
  await page.waitForSelector('#vl-result .vl-bar');
  // The checks of the shown run have answered.
  await page.waitForFunction(() => document.querySelector('#vl-verified').textContent !== 'checking…');
  return opened;
}

// Builds a fixture inside the root from [tag, {class, id}, ...children] and answers nothing.
function build(page, tree) {
  return page.evaluate((tree) => {
    const make = ([tag, attrs = {}, ...children]) => {
      const svg = ['svg', 'g', 'circle', 'line', 'rect', 'text', 'path'].includes(tag);
      const node = svg ? document.createElementNS('http://www.w3.org/2000/svg', tag) : document.createElement(tag);
      for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
      for (const child of children) node.append(typeof child === 'string' ? child : make(child));
      return node;
    };
    document.getElementById('velmora').replaceChildren(make(tree));
  }, tree);
}

const displayed = (page, selector) => page.evaluate((s) => getComputedStyle(document.querySelector(s)).display !== 'none', selector);
const setRootClass = (page, name, on) =>
  page.evaluate(([name, on]) => document.getElementById('velmora').classList.toggle(name, on), [name, on]);

test('a feature that is off hides its parts over their own display rules, and they return when it is on', async () => {
  const { page } = await openBare();
  // [feature, the part as the panes build it, a selector that finds it]
  const parts = [
    ['critique', ['div', { id: 'vl-critique', class: 'vl-critique' }, 'c'], '#vl-critique'],
    ['alternatives', ['section', { class: 'vl-pane vl-alt' }, 'a'], '.vl-alt'],
    ['workbench', ['section', { class: 'vl-pane vl-wb' }, 'w'], '.vl-wb'],
    ['rules', ['details', { id: 'vl-rules', class: 'vl-rules' }, 'r'], '#vl-rules'],
    ['shortcuts', ['div', { id: 'vl-shortcuts-panel', class: 'vl-shortcuts' }, 's'], '#vl-shortcuts-panel'],
    ['novelty', ['section', { class: 'vl-pane vl-found' }, 'f'], '.vl-found'],
    ['novelty', ['span', { class: 'vl-badge vl-novelty' }, 'n'], '.vl-novelty'],
    ['novelty', ['div', { id: 'vl-wb-novelty', class: 'vl-wb-novelty' }, 'n'], '#vl-wb-novelty'],
    ['taste', ['details', { id: 'vl-taste', class: 'vl-taste' }, 't'], '#vl-taste'],
    ['rewrites', ['div', { id: 'vl-rewrites-panel', class: 'vl-rewrites' }, 'r'], '#vl-rewrites-panel'],
    ['rewrites', ['details', { class: 'vl-chain' }, 'c'], '.vl-chain'],
    ['convergence', ['div', { id: 'vl-converge-box', class: 'vl-converge' }, 'c'], '#vl-converge-box'],
    ['predict_first', ['label', { class: 'vl-check' }, ['input', { type: 'checkbox', id: 'vl-predict-first' }], 'p'], '.vl-check'],
  ];
  for (const [feature, part, selector] of parts) {
    await build(page, ['div', { class: 'vl-grid' }, part]);
    assert.equal(await displayed(page, selector), true, `${selector} shows while ${feature} is on`);
    await setRootClass(page, `vl-off-${feature}`, true);
    assert.equal(await displayed(page, selector), false, `${selector} hides while ${feature} is off`);
    // Even a display the element is given directly does not bring it back.
    await page.evaluate((s) => (document.querySelector(s).style.display = 'flex'), selector);
    assert.equal(await displayed(page, selector), false, `${selector} stays hidden over its own display`);
    await setRootClass(page, `vl-off-${feature}`, false);
    assert.equal(await displayed(page, selector), true, `${selector} shows again once ${feature} is on`);
    // Another feature being off leaves it alone.
    await setRootClass(page, 'vl-off-assistant_asks', true);
    assert.equal(await displayed(page, selector), true);
    await setRootClass(page, 'vl-off-assistant_asks', false);
  }
});

test('with reduced motion preferred no transition runs inside the root, the editor\'s own included', async () => {
  const { page } = await openBare();
  await build(page, ['div', { class: 'vl-row' }, ['button', { class: 'vl-btn', id: 'b' }, 'Run'], ['div', { id: 'moving' }, 'm']]);
  // A transition some other code gives an element, as the editor's theme does.
  await page.evaluate(() => (document.getElementById('moving').style.transition = 'opacity 400ms linear'));
  const look = () =>
    page.evaluate(async () => {
      const moving = document.getElementById('moving');
      // The style before the change must be known for a change to be able to transition.
      getComputedStyle(moving).opacity;
      let ran = 0;
      const started = new Promise((r) => moving.addEventListener('transitionrun', () => r((ran += 1)), { once: true }));
      moving.style.opacity = moving.style.opacity === '0.2' ? '1' : '0.2';
      // A transition that runs announces itself within a few frames; none is given half a second.
      await Promise.race([started, new Promise((r) => setTimeout(r, 500))]);
      return {
        button: getComputedStyle(document.getElementById('b')).transitionDuration,
        moving: getComputedStyle(moving).transitionDuration,
        ran,
      };
    });
  await page.emulateMedia({ reducedMotion: 'no-preference' });
  const moved = await look();
  assert.notEqual(moved.button, '0s');
  assert.equal(moved.ran, 1);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.deepEqual(await look(), { button: '0s', moving: '0s', ran: 0 });
});

test('a stale view fades its results to 55% with its note in the warning colour, and comes back when refreshed', async () => {
  const { page } = await openBare();
  const note = ['p', { class: 'vl-stale-note vl-why' }, 'For an earlier version of the program: check again.'];
  const views = [
    ['vl-shortcuts', [['div', { id: 'vl-shortcuts-summary' }, 's'], ['table', { class: 'vl-table vl-routes' }]]],
    ['vl-shortcuts vl-compile', [['div', { id: 'vl-compile-summary' }, 's'], ['table', { class: 'vl-table vl-passes' }], ['div', { class: 'vl-compile-diagram' }]]],
    ['vl-shortcuts vl-estimate', [['div', { id: 'vl-estimate-summary' }, 's'], ['figure', { class: 'vl-frontier-figure' }], ['table', { id: 'vl-frontier-table', class: 'vl-table' }]]],
    ['vl-rewrites', [['ol', { class: 'vl-rewrite-list' }, ['li', {}, 'r']]]],
  ];
  for (const [cls, results] of views) {
    await build(page, ['div', {}, ['div', { class: cls, id: 'view' }, note, ...results], ['p', { class: 'vl-warn', id: 'warn' }, 'w']]);
    const look = () =>
      page.evaluate(() => {
        const view = document.getElementById('view');
        return {
          results: [...view.children].filter((c) => !c.classList.contains('vl-stale-note')).map((c) => getComputedStyle(c).opacity),
          note: getComputedStyle(view.querySelector('.vl-stale-note')).color,
          warn: getComputedStyle(document.getElementById('warn')).color,
        };
      });
    const fresh = await look();
    assert.ok(fresh.results.every((o) => o === '1'), `${cls}: ${JSON.stringify(fresh)}`);
    await page.evaluate(() => document.getElementById('view').classList.add('stale'));
    const stale = await look();
    assert.ok(stale.results.every((o) => o === '0.55'), `${cls} stale: ${JSON.stringify(stale)}`);
    assert.equal(stale.note, stale.warn, `${cls}: the stale note is in the warning colour`);
    await page.evaluate(() => document.getElementById('view').classList.remove('stale'));
    assert.ok((await look()).results.every((o) => o === '1'), `${cls} refreshed`);
  }
});

test('values the scripts set as custom properties drive the look: typicality, density-matrix tint, bar width', async () => {
  const { page } = await openBare();
  await build(page, [
    'div',
    {},
    ['span', { class: 'vl-taste-bar', id: 'typ' }],
    ['table', { class: 'vl-dbg-rho' }, ['tbody', {}, ['tr', {}, ['td', { id: 'zero' }, '0'], ['td', { id: 'one' }, '1']]]],
    ['div', { class: 'vl-bar' }, ['span', {}, '00'], ['span', { class: 'vl-track', id: 'track' }, ['span', { class: 'vl-fill', id: 'fill' }]], ['span', { class: 'vl-n' }, '1']],
  ]);
  const look = await page.evaluate(() => {
    document.getElementById('typ').style.setProperty('--t', '0.25');
    document.getElementById('zero').style.setProperty('--vl-mag', '0');
    document.getElementById('one').style.setProperty('--vl-mag', '1');
    document.getElementById('fill').style.width = '40%';
    const alpha = (color) => {
      const slash = color.match(/\/\s*([\d.]+)\)$/);
      if (slash) return Number(slash[1]);
      const rgba = color.match(/^rgba\(.*,\s*([\d.]+)\)$/);
      return rgba ? Number(rgba[1]) : 1;
    };
    const style = (id) => getComputedStyle(document.getElementById(id));
    return {
      typ: style('typ').backgroundImage,
      zero: alpha(style('zero').backgroundColor),
      one: alpha(style('one').backgroundColor),
      fill: document.getElementById('fill').getBoundingClientRect().width / document.getElementById('track').getBoundingClientRect().width,
      trackHeight: style('track').height,
    };
  });
  // The accent runs to a quarter of the bar and the border colour takes the rest.
  assert.match(look.typ, /^linear-gradient\(to right, (rgb|color)\(.*\) 0(px|%)?, \S+.* 25%, \S+.* 25%, \S+.* 100%\)$/, look.typ);
  assert.equal(look.zero, 0);
  assert.ok(Math.abs(look.one - 0.6) < 0.01, `a magnitude of 1 tints at 60%: ${look.one}`);
  assert.ok(Math.abs(look.fill - 0.4) < 0.01, `the fill takes its width from the script: ${look.fill}`);
  assert.equal(look.trackHeight, '10px');
});

test('an empty container leaves no gap, and shows once it holds something', async () => {
  const { page } = await openBare();
  const containers = [
    ['div', { class: 'vl-legend' }],
    ['div', { class: 'vl-shortcuts-body' }],
    ['div', { class: 'vl-alt-body' }],
    ['div', { class: 'vl-wb-mapbox' }],
    ['div', { class: 'vl-wb-entry' }],
    ['ol', { class: 'vl-wb-log' }],
    ['div', { class: 'vl-wb-novelty' }],
    ['ul', { class: 'vl-found-list' }],
    ['div', { class: 'vl-vs-share' }],
    ['div', { class: 'vl-vs-detail' }],
    ['div', { class: 'vl-taste-pair' }],
    ['div', { class: 'vl-study-offer' }],
    ['p', { class: 'vl-shows' }],
  ];
  for (const [tag, attrs] of containers) {
    await build(page, ['section', { class: 'vl-pane' }, [tag, { ...attrs, id: 'box' }]]);
    const height = () => page.evaluate(() => document.getElementById('box').getBoundingClientRect().height);
    assert.equal(await height(), 0, `an empty ${attrs.class}`);
    await page.evaluate(() => document.getElementById('box').append(document.createElement('span'), 'x'));
    assert.ok((await height()) > 0, `${attrs.class} with something in it`);
  }
});

test('a disabled button takes no accent under the pointer, versions rows are 30 high, a lit colour-code check is in the warning colour', async () => {
  const { page } = await openBare();
  await build(page, [
    'div',
    {},
    ['button', { class: 'vl-btn', id: 'on' }, 'a'],
    ['button', { class: 'vl-btn', id: 'off', disabled: '' }, 'b'],
    ['ul', { class: 'vl-vs-list' }, ['li', {}, ['button', { class: 'vl-vs-item', id: 'row' }, ['span', { class: 'vl-vs-id' }, 'v1'], ' ', ['span', { class: 'vl-vs-by' }, 'you']]]],
    ['svg', {}, ['rect', { class: 'vl-qec-face c0 on', id: 'lit' }], ['rect', { class: 'vl-qec-face c0', id: 'unlit' }], ['rect', { class: 'vl-qec-face on', id: 'plain' }]],
  ]);
  const border = (id) => page.evaluate((id) => getComputedStyle(document.getElementById(id)).borderTopColor, id);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  const rest = await border('on');
  await page.hover('#on');
  const accent = await page.evaluate(() => {
    const probe = document.body.appendChild(document.createElement('i'));
    probe.className = 'vl-fill';
    return getComputedStyle(probe).backgroundColor;
  });
  assert.equal(await border('on'), accent);
  assert.notEqual(rest, accent);
  await page.hover('#off', { force: true });
  assert.equal(await border('off'), rest);

  assert.equal(await page.evaluate(() => document.getElementById('row').getBoundingClientRect().height), 30);

  const fills = await page.evaluate(() => ['lit', 'unlit', 'plain'].map((id) => getComputedStyle(document.getElementById(id)).fill));
  assert.equal(fills[0], fills[2], 'a violated check looks the same whatever its colour');
  assert.notEqual(fills[0], fills[1]);
});

test('at 900 px the course shows its lesson list above the lesson, at most 220 high; at 901 beside it', async () => {
  const { page } = await openBare();
  await build(page, [
    'section',
    { class: 'vl-pane vl-course' },
    ['div', { class: 'vl-course-body' }, ['nav', { class: 'vl-course-list', id: 'list' }, ...Array.from({ length: 40 }, (_, i) => ['p', {}, `lesson ${i}`])], ['article', { class: 'vl-course-lesson', id: 'lesson' }, 'text']],
  ]);
  const look = async (width) => {
    await page.setViewportSize({ width, height: 800 });
    return page.evaluate(() => {
      const list = document.getElementById('list').getBoundingClientRect();
      const lesson = document.getElementById('lesson').getBoundingClientRect();
      return { above: lesson.top >= list.bottom - 0.5, height: list.height };
    });
  };
  const narrow = await look(900);
  assert.equal(narrow.above, true);
  assert.ok(narrow.height <= 220, `${narrow.height}`);
  assert.equal((await look(901)).above, false);
});

// WCAG relative luminance of a computed sRGB colour, and the contrast of two.
function parseColor(text) {
  const numbers = text.match(/[\d.]+/g).map(Number);
  if (text.startsWith('color(srgb')) return { rgb: numbers.slice(0, 3).map((n) => n * 255), a: numbers[3] ?? 1 };
  return { rgb: numbers.slice(0, 3), a: numbers[3] ?? 1 };
}
const over = (top, bottom) => ({ rgb: top.rgb.map((c, i) => c * top.a + bottom.rgb[i] * (1 - top.a)), a: 1 });
function luminance({ rgb }) {
  const [r, g, b] = rgb.map((c) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test('light theme under "auto": the fifth device bin is the darkest blue, and the ramp turns over in the dark', async () => {
  const { page } = await openBare();
  const bins = [0, 1, 2, 3, 4].map((i) => ['circle', { class: `vl-dev-dot vl-dev-b${i}`, r: '5', id: `b${i}` }]);
  const inks = [0, 1, 2, 3, 4].map((i) => ['text', { class: `vl-dev-n vl-dev-ink${i}`, id: `i${i}` }, String(i)]);
  await build(page, ['svg', { class: 'vl-dev-svg' }, ...bins, ...inks, ['line', { class: 'vl-dev-pair vl-dev-b4', id: 'pair' }]]);
  const look = async (scheme) => {
    await page.emulateMedia({ colorScheme: scheme });
    return page.evaluate(() => ({
      bins: [0, 1, 2, 3, 4].map((i) => getComputedStyle(document.getElementById(`b${i}`)).fill),
      inks: [0, 1, 2, 3, 4].map((i) => getComputedStyle(document.getElementById(`i${i}`)).fill),
      pair: getComputedStyle(document.getElementById('pair')).strokeWidth,
    }));
  };
  for (const [scheme, poorest] of [['light', 'darkest'], ['dark', 'lightest']]) {
    const seen = await look(scheme);
    const lum = seen.bins.map((c) => luminance(parseColor(c)));
    const order = [...lum].sort((a, b) => a - b);
    assert.equal(lum[4], poorest === 'darkest' ? order[0] : order[4], `${scheme}: ${seen.bins}`);
    // Numbers on their bins read: the inks are chosen per bin for that.
    seen.bins.forEach((bin, i) => {
      const ratio = contrast(parseColor(seen.inks[i]), parseColor(bin));
      assert.ok(ratio >= 3, `${scheme}: the number on bin ${i} is ${ratio.toFixed(2)}:1`);
    });
    assert.equal(seen.pair, '5.5px');
  }
  const light = await look('light');
  assert.ok(luminance(parseColor(light.inks[0])) < 0.05, 'in the light scheme the numbers on the first bins are dark');
});

// Every piece of text the frame shows after a run, with what stands behind it.
function textsWithBackgrounds(page) {
  return page.evaluate(() => {
    const found = [];
    const walker = document.createTreeWalker(document.getElementById('velmora'), NodeFilter.SHOW_TEXT);
    const seen = new Set();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const element = node.parentElement;
      if (!node.textContent.trim() || seen.has(element)) continue;
      seen.add(element);
      // Disabled controls and what is faded on purpose are not held to the text ratio.
      if (element.closest(':disabled, [hidden], .vl-sr, [aria-hidden="true"]')) continue;
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue;
      let faded = false;
      const backgrounds = [];
      for (let at = element; at; at = at.parentElement) {
        const style = getComputedStyle(at);
        if (Number(style.opacity) < 1) faded = true;
        backgrounds.push(style.backgroundColor);
      }
      backgrounds.push(getComputedStyle(document.body).backgroundColor);
      if (faded) continue;
      const name = `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}.${[...element.classList].join('.')}`;
      found.push({ name, text: node.textContent.trim().slice(0, 30), color: getComputedStyle(element).color, backgrounds });
    }
    return found;
  });
}

// The colour behind an element: its backgrounds from the nearest out, laid over each other.
function behind(backgrounds) {
  let colour = { rgb: [255, 255, 255], a: 1 };
  for (const text of [...backgrounds].reverse()) {
    const layer = parseColor(text);
    if (layer.a > 0) colour = over(layer, colour);
  }
  return colour;
}

test('every text the frame shows after a run reaches 4.5:1 on what is behind it, and the focus outline 3:1, in both themes', async () => {
  const { page, errors } = await openRanFrame();
  for (const scheme of ['dark', 'light']) {
    // Without motion the colours read are the theme's own, not a step of a transition to them.
    await page.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' });
    const texts = await textsWithBackgrounds(page);
    assert.ok(texts.some((t) => t.name.startsWith('span.vl-n')), 'the counts are among the texts');
    for (const t of texts) {
      const ratio = contrast(over(parseColor(t.color), behind(t.backgrounds)), behind(t.backgrounds));
      assert.ok(ratio >= 4.5, `${scheme}: ${t.name} "${t.text}" is ${ratio.toFixed(2)}:1`);
    }

    // Keyboard focus shows the outline; a click on a button does not.
    await page.evaluate(() => document.activeElement?.blur());
    await page.click('#vl-download-job');
    const clicked = await page.evaluate(() => [document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]);
    assert.deepEqual(clicked, ['vl-download-job', 'none'], scheme);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const at = document.activeElement;
      const style = getComputedStyle(at);
      const backgrounds = [];
      for (let up = at.parentElement; up; up = up.parentElement) backgrounds.push(getComputedStyle(up).backgroundColor);
      const root = getComputedStyle(document.documentElement);
      return {
        id: at.id,
        style: style.outlineStyle,
        width: style.outlineWidth,
        offset: style.outlineOffset,
        color: style.outlineColor,
        backgrounds,
        elevated: root.getPropertyValue('--bg-elevated').trim(),
      };
    });
    assert.deepEqual([focused.id, focused.style, focused.width, focused.offset], ['vl-download-job', 'solid', '2px', '2px']);
    const ring = parseColor(focused.color);
    for (const background of [behind(focused.backgrounds), parseColor(`rgb(${[1, 3, 5].map((i) => parseInt(focused.elevated.slice(i, i + 2), 16))})`)]) {
      const ratio = contrast(ring, background);
      assert.ok(ratio >= 3, `${scheme}: the focus outline is ${ratio.toFixed(2)}:1`);
    }
  }
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('pictures of the result pane after a run, in the dark and the light theme, for a person to look at', async () => {
  const { page } = await openRanFrame();
  await mkdir(ARTIFACTS, { recursive: true });
  await page.setViewportSize({ width: 1280, height: 900 });
  for (const scheme of ['dark', 'light']) {
    await page.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' });
    const path = join(ARTIFACTS, `result-pane-${scheme}.png`);
    await page.locator('#vl-res').screenshot({ path });
    console.log(`result pane (${scheme}): ${path}`);
  }
});
