// The window as one screen, measured in the framed page: at 1280 × 800 and 1920 × 1080 the
// editor, Run, the job settings' first row and the status line are in view from the start, the
// page itself does not scroll and the side column scrolls on its own; the header keeps one row
// with Your hardware chosen; the versions' list keeps four rows whatever the number of versions;
// a review opened by Apply is brought into view and takes the focus; an open course or device
// section leaves the editor room to write in; the device legend's labels and the coupling map's
// labels never overlap or leave the drawing.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { argsStandIn, desktopBridge, engineAnswer, engineBridge, engineCall, engineCases, frameBuilt, relay } from '../harness/index.js';
import { finalAnswer, modelProxy, startChatServer } from '../harness/chat-server.js';
import { pageSession } from './session.js';

let session;
const chats = [];
before(async () => {
  session = await pageSession();
});
after(async () => {
  await Promise.all(chats.map((c) => c.close()));
  await session.close();
});

const WINDOWS = [
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
];

// The line of work the versions tests take up: its start and fifteen edits, each in the
// engine's own history; for a line of k versions, the proposal of one more line on its tip.
const CHAIN = ['history_chain_start', ...Array.from({ length: 15 }, (_, i) => `history_chain_${i + 1}`)];
const chainCalls = (k) => [
  `history_chain_log_${k}`,
  `history_chain_changes_${k}`,
  `history_chain_propose_${k}`,
  `history_chain_proposed_log_${k}`,
];

// The framed page in a window of the given size. versions: the number of versions of the line
// kept in storage (with its tip as the draft), or none; lang: the page's language.
async function framed(size, { versions = null, bridge = {}, before: scripts = [], lang = null } = {}) {
  const server = await session.server();
  if (lang) server.setRootAttributes({ 'data-lang': lang });
  const stored = [];
  const history = {};
  if (versions !== null) {
    const tip = engineAnswer(CHAIN[versions - 1]);
    const source = tip.history.versions.at(-1).source;
    stored.push(`localStorage.setItem('kiv.velmora.versions', ${JSON.stringify(JSON.stringify({ history: tip.history, current: tip.version }))});
      localStorage.setItem('kiv.velmora.draft', ${JSON.stringify(source)});`);
    stored.push(argsStandIn('historyStandIn', chainCalls(versions)));
    Object.assign(history, engineCases(`locks_check_chain_${versions}`), { history: relay('historyStandIn') });
  }
  const opened = await session.open(server, {
    frame: true,
    bridge: { ...desktopBridge(), ...history, ...bridge },
    before: [...stored, ...scripts],
  });
  await opened.page.setViewportSize(size);
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  return opened;
}

const boxes = (page, selectors) =>
  page.evaluate((list) => Object.fromEntries(list.map((s) => [s, document.querySelector(s).getBoundingClientRect().toJSON()])), selectors);
const inside = (box, { width, height }) => box.top >= 0 && box.left >= 0 && box.bottom <= height && box.right <= width && box.height > 0;

for (const size of WINDOWS) {
  test(`at ${size.width} × ${size.height} the editor, Run, the settings' first row and the status line are in view, and only the side column scrolls`, async () => {
    const { page, errors } = await framed(size);
    await page.evaluate(() => window.velmora.say('Saved /home/p/Documents/program.qasm.', 'ok'));
    const parts = ['.vl-editor', '#vl-run', '#vl-shots', '#vl-seed', '#vl-method', '#vl-status'];
    const start = await boxes(page, parts);
    for (const part of parts) assert.ok(inside(start[part], size), `${part} at ${JSON.stringify(start[part])}`);
    assert.ok(start['.vl-editor'].height >= 160, `the editor is ${start['.vl-editor'].height} high`);
    const column = await page.evaluate(() => {
      const side = document.querySelector('.vl-side');
      return { page: document.scrollingElement.scrollHeight, side: side.scrollHeight, shown: side.clientHeight };
    });
    // The side column holds more than the window: it scrolls, the page does not.
    assert.ok(column.page <= size.height, `the page is ${column.page} high`);
    assert.ok(column.side > column.shown, JSON.stringify(column));
    await page.evaluate(() => {
      const side = document.querySelector('.vl-side');
      side.scrollTop = side.scrollHeight;
    });
    assert.deepEqual(await boxes(page, parts), start);
    assert.deepEqual(errors, []);
  });
}

