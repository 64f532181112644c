// The visual editor in the framed page on the engine's own `visual_edit` answers: the palette
// above the diagram, a gate dropped or placed by a click, a gate dragged to another wire, a
// short drag that selects, a gate deleted by its key in a text with characters outside the
// basic plane, a refused edit, and an edit held back while a proposal is under review.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { BRIDGE_RECORD, bridgeCalls, desktopBridge, engineCall, engineCases, frameBuilt, policyViolations } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const DESKTOP = desktopBridge();
const EDITS = ['visual_insert_cx_last', 'visual_move_h_down', 'visual_delete_astral', 'visual_refused'];

async function openFrame() {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, bridge: { ...DESKTOP, ...engineCases(...EDITS) } });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  await opened.page.waitForSelector('#vl-diagram .qc-item[data-op][role="button"]');
  return opened;
}

const editCalls = async (page) =>
  (await bridgeCalls(page)).filter((c) => c.command === 'visual_edit').map((c) => ({ qasm: c.args.qasm, edit: JSON.parse(c.args.edit) }));
const requestOf = (name) => {
  const { args } = engineCall(name);
  return { qasm: args.qasm, edit: JSON.parse(args.edit) };
};
// The text after the recorded answer's change, counted in UTF-16 code units as the page's
// strings are.
const changed = (before, answer) => before.slice(0, answer.edit.from_utf16) + answer.edit.insert + before.slice(answer.edit.to_utf16);
const status = (page) => page.evaluate(() => [document.querySelector('#vl-status').textContent, document.querySelector('#vl-status').className]);
const edited = (answer) => `${answer.summary.charAt(0).toUpperCase()}${answer.summary.slice(1)}: an edit to the program's text, recorded as yours.`;

// Sets the program and waits until its new drawing is attached.
async function setProgram(page, source) {
  await page.evaluate((s) => window.velmora.setProgram(s), source);
  await page.waitForFunction(
    ([record, s]) => window[record].calls.filter((c) => c.command === 'layout').at(-1)?.args.qasm === s,
    [BRIDGE_RECORD, source],
  );
  await page.waitForSelector('#vl-diagram .qc-item[data-op][role="button"]');
}

// A point of the drawing (its own units) on the screen.
const screenPoint = (page, x, y) =>
  page.evaluate(([px, py]) => {
    const svg = document.querySelector('#vl-diagram svg');
    const p = new DOMPoint(px, py).matrixTransform(svg.getScreenCTM());
    return { x: p.x, y: p.y };
  }, [x, y]);
const geometry = (page) => page.evaluate(() => window.velmora.circuit.drawing().geometry);

