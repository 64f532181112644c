// The program editor in a real page under the window's policy: its look, completion, the
// lint source's timing, the keys, and the hands gutter.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { policyViolations } from '../harness/index.js';
import { pageSession } from './session.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

// Opens a fresh page with an editor in #probe-host (window.ed), whose options record what
// the editor asked of the frame in window.seen.
async function editorPage() {
  const server = await session.server();
  const { page, errors } = await session.open(server);
  await page.evaluate(() => {
    const host = document.createElement('div');
    host.id = 'probe-host';
    host.style.height = '300px';
    for (const [name, value] of Object.entries({
      '--vl-kw': 'rgb(1, 2, 3)',
      '--vl-type': 'rgb(4, 5, 6)',
      '--vl-gate': 'rgb(7, 8, 9)',
      '--vl-num': 'rgb(10, 11, 12)',
      '--text-muted': 'rgb(13, 14, 15)',
    })) {
      host.style.setProperty(name, value);
    }
    document.body.append(host);
    window.seen = { lint: [], runs: 0, cancels: 0, changes: 0, changedAt: [], refusals: 0 };
    window.running = false;
    window.lintAnswer = [];
    const { createEditor, lineDiagnostic } = window.probe.editor;
    window.ed = createEditor(host, {
      lint: (view) => {
        window.seen.lint.push({ at: performance.now(), text: view.state.doc.toString() });
        return window.lintAnswer.map(([line, message]) => lineDiagnostic(view.state.doc, line, message));
      },
      run: () => (window.seen.runs += 1),
      cancel: () => (window.seen.cancels += 1),
      running: () => window.running,
      changed: () => {
        window.seen.changes += 1;
        window.seen.changedAt.push(performance.now());
      },
      refused: () => (window.seen.refusals += 1),
      diagram: () => document.querySelector('#probe-diagram'),
    });
  });
  return { page, errors };
}

const focusEnd = (page) =>
  page.evaluate(() => {
    const { view } = window.ed;
    view.focus();
    view.dispatch({ selection: { anchor: view.state.doc.length } });
  });

test('under the served policy the theme and the highlight colours take effect', async () => {
  const { page, errors } = await editorPage();
  await page.evaluate(() => window.ed.replaceText('qubit q;\nmeasure q; // done\ncnot q, q;\nx = 12.5ns * π;'));
  const look = await page.evaluate(() => {
    const editor = document.querySelector('#probe-host .cm-editor');
    const colourOf = (word) => {
      const span = [...editor.querySelectorAll('.cm-line span')].find((s) => s.textContent === word);
      const style = getComputedStyle(span);
      return [style.color, style.fontWeight, style.fontStyle];
    };
    return {
      size: getComputedStyle(editor).fontSize,
      height: editor.getBoundingClientRect().height,
      label: editor.querySelector('.cm-content').getAttribute('aria-label'),
      qubit: colourOf('qubit'),
      measure: colourOf('measure'),
      cnot: colourOf('cnot'),
      number: colourOf('12.5ns'),
      pi: colourOf('π'),
      comment: colourOf('// done'),
    };
  });
  assert.deepEqual(look, {
    size: '13px',
    height: 300,
    label: 'The OpenQASM program. Tab indents; press Escape, then Tab, to leave the editor',
    qubit: ['rgb(4, 5, 6)', '400', 'normal'],
    measure: ['rgb(1, 2, 3)', '400', 'normal'],
    cnot: ['rgb(7, 8, 9)', '600', 'normal'],
    number: ['rgb(10, 11, 12)', '400', 'normal'],
    pi: ['rgb(10, 11, 12)', '400', 'normal'],
    comment: ['rgb(13, 14, 15)', '400', 'italic'],
  });
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

test('completing rx inserts rx(), u2 inserts u2(, ), h inserts h', async () => {
  const { page } = await editorPage();
  for (const [typed, inserted] of [
    ['rx', 'rx()'],
    ['u2', 'u2(, )'],
    ['h', 'h'],
  ]) {
    await page.evaluate(() => window.ed.replaceText(''));
    await focusEnd(page);
    await page.keyboard.type(typed);
    await page.waitForFunction(
      (word) => document.querySelector('.cm-tooltip-autocomplete [aria-selected] .cm-completionLabel')?.textContent === word,
      typed,
    );
    // The component ignores an accept that comes right after the list changed.
    await page.waitForTimeout(120);
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => window.ed.text()), inserted, typed);
  }
});