test('with Your hardware chosen the header keeps one row at 1280 px, and This computer hides the provider choice', async () => {
  const { page, errors } = await framed(WINDOWS[0], { bridge: { providers_list: engineAnswer('providers_list') } });
  const row = () =>
    page.evaluate(() => {
      const shown = [...document.querySelectorAll('.vl-top > *, .vl-where > *')].filter((el) => el.checkVisibility());
      const boxes = shown.map((el) => el.getBoundingClientRect());
      return { lowestTop: Math.max(...boxes.map((b) => b.top)), highestBottom: Math.min(...boxes.map((b) => b.bottom)) };
    });
  await page.click('#vl-where-hardware');
  await page.waitForFunction(() => window.velmora.where() === 'hardware');
  const hardware = await row();
  assert.ok(hardware.lowestTop < hardware.highestBottom, JSON.stringify(hardware));
  await page.click('.vl-seg[data-where="local"]');
  assert.deepEqual(
    await page.evaluate(() => ['#vl-provider', '#vl-hw-jobs-open'].map((s) => document.querySelector(s).checkVisibility())),
    [false, false],
  );
  assert.deepEqual(errors, []);
});

// The controls whose words are cut by their box: a list whose chosen choice is wider than the
// room it has (its arrow and padding as the list takes them at its own width), or any other
// element that clips its text. Screen-reader-only texts (clipped to nothing on purpose) aside.
function cutControls() {
  const measure = document.createElement('span');
  Object.assign(measure.style, { position: 'absolute', visibility: 'hidden', whiteSpace: 'pre' });
  document.body.append(measure);
  const widthOf = (text, font) => {
    measure.style.font = font;
    measure.textContent = text;
    return measure.getBoundingClientRect().width;
  };
  const cut = [];
  for (const el of document.querySelectorAll('#velmora *')) {
    if (!el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }) || el.closest('.cm-editor, svg') || el.clientWidth <= 1) continue;
    const style = getComputedStyle(el);
    if (el.tagName === 'SELECT') {
      // The list's own width holds its longest choice with its arrow and padding.
      const texts = [...el.options].map((o) => o.text);
      const natural = el.cloneNode(true);
      Object.assign(natural.style, { position: 'absolute', visibility: 'hidden', width: 'auto', minWidth: '0', maxWidth: 'none' });
      document.body.append(natural);
      const around = natural.getBoundingClientRect().width - Math.max(...texts.map((t) => widthOf(t, style.font)));
      natural.remove();
      const shown = el.options[el.selectedIndex]?.text ?? '';
      if (widthOf(shown, style.font) + around > el.getBoundingClientRect().width + 1) cut.push(`${el.id || el.className}: ${shown}`);
    } else if ((style.overflowX !== 'visible' || style.textOverflow === 'ellipsis') && !/auto|scroll/.test(style.overflowX) && el.scrollWidth > el.clientWidth + 1) {
      cut.push(`${el.id || el.className}: ${el.textContent.trim().slice(0, 60)}`);
    }
  }
  measure.remove();
  return cut;
}

for (const size of WINDOWS) {
  for (const lang of ['en', 'zh-CN']) {
    test(`at ${size.width} × ${size.height} in ${lang} no word of the header or the job settings is cut, with Your hardware and a device chosen`, async () => {
      const { page, errors } = await framed(size, { lang, bridge: { providers_list: engineAnswer('providers_list'), ...engineCases('target_line5') } });
      assert.deepEqual(await page.evaluate(cutControls), [], 'as the page opens');
      await page.click('#vl-where-hardware');
      await page.waitForFunction(() => window.velmora.where() === 'hardware');
      await SECTIONS.device.open(page);
      await page.click('.vl-noise summary');
      assert.deepEqual(await page.evaluate(cutControls), []);
      assert.deepEqual(errors, []);
    });
  }
}