test('the palette; a two-wire gate dropped on the last wire takes the last two, and the text changes exactly over the answer’s range', async () => {
  const { page, errors } = await openFrame();
  const chips = await page.$$eval('#vl-palette .vl-gate-chip', (els) => els.map((el) => [el.textContent, el.draggable, el.title]));
  assert.deepEqual(chips.map(([label]) => label), ['H', 'X', 'Y', 'Z', 'S', 'T', 'Rz(π/4)', 'CX', 'CZ', 'SWAP']);
  assert.deepEqual(chips[7].slice(1), [true, 'Drag CX onto a wire, or choose it and then a place on the diagram']);
  assert.equal(await page.evaluate(() => document.querySelector('#vl-palette').nextElementSibling.id), 'vl-diagram');
  assert.equal(await page.isDisabled('#vl-gate-delete'), true);

  const before = await page.evaluate(() => window.velmora.program());
  const { args, answer } = engineCall('visual_insert_cx_last');
  assert.equal(args.qasm, before);
  const shape = await geometry(page);
  const at = await screenPoint(page, (shape.cols[0].x0 + shape.cols[0].x1) / 2, shape.top + shape.row * (shape.n - 1) + 6);
  await page.evaluate(([type, gate, point]) => {
    const data = new DataTransfer();
    data.setData(type, gate);
    const over = new DragEvent('dragover', { dataTransfer: data, clientX: point.x, clientY: point.y, bubbles: true, cancelable: true });
    document.querySelector('#vl-diagram svg').dispatchEvent(over);
    window.accepted = over.defaultPrevented;
    document.querySelector('#vl-diagram svg').dispatchEvent(new DragEvent('drop', { dataTransfer: data, clientX: point.x, clientY: point.y, bubbles: true, cancelable: true }));
  }, ['application/x-kiv-quantum-gate', JSON.stringify({ name: 'cx', label: 'CX', arity: 2 }), at]);
  await page.waitForFunction((b) => window.velmora.program() !== b, before);
  assert.equal(await page.evaluate(() => window.accepted), true);
  assert.deepEqual(await editCalls(page), [requestOf('visual_insert_cx_last')]);
  assert.equal(await page.evaluate(() => window.velmora.program()), changed(before, answer));
  assert.deepEqual(await status(page), [edited(answer), 'vl-status ok']);
  // The new gate is selected in the next drawing.
  await page.waitForSelector(`#vl-diagram .qc-item.qc-selected[data-op="${answer.gate}"]`);
  assert.equal(await page.isDisabled('#vl-gate-delete'), false);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('a chip chosen and then a click on the last wire places the gate the same way; a second click on the chip disarms it', async () => {
  const { page, errors } = await openFrame();
  const cx = '#vl-palette .vl-gate-chip[data-gate="cx"]';
  await page.click(cx);
  assert.deepEqual(await page.$$eval('#vl-palette .vl-gate-chip[aria-pressed="true"]', (els) => els.map((el) => el.dataset.gate)), ['cx']);
  assert.deepEqual(await status(page), ['Now choose a place on a wire for CX: click the diagram.', 'vl-status']);
  await page.click(cx);
  assert.equal(await page.locator('#vl-palette .vl-gate-chip[aria-pressed="true"]').count(), 0);
  await page.click(cx);
  const before = await page.evaluate(() => window.velmora.program());
  const shape = await geometry(page);
  // Between the columns' boxes, on the last wire, left of every gate but the first column's.
  const at = await screenPoint(page, shape.cols[0].x0 + 2, shape.top + shape.row * (shape.n - 1));
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction((b) => window.velmora.program() !== b, before);
  assert.deepEqual(await editCalls(page), [requestOf('visual_insert_cx_last')]);
  assert.equal(await page.evaluate(() => window.velmora.program()), changed(before, engineCall('visual_insert_cx_last').answer));
  assert.equal(await page.locator('#vl-palette .vl-gate-chip[aria-pressed="true"]').count(), 0);
  assert.deepEqual(errors, []);
});

test('a drag shorter than 5 units selects; a drag one wire down moves the gate, held back while a proposal is under review', async () => {
  const { page, errors } = await openFrame();
  const box = async (op) => page.locator(`#vl-diagram .qc-item[data-op="${op}"] .qc-box`).first().boundingBox();
  const h = await box(0);
  const scale = await page.evaluate(() => document.querySelector('#vl-diagram svg').getScreenCTM().a);
  const centre = { x: h.x + h.width / 2, y: h.y + h.height / 2 };
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.down();
  await page.mouse.move(centre.x + 2 * scale, centre.y + 2 * scale, { steps: 2 });
  await page.mouse.up();
  await page.waitForSelector('#vl-diagram .qc-item.qc-selected[data-op="0"]');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-op')), '0');
  assert.equal(await page.isDisabled('#vl-gate-delete'), false);
  assert.deepEqual(await editCalls(page), []);

  const before = await page.evaluate(() => window.velmora.program());
  const { row } = await geometry(page);
  const drag = async () => {
    await page.mouse.move(centre.x, centre.y);
    await page.mouse.down();
    await page.mouse.move(centre.x, centre.y + row * scale, { steps: 6 });
    await page.mouse.up();
  };
  await page.evaluate(() => window.velmora.reviewGuard(() => true));
  await drag();
  // The refusal comes after the engine's answer to the move; a line said before it (the
  // history's failure to start, here without a history) may still be showing until then.
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent === 'Choose on the proposal under review first.');
  assert.deepEqual(await status(page), ['Choose on the proposal under review first.', 'vl-status bad']);
  assert.equal(await page.evaluate(() => window.velmora.program()), before);
  assert.equal(await page.locator('#vl-diagram .qc-dragging').count(), 0);

  await page.evaluate(() => window.velmora.reviewGuard(() => false));
  await drag();
  await page.waitForFunction((b) => window.velmora.program() !== b, before);
  const { answer } = engineCall('visual_move_h_down');
  assert.deepEqual(await editCalls(page), [requestOf('visual_move_h_down'), requestOf('visual_move_h_down')]);
  assert.equal(await page.evaluate(() => window.velmora.program()), changed(before, answer));
  assert.deepEqual(await status(page), [edited(answer), 'vl-status ok']);
  assert.deepEqual(errors, []);
});

// The places and gate numbers of an edit are the drawing's: with the drawing of the text
// before an edit still shown, an edit would land in the wrong place and is not sent.
test('an edit on the drawing of the text before the last key is not sent; it says why', async () => {
  const { page, errors } = await openFrame();
  await page.click('#vl-diagram .qc-item[data-op="0"] .qc-box');
  await page.waitForSelector('#vl-diagram .qc-item.qc-selected[data-op="0"]');
  const other = 'OPENQASM 3.0;\ninclude "stdgates.inc";\nqubit[2] q;\nx q[1];\nh q[0];\n';
  await page.evaluate((text) => {
    window.velmora.setProgram(text);
    document.querySelector('#vl-gate-delete').click();
  }, other);
  assert.deepEqual(await status(page), ['For an earlier version of the program: edit once the drawing of the one in the editor is in.', 'vl-status bad']);
  assert.deepEqual(await editCalls(page), []);
  assert.equal(await page.evaluate(() => window.velmora.program()), other);
  assert.deepEqual(errors, []);
});

test('Delete on a focused gate, after characters outside the basic plane: the change lands on UTF-16 offsets; a refusal leaves the text', async () => {
  const { page, errors } = await openFrame();
  const { args, answer } = engineCall('visual_delete_astral');
  // The byte offsets differ from the UTF-16 ones here, so landing right shows which were used.
  assert.notEqual(answer.edit.from, answer.edit.from_utf16);
  await setProgram(page, args.qasm);
  await page.focus('#vl-diagram .qc-item[data-op="1"]');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#vl-diagram .qc-item.qc-selected[data-op="1"]');
  await page.keyboard.press('Delete');
  await page.waitForFunction((b) => window.velmora.program() !== b, args.qasm);
  assert.equal(await page.evaluate(() => window.velmora.program()), changed(args.qasm, answer));
  assert.deepEqual(await status(page), [edited(answer), 'vl-status ok']);

  const refused = engineCall('visual_refused');
  assert.ok(refused.answer.$reject ?? refused.answer.error, JSON.stringify(refused.answer));
  await setProgram(page, refused.args.qasm);
  await page.focus('#vl-diagram .qc-item[data-op="0"]');
  // ArrowLeft on gate 0 does nothing.
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Delete');
  await page.waitForFunction(() => document.querySelector('#vl-status').className.includes('bad'));
  const [message] = await status(page);
  assert.equal(message, refused.answer.$reject ?? refused.answer.error);
  assert.equal(await page.evaluate(() => window.velmora.program()), refused.args.qasm);
  assert.deepEqual((await editCalls(page)).slice(1), [requestOf('visual_refused')]);
  assert.deepEqual(errors, []);
});

// What has the focus: a chip by its gate, a place by its wire and name, or the tag.
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (el?.classList.contains('vl-gate-chip')) return { chip: el.dataset.gate };
    if (el?.classList.contains('qc-place')) return { wire: el.getAttribute('data-wire'), name: el.getAttribute('aria-label') };
    return { tag: el?.tagName ?? null };
  });