test('with nothing typed completion waits to be asked, then lists the declared registers last', async () => {
  const { page } = await editorPage();
  await page.evaluate(() => window.ed.replaceText('qubit[2] q;\ncreg c[2];\n'));
  await focusEnd(page);
  await page.keyboard.type(' ');
  await page.waitForTimeout(150);
  assert.equal(await page.evaluate(() => window.probe.editor.currentCompletions(window.ed.view.state).length), 0);
  await page.keyboard.press('Control+Space');
  await page.waitForFunction(() => window.probe.editor.currentCompletions(window.ed.view.state).length > 0);
  const labels = await page.evaluate(() => window.probe.editor.currentCompletions(window.ed.view.state).map((o) => o.label));
  assert.deepEqual(labels.slice(0, 2), ['id', 'x']);
  assert.deepEqual(labels.slice(-3), ['euler', 'q', 'c']);
});

test('lint runs 300 ms after the last change, again on the refresh mark, and marks the line in the gutter', async () => {
  const { page } = await editorPage();
  await focusEnd(page);
  await page.keyboard.type('h q;');
  await page.waitForFunction(() => window.seen.lint.at(-1)?.text === 'h q;');
  await page.waitForTimeout(400);
  const { lint: first, changedAt } = await page.evaluate(() => window.seen);
  // Every lint waited for 300 ms of quiet (a busy machine may split the typing in bursts).
  for (const { at } of first) {
    const quiet = at - Math.max(...changedAt.filter((t) => t <= at));
    assert.ok(quiet >= 280, `a lint came ${quiet} ms after a change`);
  }
  assert.equal(first.at(-1).text, 'h q;');
  assert.ok(first.length <= changedAt.length);
  await page.evaluate(() => {
    window.lintAnswer = [[9, 'no such line, so the last one']];
    window.ed.refresh();
  });
  await page.waitForSelector('.cm-gutter-lint .cm-lint-marker-error');
  const after = await page.evaluate(() => ({
    texts: window.seen.lint.map((l) => l.text),
    marked: document.querySelectorAll('.cm-lintRange-error').length,
    changes: window.seen.changes,
  }));
  // The refresh linted the same text again.
  assert.ok(after.texts.length > first.length);
  assert.equal(after.texts.at(-1), 'h q;');
  assert.equal(after.marked, 1);
  assert.equal(after.changes, 4);
});

test('Mod-Enter runs; Escape cancels only while a run is in progress', async () => {
  const { page } = await editorPage();
  await focusEnd(page);
  await page.keyboard.press('Control+Enter');
  await page.keyboard.press('Escape');
  await page.evaluate(() => (window.running = true));
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [window.seen.runs, window.seen.cancels, window.ed.text()]), [1, 1, '']);
});

test('Tab indents in the editor and keeps the focus there; Escape then Tab moves the focus out', async () => {
  const { page } = await editorPage();
  await page.evaluate(async () => {
    await window.ed.tools;
    window.ed.replaceText('h q;');
    const next = document.createElement('button');
    next.id = 'probe-next';
    next.textContent = 'next';
    document.body.append(next);
  });
  await focusEnd(page);
  const focus = () =>
    page.evaluate(() => ({ inEditor: window.ed.view.hasFocus, on: document.activeElement.id || document.activeElement.className }));
  await page.keyboard.press('Tab');
  assert.deepEqual(await focus(), { inEditor: true, on: 'cm-content' });
  assert.notEqual(await page.evaluate(() => window.ed.text()), 'h q;', 'Tab left the text as it was');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.deepEqual(await focus(), { inEditor: false, on: 'probe-next' });
});

// The editor's own escape from Tab lasts two seconds; a person who reads the label and then
// presses Tab later must still leave. The page's clock is moved on instead of waiting.
test('Escape then Tab leaves the editor however long after Escape; another key, or leaving, ends the escape', async () => {
  const { page } = await editorPage();
  await page.evaluate(async () => {
    await window.ed.tools;
    window.ed.replaceText('h q;');
    const next = document.createElement('button');
    next.id = 'probe-next';
    next.textContent = 'next';
    document.body.append(next);
    const clock = Date.now;
    window.later = 0;
    Date.now = () => clock() + window.later;
  });
  const focus = () => page.evaluate(() => ({ inEditor: window.ed.view.hasFocus, text: window.ed.text() }));
  await focusEnd(page);
  await page.keyboard.press('Escape');
  await page.evaluate(() => (window.later = 60000));
  await page.keyboard.press('Tab');
  assert.deepEqual(await focus(), { inEditor: false, text: 'h q;' });
  // Back in the editor, Tab indents again.
  await focusEnd(page);
  await page.keyboard.press('Tab');
  assert.deepEqual(await focus(), { inEditor: true, text: '  h q;' });
  // A key typed after Escape takes the escape back: Tab indents.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Shift');
  await page.keyboard.press('x');
  await page.keyboard.press('Tab');
  const typed = await focus();
  assert.equal(typed.inEditor, true);
  assert.notEqual(typed.text, '  h q;x', 'Tab left the text as it was');
});

