// The element builder and the verdict and equivalence badges, in a real page under the
// window's policy.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { policyViolations } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const HOSTILE = '<img src=x onerror="window.hacked=1">';

test('the element builder: hidden true hides, false shows; lists flatten; null children are skipped', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server);
  const seen = await page.evaluate(() => {
    const { element } = window.probe.dom;
    let clicks = 0;
    const hidden = element('div', { hidden: true, text: 'a' });
    const shown = element('div', { hidden: false, text: 'b', 'data-n': 3, title: null });
    const button = element('button', { class: 'vl-x on', onclick: () => (clicks += 1) }, 'press');
    const parent = element('p', {}, 'x', null, ['y', undefined, element('b', { text: 'z' })], 4);
    const notScript = element('div', { onclick: 'window.hacked = 1', text: 'c' });
    document.body.append(hidden, shown, button, parent, notScript);
    button.click();
    notScript.click();
    return {
      hidden: [hidden.hidden, hidden.offsetParent === null],
      shown: [shown.hidden, shown.hasAttribute('hidden'), shown.offsetParent !== null, shown.getAttribute('data-n')],
      titled: shown.hasAttribute('title'),
      button: [button.className, clicks],
      parent: [parent.childNodes.length, parent.textContent],
      notScript: [notScript.hasAttribute('onclick'), window.hacked === undefined],
    };
  });
  assert.deepEqual(seen, {
    hidden: [true, true],
    shown: [false, false, true, '3'],
    titled: false,
    button: ['vl-x on', 1],
    parent: [4, 'xyz4'],
    notScript: [false, true],
  });
  assert.deepEqual(errors, []);
});

test('a style given to the builder takes effect under the policy, through the style object', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const widths = await page.evaluate(() => {
    const { element, svgElement } = window.probe.dom;
    const box = element('div', { style: { width: '37px', '--t': '5px' } });
    const text = element('div', { style: 'width: 41px' });
    const svg = svgElement('svg', { width: 10, height: 10, style: { width: '23px' } });
    document.body.append(box, text, svg);
    return [
      box.getBoundingClientRect().width,
      box.style.getPropertyValue('--t'),
      text.getBoundingClientRect().width,
      svg.getBoundingClientRect().width,
    ];
  });
  assert.deepEqual(widths, [37, '5px', 41, 23]);
  assert.deepEqual(await policyViolations(page), []);
});

test('engine text holding markup shows as literal text wherever it lands', async () => {
  const server = await session.server();
  const { page, errors } = await session.open(server);
  const seen = await page.evaluate((hostile) => {
    const { dom, verdicts, circuit } = window.probe;
    const line = verdicts.verdictLine({ level: 'proof', holds: true, statement: hostile }, { sealed: true });
    const plain = dom.element('div', { text: hostile, title: hostile }, hostile);
    const note = dom.note(hostile);
    const { svg } = circuit.draw({ qubits: 1, columns: [[{ op: 0, cells: [[0, hostile]], joined: false }]] });
    document.body.append(line, plain, note, svg);
    return {
      images: document.querySelectorAll('img').length,
      line: line.querySelector('.vl-why').textContent,
      title: line.querySelector('.vl-badge').title,
      plain: [plain.textContent, plain.title],
      note: [note.tagName, note.className, note.textContent],
      label: svg.querySelector('.qc-label').textContent,
    };
  }, HOSTILE);
  await page.waitForTimeout(50);
  assert.deepEqual(seen, {
    images: 0,
    line: ` ${HOSTILE} (sealed by the receipt)`,
    title: HOSTILE,
    plain: [HOSTILE + HOSTILE, HOSTILE],
    note: ['P', 'vl-note', HOSTILE],
    label: HOSTILE,
  });
  assert.equal(await page.evaluate(() => window.hacked), undefined);
  assert.deepEqual(errors, []);
});

test('verdict badges: words, classes, title and id', async () => {
  const server = await session.server();
  const { page } = await session.open(server);
  const seen = await page.evaluate(() => {
    const { verdictBadge, verdictLine } = window.probe.verdicts;
    const look = (el) => ({ text: el.textContent, cls: el.className, level: el.dataset.level, title: el.title, id: el.id });
    return {
      proofFails: look(verdictBadge({ level: 'proof', holds: false, statement: 'It fails.' }, 'vl-b1')),
      executed: look(verdictBadge({ level: 'executed', holds: false })),
      noLevel: look(verdictBadge({})),
      evidence: look(verdictBadge({ level: 'evidence', holds: true })),
      unknown: look(verdictBadge({ level: 'oracle' })),
      none: look(verdictLine(null)),
      notSealed: verdictLine({ level: 'parsed', statement: 'Parsed.' }, { id: 'vl-v' }).innerHTML,
    };
  });
  assert.deepEqual(seen, {
    proofFails: { text: 'checked as proof: fails', cls: 'vl-badge vl-level ok bad', level: 'proof', title: 'It fails.', id: 'vl-b1' },
    executed: { text: 'executed, not checked', cls: 'vl-badge vl-level', level: 'executed', title: '', id: '' },
    noLevel: { text: 'parsed, not run', cls: 'vl-badge vl-level', level: 'parsed', title: '', id: '' },
    evidence: { text: 'checked as evidence', cls: 'vl-badge vl-level run', level: 'evidence', title: '', id: '' },
    unknown: { text: 'oracle', cls: 'vl-badge vl-level', level: 'oracle', title: '', id: '' },
    none: { text: 'no verdict', cls: 'vl-note', level: undefined, title: '', id: '' },
    notSealed:
      '<span class="vl-badge vl-level" data-level="parsed" title="Parsed." id="vl-v">parsed, not run</span>' +
      '<span class="vl-why"> Parsed. (worked out here, not sealed by a receipt)</span>',
  });
});

test('in Simplified Chinese the badges take their words from that table', async () => {
  const server = await session.server();
  server.setRootAttributes({ 'data-lang': 'zh-CN' });
  const { page } = await session.open(server);
  const seen = await page.evaluate(() => {
    const { verdictBadge, equivalenceBadge } = window.probe.verdicts;
    return [verdictBadge({ level: 'proof', holds: false }).textContent, equivalenceBadge({ verdict: 'equivalent', how: 'zx' }).text];
  });
  assert.deepEqual(seen, ['已按证明检验：不成立', '相同的电路 · zx']);
});