// The two sections that open beside the editor, each with what it shows once open.
const SECTIONS = {
  course: {
    bridge: () => ({ ...engineBridge('course_en'), ...engineCases('course_lesson_first') }),
    open: async (page) => {
      await page.click('#vl-course-open');
      await page.waitForFunction(() => document.querySelector('#vl-course-title')?.textContent);
    },
  },
  device: {
    bridge: () => engineCases('target_line5'),
    open: async (page) => {
      await page.click('#vl-device > summary');
      await page.waitForFunction(() => document.querySelectorAll('#vl-target option').length > 1);
      await page.selectOption('#vl-target', 'synthetic-line-5');
      await page.waitForSelector('#vl-device-map svg');
    },
  },
};

for (const [name, section] of Object.entries(SECTIONS)) {
  test(`with the ${name} section open the editor keeps 320 px at 1280 × 800, no less of the window than at 1920 × 1080, and the settings are not cut off`, async () => {
    const share = [];
    for (const size of WINDOWS) {
      const { page, errors } = await framed(size, { bridge: section.bridge() });
      await section.open(page);
      const seen = await page.evaluate(() => {
        const box = (s) => document.querySelector(s).getBoundingClientRect();
        const [pane, below, shots] = ['.vl-program', '.vl-below', '#vl-shots'].map(box);
        return { shots: shots.toJSON(), below: below.toJSON(), pane: pane.toJSON(), editor: box('.vl-editor').height, settingsInside: shots.top >= below.top && shots.bottom <= below.bottom && below.bottom <= pane.bottom };
      });
      assert.equal(seen.settingsInside, true, `at ${size.width} px: ${JSON.stringify(seen)}`);
      share.push(seen.editor / size.height);
      if (size === WINDOWS[0]) assert.ok(seen.editor >= 320, `the editor is ${seen.editor} high`);
      assert.deepEqual(errors, []);
      await page.close();
    }
    assert.ok(share[0] >= share[1], `the editor takes ${share.map((s) => s.toFixed(3)).join(' and ')} of the window`);
  });
}

for (const versions of [1, 2, 16]) {
  test(`with ${versions} version${versions === 1 ? '' : 's'} and a proposal taken, the versions' list shows four rows at least and the pane all of itself`, async () => {
    const { page, errors } = await framed(WINDOWS[0], { versions });
    const proposed = JSON.parse(engineCall(`history_chain_changes_${versions}`).args.args).proposed;
    await page.evaluate((p) => {
      window.outcome = window.velmora.propose(p, { kind: 'assistant' }, 'one more line');
    }, proposed);
    await page.waitForSelector('#vl-review-take');
    await page.click('#vl-review-take');
    await page.evaluate(() => window.outcome);
    await page.waitForFunction((n) => document.querySelectorAll('#vl-vs-list .vl-vs-item').length === n, versions + 1);
    const seen = await page.evaluate(() => {
      const lines = document.querySelector('.vl-vs-lines');
      const pane = document.querySelector('#vl-vs').getBoundingClientRect();
      const own = document.querySelector('#vl-converge-box')?.getBoundingClientRect() ?? pane;
      return {
        high: lines.clientHeight,
        rows: [...lines.querySelectorAll('.vl-vs-item')].map((b) => b.getBoundingClientRect().height),
        scrolls: lines.scrollHeight > lines.clientHeight,
        ownWayInside: own.top >= pane.top && own.bottom <= pane.bottom,
      };
    });
    assert.ok(seen.high >= 4 * 30, `the list is ${seen.high} high`);
    assert.deepEqual(seen.rows, Array(versions + 1).fill(30));
    assert.equal(seen.scrolls, versions + 1 > seen.high / 30);
    assert.equal(seen.ownWayInside, true);
    assert.deepEqual(errors, []);
  });
}