// The window hands the page its key presses one at a time and its clicks on a road of their
// own, so a click made right after typing can reach the page before the last keys typed
// before it; an event's time is when it was made. Here the keys are made, then the click,
// and the keys dispatched after it, as they reach the page on a busy machine.
test('keys typed before a click that reach the page after it are the editor’s, at the caret it had; keys typed after are the clicked one’s', async () => {
  const { page } = await editorPage();
  await page.evaluate(async () => {
    await window.ed.tools;
    window.ed.replaceText('qubit[2] q;\n');
    const button = document.createElement('button');
    button.id = 'probe-button';
    button.textContent = 'use';
    document.body.append(button);
    window.buttonKeys = [];
    button.addEventListener('keydown', (event) => window.buttonKeys.push(event.key));
  });
  await focusEnd(page);
  // Typed by the keyboard, taken as typed: the closing bracket comes with the opening one.
  await page.keyboard.type('x q[');
  // Made now, reaching the page after the click made next.
  const made = (keys) =>
    page.evaluate((keys) => {
      window.made = keys.map((key) => new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      return new Promise((r) => requestAnimationFrame(() => r()));
    }, keys);
  const clickThenKeys = (selector, clickedAt = null) =>
    page.evaluate(
      ({ selector, clickedAt }) => {
        const { view } = window.ed;
        const target = document.querySelector(selector);
        target.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
        // What the click itself does: the focus to the button, or the caret where it was clicked.
        if (clickedAt === null) target.focus();
        else view.dispatch({ selection: { anchor: clickedAt } });
        const prevented = window.made.map((event) => (document.activeElement.dispatchEvent(event), event.defaultPrevented));
        const after = new KeyboardEvent('keydown', { key: 'y', bubbles: true, cancelable: true });
        document.activeElement.dispatchEvent(after);
        return { text: window.ed.text(), caret: view.state.selection.main.head, prevented, after: after.defaultPrevented, buttonKeys: window.buttonKeys };
      },
      { selector, clickedAt },
    );
  // A click on a button: the keys typed before it (Enter and Backspace by the editor's own
  // bindings, the bracket stepped over as typing does) go to the editor, none to the button.
  await made(['1', ']', ';', 'Enter', 'h', 'Backspace', 'h', ' ', 'q', '[', '0', ']', ';']);
  const outside = await clickThenKeys('#probe-button');
  assert.deepEqual(outside, {
    text: 'qubit[2] q;\nx q[1];\nh q[0];',
    caret: 'qubit[2] q;\nx q[1];\nh q[0];'.length,
    prevented: Array(13).fill(true),
    after: false,
    buttonKeys: ['y'],
  });
  // A click in the editor, at the start: the keys typed before it land at the caret it had
  // then, and the caret stays where the click put it.
  await focusEnd(page);
  await made(['/', '/', ' ', 'a']);
  const inside = await clickThenKeys('.cm-content', 0);
  assert.equal(inside.text, 'qubit[2] q;\nx q[1];\nh q[0];// a');
  assert.equal(inside.caret, 0);
  assert.equal(inside.after, false, 'a key typed after the click is the editor’s own, at the caret the click put');
  // Read-only by the time they come: refused with the word, the text as it was.
  await focusEnd(page);
  await made(['z']);
  await page.evaluate(() => window.ed.setReadOnly(true));
  const refused = await clickThenKeys('#probe-button');
  assert.equal(refused.text, inside.text);
  assert.equal(await page.evaluate(() => window.seen.refusals), 1);
  // Read-only when the click was made, and the click let it write again (a review closed by
  // its own button): the keys made under the review are refused too, not typed after it.
  await focusEnd(page);
  await made(['w', 'Enter']);
  const closed = await page.evaluate(() => {
    document.querySelector('#probe-button').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    window.ed.setReadOnly(false);
    const prevented = window.made.map((event) => (document.activeElement.dispatchEvent(event), event.defaultPrevented));
    return { text: window.ed.text(), prevented, refusals: window.seen.refusals };
  });
  assert.deepEqual(closed, { text: inside.text, prevented: [true, true], refusals: 3 });
});

// Under a review the editor is read-only: a key that would change the text is refused with a
// word, and none reaches its text or its content. The Linefeed key, which text typed through
// the X test extension sends for a new line, starts a line as Enter does, and is refused like
// it while read-only.
test('a read-only editor lets no key into its text and says each refusal; Linefeed starts a line as Enter does', async () => {
  const { page } = await editorPage();
  await page.evaluate(async () => {
    await window.ed.tools;
    window.ed.replaceText('h q[0];');
  });
  await focusEnd(page);
  await page.evaluate(() => window.ed.setReadOnly(true));
  await page.keyboard.type('x q');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Backspace');
  const linefeed = () =>
    page.evaluate(() => {
      const event = new KeyboardEvent('keydown', { key: '\n', bubbles: true, cancelable: true });
      window.ed.view.contentDOM.dispatchEvent(event);
    });
  await linefeed();
  const refused = await page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const { view } = window.ed;
    return { text: window.ed.text(), content: view.contentDOM.textContent, refusals: window.seen.refusals };
  });
  assert.equal(refused.text, 'h q[0];');
  assert.equal(refused.content, 'h q[0];', 'the editor’s content shows its text');
  assert.equal(refused.refusals, 6, 'each key refused is said');
  await page.evaluate(() => window.ed.setReadOnly(false));
  await linefeed();
  await page.keyboard.type('x q[1];');
  assert.equal(await page.evaluate(() => window.ed.text()), 'h q[0];\nx q[1];');
});