const KEYS_CASES = [
  {
    size: { width: 1280, height: 800 },
    lang: 'en',
    armed: 'Now choose a place on a wire for CX: the arrows move the place, Enter or Space puts it there, Escape lets it go.',
    atEnd: 'Put CX on q0, q1 after the last column',
    atFirst: 'Put CX on q0, q1 before column 1 of 3',
  },
  {
    size: { width: 1920, height: 1080 },
    lang: 'zh-CN',
    armed: '现在为 CX 选择线上的位置：方向键移动位置，Enter 或空格键放下，Esc 取消。',
    atEnd: '把 CX 放在 q0、q1 上，最后一列之后',
    atFirst: '把 CX 放在 q0、q1 上，第 1 列之前（共 3 列）',
  },
];

for (const { size, lang, armed, atEnd, atFirst } of KEYS_CASES) {
  test(`at ${size.width}×${size.height} in ${lang} a chip chosen with Enter is placed on a wire with the keys alone, making the edit the pointer makes`, async () => {
    const server = await session.server();
    if (lang !== 'en') server.setRootAttributes({ 'data-lang': lang });
    const opened = await session.open(server, { frame: true, bridge: { ...DESKTOP, ...engineCases(...EDITS) } });
    const { page, errors } = opened;
    await page.waitForFunction(frameBuilt);
    await page.evaluate(() => window.velmora.ready);
    await page.setViewportSize(size);
    await page.waitForSelector('#vl-diagram .qc-item[data-op][role="button"]');
    const before = await page.evaluate(() => window.velmora.program());
    const shape = await geometry(page);
    assert.equal(shape.cols.length, 3);

    // Chosen with Enter: pressed, said, and the focus on the first wire's place right of the drawing.
    await page.focus('#vl-palette .vl-gate-chip[data-gate="cx"]');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.$$eval('#vl-palette .vl-gate-chip[aria-pressed="true"]', (els) => els.map((el) => el.dataset.gate)), ['cx']);
    assert.deepEqual(await status(page), [armed, 'vl-status']);
    assert.deepEqual(await focused(page), { wire: '0', name: atEnd });
    // One place per wire, only the chosen one reached by Tab.
    assert.deepEqual(await page.$$eval('#vl-diagram .qc-place', (els) => els.map((el) => el.getAttribute('tabindex'))), ['0', '-1']);

    // Down to the last wire (a two-wire gate there takes the last two), left to the first column.
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal((await focused(page)).wire, '1');
    for (let i = 0; i < 4; i += 1) await page.keyboard.press('ArrowLeft');
    assert.deepEqual(await focused(page), { wire: '1', name: atFirst });
    assert.deepEqual(await editCalls(page), []);
    await page.keyboard.press('Enter');
    await page.waitForFunction((b) => window.velmora.program() !== b, before);
    assert.deepEqual(await editCalls(page), [requestOf('visual_insert_cx_last')]);
    const { answer } = engineCall('visual_insert_cx_last');
    assert.equal(await page.evaluate(() => window.velmora.program()), changed(before, answer));
    assert.equal(await page.locator('#vl-palette .vl-gate-chip[aria-pressed="true"]').count(), 0);
    assert.equal(await page.locator('#vl-diagram .qc-place').count(), 0);
    // The new gate, once drawn, is selected and takes the focus.
    await page.waitForSelector(`#vl-diagram .qc-item.qc-selected[data-op="${answer.gate}"]`);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-op')), String(answer.gate));
    assert.deepEqual(errors, []);
  });
}

test('Escape lets a chosen gate go, from its place or from the palette, and the chip takes the focus back; nothing is sent', async () => {
  const { page, errors } = await openFrame();
  const h = '#vl-palette .vl-gate-chip[data-gate="h"]';
  await page.focus(h);
  await page.keyboard.press(' ');
  assert.equal((await focused(page)).wire, '0');
  await page.keyboard.press('Escape');
  assert.deepEqual(await focused(page), { chip: 'h' });
  assert.equal(await page.locator('#vl-palette .vl-gate-chip[aria-pressed="true"]').count(), 0);
  assert.equal(await page.locator('#vl-diagram .qc-place').count(), 0);
  // Chosen with the pointer, the focus stays on the chip; Escape there lets go too.
  await page.click(h);
  assert.deepEqual(await focused(page), { chip: 'h' });
  assert.equal(await page.locator('#vl-diagram .qc-place').count(), 2);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#vl-palette .vl-gate-chip[aria-pressed="true"]').count(), 0);
  assert.equal(await page.locator('#vl-diagram .qc-place').count(), 0);
  assert.deepEqual(await editCalls(page), []);
  assert.deepEqual(errors, []);
});