// A review opened from a pane far from the program (the assistant's Apply) is brought to the
// person, in the two-column window and in a single column, where the page itself scrolls.
for (const size of [WINDOWS[0], { width: 860, height: 800 }]) {
  test(`at ${size.width} px wide the review opened by the assistant's Apply is in view and holds the focus`, async () => {
    const proposed = JSON.parse(engineCall('history_chain_changes_1').args.args).proposed;
    const chat = await startChatServer({ script: [finalAnswer(`One more line:\n\`\`\`qasm\n${proposed}\`\`\``)] });
    chats.push(chat);
    const settings = JSON.stringify({ endpoint: chat.address, model: '', stance: 'write', initiative: 'asked' });
    const { page, errors } = await framed(size, {
      versions: 1,
      bridge: { chat: relay('modelProxy'), models: relay('modelProxy') },
      before: [`localStorage.setItem('kiv.velmora.assistant', ${JSON.stringify(settings)});`],
    });
    await page.exposeFunction('modelProxy', modelProxy);
    await page.fill('#vl-ai-input', 'One more line, please.');
    await page.focus('#vl-ai-input');
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('.vl-ai-apply');
    await page.click('.vl-ai-apply');
    await page.waitForSelector('#vl-review-take');
    const seen = await page.evaluate(() => {
      const box = document.querySelector('#vl-review').getBoundingClientRect();
      // The buttons are the review's own, not under the editor it shares the pane with.
      const uncovered = ['#vl-review-take', '#vl-review-second'].map((s) => {
        const b = document.querySelector(s).getBoundingClientRect();
        return document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2)?.id;
      });
      return { top: box.top, bottom: box.bottom, focus: document.activeElement.id, inner: innerHeight, uncovered };
    });
    assert.ok(seen.bottom > 0 && seen.top < seen.inner, JSON.stringify(seen));
    assert.equal(seen.focus, 'vl-review');
    assert.deepEqual(seen.uncovered, ['vl-review-take', 'vl-review-second']);
    assert.deepEqual(errors, []);
  });
}

for (const lang of ['en', 'zh-CN']) {
  test(`in ${lang} no two labels of the device legend overlap, and the map's labels stay inside the drawing`, async () => {
    const { page, errors } = await framed(WINDOWS[0], { lang, bridge: engineCases('target_ring8') });
    await page.click('#vl-device > summary');
    await page.waitForFunction(() => document.querySelectorAll('#vl-target option').length > 1);
    await page.selectOption('#vl-target', 'synthetic-ring-8');
    await page.waitForSelector('.vl-dev-legend .vl-dev-bin');
    const legend = await page.evaluate(() =>
      [...document.querySelectorAll('.vl-dev-legend :is(.vl-dev-keyname, .vl-dev-bin, .vl-note)')].map((el) => ({
        text: el.textContent,
        ...el.getBoundingClientRect().toJSON(),
      })),
    );
    assert.equal(legend.length, 2 * 6 + 1);
    const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    for (const [i, a] of legend.entries()) {
      for (const b of legend.slice(i + 1)) assert.ok(!meet(a, b), `"${a.text}" meets "${b.text}"`);
    }
    // And every label is seen whole, none pushed past the legend's edge.
    const edge = await page.evaluate(() => document.querySelector('.vl-dev-legend').getBoundingClientRect().toJSON());
    assert.deepEqual(legend.filter((l) => l.left < edge.left || l.right > edge.right).map((l) => l.text), []);
    // Labels of a layout placed at the ends of the ring, drawn in a narrow box.
    const cut = await page.evaluate(() => {
      const view = window.velmora.device.answer().view;
      const drawn = window.probe.device.deviceMap(view, { width: 200, placement: { layout: [0, 7, 3], final_layout: [7, 0, 3] } });
      const box = document.createElement('div');
      box.style.width = '200px';
      box.append(drawn.svg);
      document.body.append(box);
      const frame = drawn.svg.getBoundingClientRect();
      return [...drawn.svg.querySelectorAll('.vl-dev-l')]
        .map((t) => [t.textContent, t.getBoundingClientRect()])
        .filter(([, b]) => b.left < frame.left - 0.5 || b.right > frame.right + 0.5 || b.top < frame.top - 0.5 || b.bottom > frame.bottom + 0.5)
        .map(([words]) => words);
    });
    assert.deepEqual(cut, []);
    assert.deepEqual(errors, []);
  });
}