test('hands: markers and diagram marks for the text they describe, none for an older text', async () => {
  const { page } = await editorPage();
  const source = 'OPENQASM 3;\n\nh q;\ncx q, r;';
  const hands = {
    source,
    lines: [
      { hand: 'origin', version: 'v1' },
      { hand: 'person', version: 'v1' },
      { hand: 'assistant', version: 'v2', from: 'v1' },
      { hand: 'person', version: 'v3' },
    ],
    gates: ['assistant', 'person'],
  };
  await page.evaluate((text) => {
    window.ed.replaceText(text);
    const { svg } = window.probe.circuit.draw({
      qubits: 2,
      columns: [[{ op: 0, cells: [[0, 'H']], joined: false }], [{ op: 1, cells: [[0, '●'], [1, '⊕']], joined: true }]],
    });
    svg.id = 'probe-diagram';
    document.body.append(svg);
  }, source);
  const look = () =>
    page.evaluate(() => ({
      gutter: document.querySelectorAll('.vl-hand-gutter').length,
      markers: [...document.querySelectorAll('.vl-hand-gutter .vl-hand[title]')].map((m) => m.className),
      byHand: document.querySelector('#probe-diagram').classList.contains('vl-by-hand'),
      person: [...document.querySelectorAll('.qc-by-person')].map((g) => g.getAttribute('data-op')),
      assistant: [...document.querySelectorAll('.qc-by-assistant')].map((g) => g.getAttribute('data-op')),
    }));
  await page.evaluate((given) => window.ed.showHands(given), hands);
  const shown = await look();
  assert.equal(shown.gutter, 1);
  assert.deepEqual(shown.markers, ['vl-hand vl-hand-origin', 'vl-hand vl-hand-assistant', 'vl-hand vl-hand-person']);
  assert.deepEqual([shown.byHand, shown.person, shown.assistant], [true, ['1'], ['0']]);
  const title = await page.evaluate(() => document.querySelectorAll('.vl-hand-gutter .vl-hand[title]')[1].title);
  assert.match(title, / · v2 \(from v1\)$/u);

  await page.evaluate((given) => window.ed.showHands({ ...given, source: 'an older text' }), hands);
  assert.deepEqual(await look(), { gutter: 0, markers: [], byHand: false, person: [], assistant: [] });
  await page.evaluate((given) => window.ed.showHands(given), hands);
  await page.evaluate(() => window.ed.showHands(null));
  assert.deepEqual(await look(), { gutter: 0, markers: [], byHand: false, person: [], assistant: [] });
});
