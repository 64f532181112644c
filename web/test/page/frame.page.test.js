// The frame in the real page under the window's policy: the program it starts with, the
// draft, the signer line, the program and circuit panes on the stand-in bridge, the breakpoint.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { BRIDGE_RECORD, bridgeCalls, desktopBridge, engineAnswer, engineCall, engineCases, frameBuilt, policyViolations, rejection, setAnswer } from '../harness/index.js';
import { PACKAGE_PATH, pageSession, readStandInPackage } from './session.js';

let session;
let standInPackage;
before(async () => {
  session = await pageSession();
  standInPackage = await readStandInPackage();
});
after(() => session.close());

// The engine's own answers for the Bell pair; saving writes into the person's folder, which
// only the real window has.
const DESKTOP = { ...desktopBridge(), save_program: { path: '/home/p/Documents/program.qasm' } };
const OWN = DESKTOP.signer.did;

async function openFrame(options = {}) {
  const server = await session.server();
  const opened = await session.open(server, { frame: true, ...options });
  await opened.page.waitForFunction(frameBuilt);
  await opened.page.evaluate(() => window.velmora.ready);
  // These bridges keep no versions: the versions pane, once its module is in and it has
  // begun, says so in the status line, sooner or later than a test's first action. Each
  // test acts after that, so that the line then says what the test's own action made.
  if (!options.bridge?.history) {
    await opened.page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('Versions: '));
  }
  return opened;
}

const shows = (page) => page.textContent('#vl-shows');
const editorText = (page) => page.evaluate(() => window.velmora.program());

test('with no draft and no link the Bell pair is in the editor with its sentence, and Ctrl+Enter runs it', async () => {
  const { page, errors } = await openFrame({ bridge: DESKTOP });
  assert.match(await editorText(page), /cx q\[0\], q\[1\];/);
  assert.equal(await shows(page), 'Two qubits entangled: only 00 and 11 come up, and ⟨Z0 Z1⟩ is exactly 1.');
  await page.click('.cm-content');
  await page.keyboard.press('Control+Enter');
  const run = (await bridgeCalls(page)).find((c) => c.command === 'run_job');
  assert.ok(run, 'run_job was called');
  assert.match(JSON.stringify(run.args), /cx q\[0\], q\[1\]/);
  const [outcome, count] = Object.entries(DESKTOP.run_job.result.counts)[0];
  await page.waitForFunction(([o, n]) => document.querySelector(`#vl-result .vl-bar[data-outcome="${o}"]`)?.dataset.count === String(n), [outcome, count]);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

// Run's title promises Ctrl+Enter; it runs wherever the focus is in the frame, not only in
// the editor. The assistant's question box keeps the key for asking.
test('Ctrl+Enter runs from a settings field, a button and the page itself; the assistant keeps it for its question', async () => {
  const { page, errors } = await openFrame({ bridge: DESKTOP });
  const runs = async () => (await bridgeCalls(page)).filter((c) => c.command === 'run_job').length;
  // The n-th run asked of the bridge, and over.
  const ended = (n) =>
    page.waitForFunction(
      ([record, wanted]) =>
        window[record].calls.filter((c) => c.command === 'run_job').length === wanted &&
        !document.querySelector('#vl-run').disabled &&
        document.querySelector('#vl-state').textContent === 'done',
      [BRIDGE_RECORD, n],
    );
  const places = [
    () => page.focus('#vl-shots'),
    () => page.focus('#vl-link'),
    () => page.evaluate(() => document.activeElement.blur()),
  ];
  for (const [i, focus] of places.entries()) {
    await focus();
    await page.keyboard.press('Control+Enter');
    await ended(i + 1);
    assert.equal(await runs(), i + 1, `a run from place ${i}`);
  }
  // The key in the question box asks (an empty box says a question is needed) and starts no
  // run: once the key's handlers and what they started have had their turn, none runs.
  const asked = await page.evaluate(async () => {
    const box = document.querySelector('#vl-ai-input');
    box.focus();
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true, cancelable: true }));
    await new Promise((r) => setTimeout(r, 0));
    return { running: window.velmora.road.running(), needed: !document.querySelector('#vl-ai-needed').hidden };
  });
  assert.deepEqual(asked, { running: false, needed: true });
  assert.equal(await runs(), places.length);
  assert.deepEqual(errors, []);
});

// The circuit pane and the views under it are modules of their own, loaded when they first
// open; until one is in, its place holds the loading state under its name.
test('a pane opened for the first time shows the loading state in its place, then its view', async () => {
  const { context } = session.browser;
  let release;
  const held = new Promise((resolve) => (release = resolve));
  const hold = async (route) => {
    await held;
    await route.continue();
  };
  await context.route('**/chunks/circuit-pane-*.js', hold);
  try {
    const server = await session.server();
    const { page, errors } = await session.open(server, { frame: true, bridge: DESKTOP });
    await page.waitForFunction(frameBuilt);
    const waiting = await page.evaluate(() => {
      const place = document.querySelector('.vl-side > .vl-loading');
      return {
        first: document.querySelector('.vl-side').firstElementChild === place,
        busy: place?.getAttribute('aria-busy'),
        words: place?.textContent,
        circuit: document.querySelector('#vl-circ') !== null,
        editor: document.querySelector('.cm-content') !== null,
      };
    });
    assert.deepEqual(waiting, { first: true, busy: 'true', words: 'Loading…', circuit: false, editor: true });
    release();
    await page.evaluate(() => window.velmora.ready);
    const shown = await page.evaluate(() => ({
      first: document.querySelector('.vl-side').firstElementChild.id,
      diagram: document.querySelector('#vl-diagram svg') !== null,
      views: ['vl-shortcuts-panel', 'vl-rewrites-panel', 'vl-compile-panel'].map((id) => document.querySelector(`#vl-circ #${id}`) !== null),
      loading: document.querySelectorAll('.vl-loading').length,
    }));
    assert.deepEqual(shown, { first: 'vl-circ', diagram: true, views: [true, true, true], loading: 0 });
    assert.deepEqual(await policyViolations(page), []);
    assert.deepEqual(errors, []);
  } finally {
    release();
    await context.unroute('**/chunks/circuit-pane-*.js', hold);
  }
});

// Replacing the program and offering one for review live in a module loaded with the first
// of them; while a review is open both are refused at once, not once that module is in.
test('while a review is open, a replacement or an offer is refused at once, before the operations module comes', async () => {
  const { context } = session.browser;
  let release;
  const held = new Promise((resolve) => (release = resolve));
  const hold = async (route) => {
    await held;
    await route.continue();
  };
  await context.route('**/chunks/frame-operations-*.js', hold);
  try {
    const { page, errors } = await openFrame({ bridge: DESKTOP });
    const program = await editorText(page);
    const said = await page.evaluate(() => {
      const v = window.velmora;
      v.reviewGuard(() => true);
      const status = () => document.querySelector('#vl-status').textContent;
      v.say('', '');
      const replaced = v.replaceWithOrigin('an example', () => v.setProgram('qubit q;'));
      const afterReplace = status();
      v.say('', '');
      const proposed = v.propose('OPENQASM 3.0;\nqubit q;\n');
      window.__answered = Promise.all([replaced, proposed]);
      return [afterReplace, status()];
    });
    assert.deepEqual(said, ['Choose on the proposal under review first.', 'Choose on the proposal under review first.']);
    assert.deepEqual(await page.evaluate(() => window.__answered), [false, null]);
    assert.equal(await editorText(page), program);
    assert.deepEqual(errors, []);
  } finally {
    release();
    await context.unroute('**/chunks/frame-operations-*.js', hold);
  }
});

test('a view whose module cannot be loaded says so in its place; the rest of the page goes on', async () => {
  const { context } = session.browser;
  const refuse = (route) => route.abort();
  await context.route('**/chunks/rewrite-view-*.js', refuse);
  try {
    const { page } = await openFrame({ bridge: DESKTOP });
    // The refused load ends on its own time, which a loaded machine can put after the page is ready.
    await page.waitForFunction(() => document.querySelector('#vl-circ .vl-loading')?.getAttribute('aria-busy') === 'false');
    const place = await page.evaluate(() => {
      const failed = document.querySelector('#vl-circ .vl-loading');
      return { busy: failed?.getAttribute('aria-busy'), words: failed?.textContent, bad: failed?.querySelector('.bad') !== null };
    });
    assert.equal(place.busy, 'false');
    assert.equal(place.bad, true);
    assert.match(place.words, /^This part of the page could not be loaded: /);
    assert.equal(await page.evaluate(() => document.querySelector('#vl-shortcuts-panel') !== null && document.querySelector('#vl-diagram svg') !== null), true);
  } finally {
    await context.unroute('**/chunks/rewrite-view-*.js', refuse);
  }
});

test('the line being typed and the job settings come back when the language is chosen; the draft is kept right after the key', async () => {
  const { page, errors } = await openFrame({ bridge: DESKTOP });
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('// typed just now');
  // Kept in the idle time right after the keys, not once the typing pauses: a web process
  // that dies loses nothing typed.
  await page.waitForFunction(() => /\/\/ typed just now$/.test(localStorage.getItem('kiv.velmora.draft')));
  await page.waitForFunction(() => document.querySelectorAll('#vl-method option').length > 1);
  const method = await page.$eval('#vl-method', (select) => select.options[1].value);
  // Opened from the keyboard and seen open: a click lands where the summary stood when it was
  // aimed, and the rows above it may still be settling then.
  await page.focus('.vl-noise summary');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.vl-noise').open);
  const typed = [
    ['#vl-shots', '777'],
    ['#vl-seed', '42'],
    ['#vl-obs', 'Z0 Z1'],
    ['#vl-amps', '00, 11'],
    ['#vl-noise-depolarizing_1q', '0.01'],
    ['#vl-noise-readout', '0.02'],
  ];
  for (const [field, value] of typed) await page.fill(field, value);
  await page.selectOption('#vl-method', method);
  await page.selectOption('#vl-mitigate', 'zne');
  const program = await editorText(page);

  await Promise.all([page.waitForNavigation(), page.selectOption('#vl-lang', 'zh-CN')]);
  await page.waitForFunction(frameBuilt);
  await page.waitForFunction((m) => document.querySelector('#vl-method').value === m, method);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'zh-CN');
  assert.equal(await editorText(page), program);
  assert.deepEqual(await Promise.all(typed.map(([field]) => page.inputValue(field))), typed.map(([, value]) => value));
  assert.equal(await page.inputValue('#vl-mitigate'), 'zne');
  assert.equal(await page.$eval('.vl-noise', (fold) => fold.open), true);
  assert.deepEqual(errors, []);
});

// A person typing who picks another language goes on typing: the page that comes back gives
// the editor the focus where its caret was, also when the list took the focus to be chosen.
test('the page loaded again for a language gives the editor back its focus and caret; keys typed then land there', async () => {
  const { page, errors } = await openFrame({ bridge: DESKTOP });
  await page.click('.cm-content');
  await page.keyboard.press('Control+Home');
  await page.keyboard.type('// first ');
  const caret = await page.evaluate(() => window.velmora.view.state.selection.main.head);
  await page.focus('#vl-lang');
  await Promise.all([page.waitForNavigation(), page.selectOption('#vl-lang', 'zh-CN')]);
  await page.waitForFunction(frameBuilt);
  const back = await page.evaluate(() => ({
    focused: window.velmora.view.hasFocus,
    head: window.velmora.view.state.selection.main.head,
  }));
  assert.deepEqual(back, { focused: true, head: caret });
  await page.keyboard.type('then more ');
  assert.match(await editorText(page), /^\/\/ first then more OPENQASM 3\.0;/);
  // Chosen again with nothing of the editor's in focus, the page gives the focus to nothing.
  await page.focus('#vl-run');
  await Promise.all([page.waitForNavigation(), page.selectOption('#vl-lang', 'en')]);
  await page.waitForFunction(frameBuilt);
  assert.equal(await page.evaluate(() => window.velmora.view.hasFocus), false);
  assert.deepEqual(errors, []);
});

test('job settings kept here that do not read are set aside as they were and said; typing keeps new ones', async () => {
  const typed = { shots: '5', seed: '', method: 'auto', observables: '', amplitudes: '', noise: { depolarizing_1q: '', depolarizing_2q: '', amplitude_damping: '', dephasing: '', readout: '' }, noise_open: false };
  for (const broken of ['{"shots": "5", "seed":', JSON.stringify({ ...typed, mitigate: 'extrapolate' }), JSON.stringify({ ...typed, mitigate: 'none', shots: 5 })]) {
    await settingsSetAside(broken);
  }
});

async function settingsSetAside(broken) {
  const { page, errors } = await openFrame({
    bridge: DESKTOP,
    before: [`localStorage.setItem('kiv.velmora.draft', 'OPENQASM 3.0;\\nqubit q;\\n'); localStorage.setItem('kiv.velmora.job-settings', ${JSON.stringify(broken)});`],
  });
  await page.waitForSelector('#vl-job-aside:not([hidden])');
  assert.match(await page.textContent('#vl-job-aside'), /^The job settings kept in this app did not read, so they started afresh\./);
  assert.equal(await page.isVisible('#vl-job-aside-download'), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('kiv.velmora.job-settings-set-aside')), broken);
  assert.equal(await page.inputValue('#vl-shots'), '');
  await page.fill('#vl-shots', '300');
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('kiv.velmora.job-settings')).shots), '300');
  assert.deepEqual(errors, []);
  await page.close();
}

test('a link wins over a stored draft; an edit is kept as the draft and survives a reload', async () => {
  const server = await session.server();
  const draft = 'OPENQASM 3.0;\nqubit[3] r;\n';
  const keep = `localStorage.setItem('kiv.velmora.draft', ${JSON.stringify(JSON.stringify(draft))});`;
  const linked = 'OPENQASM 3.0;\nqubit[5] linked;\n';
  const opened = await session.open(server, { frame: true, bridge: DESKTOP, before: [keep], path: `/index.html#qasm=${encodeURIComponent(linked)}` });
  const { page } = opened;
  await page.waitForFunction(frameBuilt);
  assert.equal(await editorText(page), linked);
  assert.equal(await shows(page), 'The program from the link.');

  const other = await session.open(await session.server(), { frame: true, bridge: DESKTOP });
  await other.page.waitForFunction(frameBuilt);
  await other.page.evaluate(() => window.velmora.setProgram('OPENQASM 3.0;\nqubit[4] kept;\n'));
  await other.page.waitForFunction(() => (localStorage.getItem('kiv.velmora.draft') ?? '').includes('kept'));
  await other.page.reload();
  await other.page.waitForFunction(frameBuilt);
  assert.equal(await editorText(other.page), 'OPENQASM 3.0;\nqubit[4] kept;\n');
  assert.equal(await shows(other.page), '');
});

test('the signer line names this computer’s key on the desktop and a browser key in the browser', async () => {
  const desk = await openFrame({ bridge: DESKTOP });
  assert.equal(await desk.page.textContent('#vl-signer'), `Signs as ${OWN.slice(0, 32)}… (this computer’s key)`);
  assert.equal(await desk.page.textContent('.vl-where [data-where="local"]'), 'This computer');

  const server = await session.server({ [PACKAGE_PATH]: standInPackage });
  const browser = await session.open(server, { frame: true });
  await browser.page.waitForFunction(frameBuilt);
  await browser.page.waitForFunction(() => document.querySelector('#vl-signer').textContent !== '');
  assert.match(await browser.page.textContent('#vl-signer'), /^Signs as did:key:stand-in-\d+… \(a key made for this browser\)$/);
  assert.equal(await browser.page.textContent('.vl-where [data-where="local"]'), 'This browser');
});

test('Open converts QIR in capitals, takes .txt as text; Save calls save_program and names the path', async () => {
  // This engine does not convert formats yet (the refusal is the next test's), so a conversion
  // that reads is written here by hand.
  const read = { program: 'OPENQASM 3.0;\nqubit q;\n', read: { version: '1.0' }, check: { verdict: { verdict: 'equivalent' } }, notes: [] };
  const { page, errors } = await openFrame({ bridge: { ...DESKTOP, convert: read } });
  await page.setInputFiles('#vl-file', { name: 'X.QIR', mimeType: 'text/plain', buffer: Buffer.from('; qir') });
  await page.waitForFunction(() => document.querySelector('#vl-shows').textContent.startsWith('Opened X.QIR'));
  assert.equal(await shows(page), 'Opened X.QIR, read from QIR 1.0 as OpenQASM 3 (written back and checked: equivalent). Notes: none.');
  const convert = (await bridgeCalls(page)).find((c) => c.command === 'convert');
  assert.deepEqual(JSON.parse(convert.args.request), { from: 'qir', to: 'qasm', program: '; qir' });
  assert.equal(await editorText(page), 'OPENQASM 3.0;\nqubit q;\n');

  await page.setInputFiles('#vl-file', { name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from('OPENQASM 3.0;\nqubit[7] t;\n') });
  await page.waitForFunction(() => document.querySelector('#vl-shows').textContent === 'Opened a.txt.');
  assert.equal(await editorText(page), 'OPENQASM 3.0;\nqubit[7] t;\n');
  assert.equal((await bridgeCalls(page)).filter((c) => c.command === 'convert').length, 1);

  await page.click('#vl-save');
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('Saved'));
  assert.equal(await page.textContent('#vl-status'), 'Saved /home/p/Documents/program.qasm.');
  const save = (await bridgeCalls(page)).find((c) => c.command === 'save_program');
  assert.deepEqual(save.args, { name: 'program.qasm', text: 'OPENQASM 3.0;\nqubit[7] t;\n' });
  assert.deepEqual(errors, []);
});

test('a file name that shows as nothing or breaks a line is refused by the save, the rule in words, and nothing is written', async () => {
  const { page, errors } = await openFrame({ bridge: { ...DESKTOP, ...engineCases('save_program_blank', 'save_program_line_break') } });
  for (const [call, rule] of [
    ['save_program_blank', /: file name is only white space; a file name needs a visible character$/],
    ['save_program_line_break', /: file name contained a line break; a file name stays on one line$/],
  ]) {
    const { args, answer } = engineCall(call);
    assert.match(String(answer.error), rule, call);
    const failure = await page.evaluate(({ name, text }) => window.velmora.saveFile(name, text, 'text/plain').then((path) => `saved ${path}`, (f) => f.message), args);
    assert.equal(failure, answer.error, call);
  }
  assert.deepEqual(errors, []);
});

test('a conversion the engine refuses says so; a failed lint call says the engine is not loaded', async () => {
  const refused = engineCall('convert_bad_jeff');
  const { page } = await openFrame({ bridge: { ...DESKTOP, convert: refused.answer, lint: rejection('gone') } });
  await page.waitForFunction(() => document.querySelector('#vl-lint').textContent !== '…');
  assert.equal(await page.textContent('#vl-lint'), 'engine not loaded');
  assert.match(await page.getAttribute('#vl-lint', 'class'), /\bbad\b/);
  await page.setInputFiles('#vl-file', { name: 'p.jeff', mimeType: 'application/octet-stream', buffer: Buffer.from([0, 1, 2]) });
  // The status line may already say something of its own (this bridge keeps no versions).
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('p.jeff'));
  assert.equal(await page.textContent('#vl-status'), `p.jeff does not read as jeff: ${refused.answer.error}`);
  const convert = (await bridgeCalls(page)).find((c) => c.command === 'convert');
  assert.deepEqual(convert.args, refused.args);
});

test('a layout of 450 gates draws 400 columns and the legend says so; a failed drawing shows its message, also to a screen reader', async () => {
  // The engine's layout of 450 gates one after another.
  const wide = engineAnswer('layout_wide');
  const total = wide.columns.length;
  assert.ok(total >= 450, `${total} columns`);
  const { page } = await openFrame({ bridge: { ...DESKTOP, layout: wide } });
  const legend = (wide.legend ?? []).map((entry, i) => `${i + 1}: ${entry} · `).join('');
  assert.equal(await page.textContent('#vl-legend'), `${legend}The first 400 of ${total} columns are drawn; “Text” shows them all.`);
  assert.equal(await page.textContent('#vl-describe'), engineAnswer('picture_description').description);
  await setAnswer(page, 'draw', rejection('the engine is busy'));
  await page.evaluate(() => window.velmora.circuit.refreshNow());
  assert.equal(await page.textContent('#vl-circuit'), 'the engine is busy');
  // What a screen reader hears of the drawing is never the description of the last program
  // that drew.
  assert.equal(await page.textContent('#vl-describe'), 'the engine is busy');
  assert.match(await page.getAttribute('#vl-circuit', 'class'), /\bstale\b/);
  assert.match(await page.getAttribute('#vl-diagram', 'class'), /\bstale\b/);
  assert.equal(await page.textContent('#vl-legend'), '');

  await page.click('#vl-text-toggle');
  assert.equal(await page.textContent('#vl-text-toggle'), 'Diagram');
  assert.equal(await page.isVisible('#vl-circuit'), true);
  assert.equal(await page.isVisible('#vl-diagram'), false);
});

test('a gate under `||` carries one mark; the legend and the description give its whole condition', async () => {
  // The engine's own layout and description of an X under a condition on either of two bits.
  const layout = engineCall('layout_either');
  const description = engineAnswer('picture_description_either');
  const { page, errors } = await openFrame({ bridge: { ...DESKTOP, layout: layout.answer, picture: description } });
  await page.evaluate((qasm) => window.velmora.setProgram(qasm), layout.args.qasm);
  await page.evaluate(() => window.velmora.circuit.refreshNow());
  assert.equal(await page.textContent('#vl-legend'), '1: if bit 0 = 1 or bit 1 = 1');
  const x = await page.evaluate(() => {
    const group = document.querySelector('#vl-diagram .qc-item[data-op="2"]');
    return [group.querySelector('title').textContent, group.querySelector('.qc-cond .qc-sub').textContent];
  });
  assert.deepEqual(x, ['X?1 on q0', '1']);
  assert.match(await page.textContent('#vl-describe'), /; if bit 0 = 1 or bit 1 = 1, X on qubit 0\.$/);
  assert.deepEqual(errors, []);
});

test('the grid has one column at 900 px and two at 901 px', async () => {
  const { page } = await openFrame({ bridge: DESKTOP });
  const columns = async (width) => {
    await page.setViewportSize({ width, height: 800 });
    return page.evaluate(() => getComputedStyle(document.querySelector('.vl-grid')).gridTemplateColumns.split(' ').length);
  };
  assert.equal(await columns(900), 1);
  assert.equal(await columns(901), 2);
});

test('SVG and LaTeX exports on the desktop go through save_program as circuit.svg and circuit.tex; a refused picture says why', async () => {
  const drawn = engineAnswer('picture_svg');
  const { page } = await openFrame({ bridge: { ...DESKTOP, picture: drawn } });
  await setAnswer(page, 'save_program', { path: '/home/p/Documents/circuit.svg' });
  await page.click('#vl-svg');
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent.startsWith('Saved'));
  assert.equal(await page.textContent('#vl-status'), 'Saved /home/p/Documents/circuit.svg.');
  const save = (await bridgeCalls(page)).find((c) => c.command === 'save_program');
  assert.deepEqual(save.args.name, 'circuit.svg');
  assert.match(drawn.svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" /);
  assert.equal(save.args.text, drawn.svg);

  const latex = engineAnswer('picture_latex');
  assert.match(latex.latex, /^% The circuit, drawn by kiv-quantum;[^\n]*\n\\begin\{tikzpicture\}/);
  await setAnswer(page, 'picture', latex);
  await setAnswer(page, 'save_program', { path: '/home/p/Documents/circuit.tex' });
  await page.click('#vl-latex');
  await page.waitForFunction(() => document.querySelector('#vl-status').textContent === 'Saved /home/p/Documents/circuit.tex.');
  const saved = (await bridgeCalls(page)).filter((c) => c.command === 'save_program').at(-1);
  assert.equal(saved.args.name, 'circuit.tex');
  assert.equal(saved.args.text, latex.latex);

  const refused = engineAnswer('picture_broken');
  await setAnswer(page, 'picture', refused);
  await page.click('#vl-latex');
  await page.waitForFunction(() => document.querySelector('#vl-status').classList.contains('bad'));
  assert.equal(await page.textContent('#vl-status'), refused.error);
});

test('without a service its segment is disabled; choosing a segment marks it alone', async () => {
  const { page } = await openFrame({ bridge: DESKTOP });
  assert.equal(await page.isDisabled('.vl-where [data-where="service"]'), true);
  assert.equal(await page.getAttribute('.vl-where [data-where="local"]', 'aria-pressed'), 'true');
  await page.evaluate(() => window.velmora.choose('service'));
  assert.equal(await page.evaluate(() => window.velmora.where()), 'service');
  assert.equal(await page.getAttribute('.vl-where [data-where="local"]', 'aria-pressed'), 'false');
  assert.equal(await page.getAttribute('.vl-where [data-where="service"]', 'class'), 'vl-seg on');
});

test('hiding the page keeps the draft at once, without waiting for the quiet time', async () => {
  const { page } = await openFrame({ bridge: DESKTOP });
  const kept = await page.evaluate(() => {
    window.velmora.setProgram('OPENQASM 3.0;\nqubit[6] hidden;\n');
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
    return localStorage.getItem('kiv.velmora.draft');
  });
  assert.match(kept, /qubit\[6\] hidden;/);
});

test('a smell without a rewrite of its own says so; a refused variants call says why', async () => {
  // Neither candidate fixes the smell "a" alone, though both are the same circuit.
  const same = { verdict: 'equivalent', how: 'tableau', why: '' };
  const variants = {
    candidates: [
      { label: 'two', qasm: 'x', changes: ['a', 'b'], equivalence: same },
      { label: 'other', qasm: 'y', changes: ['other smell'], equivalence: same },
    ],
  };
  const { page } = await openFrame({ bridge: { ...DESKTOP, variants } });
  await page.evaluate(() => window.velmora.fixSmell({ message: 'a' }));
  assert.equal(await page.textContent('#vl-status'), 'The engine has no rewrite for that one now; the program may have changed.');
  const refused = engineAnswer('variants_unreadable');
  await setAnswer(page, 'variants', refused);
  await page.evaluate(() => window.velmora.fixSmell({ message: 'a' }));
  assert.equal(await page.textContent('#vl-status'), refused.error);
});

// The smells shown are of the text last drawn: one pressed right after an edit, before the
// critique of the new text is in, names places in the old text and is not fixed.
test('a smell shown for the text before an edit is not fixed until the critique of the new text is in', async () => {
  const same = { verdict: 'equivalent', how: 'tableau', why: '' };
  const variants = { candidates: [{ label: 'fix', qasm: 'x', changes: ['a'], equivalence: same }] };
  const { page } = await openFrame({ bridge: { ...DESKTOP, variants } });
  await page.evaluate(() => {
    window.velmora.setProgram('OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nh q[0];\n');
    return window.velmora.fixSmell({ message: 'a' });
  });
  assert.equal(await page.textContent('#vl-status'), 'For an earlier version of the program: fix the smell once the critique of the one in the editor is in.');
  assert.deepEqual((await bridgeCalls(page)).filter((c) => c.command === 'variants'), []);
});

test('a wide program that is not all Clifford gets no one-click fix the engine could not check', async () => {
  const noRewrite = 'The engine has no rewrite for that one now; the program may have changed.';
  // A gate whose parameter is not its angle: the merge is found, with no fix and no candidate.
  const merges = engineAnswer('critique_wide_own_gate').smells.find((smell) => smell.kind === 'merges');
  assert.equal(merges.fixable, false);
  const { page } = await openFrame({ bridge: { ...DESKTOP, variants: engineAnswer('variants_wide_own_gate') } });
  await page.evaluate((smell) => window.velmora.fixSmell(smell), merges);
  assert.equal(await page.textContent('#vl-status'), noRewrite);
  // A right fix, but of 30 qubits, not all Clifford and too many gates to prove by rewriting.
  const unchecked = engineAnswer('variants_wide_unchecked');
  const [candidate] = unchecked.candidates;
  assert.equal(candidate.equivalence.verdict, 'unchecked');
  await setAnswer(page, 'variants', unchecked);
  await page.evaluate(() => window.velmora.say(''));
  await page.evaluate((message) => window.velmora.fixSmell({ message }), candidate.changes[0]);
  assert.equal(await page.textContent('#vl-status'), noRewrite);
});

test('the lint badge on the engine’s answers: a Bell pair counts, a program that measures mid-way says so, a bad one marks its line', async () => {
  const { page, errors } = await openFrame({ bridge: DESKTOP });
  const badge = async (name) => {
    const { args, answer } = engineCall(name);
    await setAnswer(page, 'lint', answer);
    await page.evaluate((qasm) => window.velmora.setProgram(qasm), args.qasm);
    await page.evaluate(() => window.velmora.programView.lint(window.velmora.view));
    return [await page.textContent('#vl-lint'), (await page.getAttribute('#vl-lint', 'class')).split(' ').includes('ok')];
  };
  assert.deepEqual(await badge('lint_bell'), ['2 qubits · 2 gates', true]);
  const dynamic = engineAnswer('lint_dynamic');
  assert.deepEqual(await badge('lint_dynamic'), [`${dynamic.qubits} qubits · ${dynamic.gates} gates · measures in the middle`, true]);
  assert.deepEqual(await badge('lint_bad'), ['problem', false]);
  assert.deepEqual(errors, []);
});

test('the history tells runs apart: an example by its name, another program by its size and first line of its own, with the method, where and when', async () => {
  const { page, errors } = await openFrame({ bridge: DESKTOP });
  const runAndWait = async (count) => {
    await page.click('#vl-run');
    await page.waitForFunction((n) => document.querySelectorAll('#vl-history .vl-hitem').length === n, count);
    await page.waitForFunction(() => !document.querySelector('#vl-run').disabled);
  };
  // The Bell pair the page starts with; then the same pair with one more line, which is no
  // longer the example (the engine's answer of another program stands in for its run); then a
  // GHZ state whose first two statements are the Bell pair's.
  await runAndWait(1);
  const [other, ghz] = ['run_other', 'run_ghz_n3'].map((name) => engineCall(name));
  await setAnswer(page, 'run_job', other.answer);
  await page.evaluate(() => window.velmora.setProgram(`${window.velmora.program()}x q[1];\n`));
  await runAndWait(2);
  await setAnswer(page, 'run_job', ghz.answer);
  await page.evaluate((qasm) => window.velmora.setProgram(qasm), JSON.parse(ghz.args.request).qasm);
  await runAndWait(3);
  const rows = await page.$$eval('#vl-history .vl-hitem', (items) =>
    items.map((item) => [item.querySelector('.vl-htitle').textContent, item.querySelector('.vl-note').textContent]),
  );
  const size = ({ result }) => `${result.qubits} qubits, ${result.gates} gates`;
  assert.deepEqual(
    rows.map(([title]) => title),
    [`${size(ghz.answer)} · cx q[1], q[2];`, `${size(other.answer)} · x q[1];`, 'Bell pair'],
  );
  const names = { stabilizer: 'Stabilizer tableau', statevector: 'State vector, double precision', exact: 'Exact state vector' };
  const jobs = [ghz.answer, other.answer, DESKTOP.run_job];
  for (const [i, [, line]] of rows.entries()) {
    assert.match(line, new RegExp(`^${names[jobs[i].method] ?? jobs[i].method} · this computer · \\d{1,2}:\\d{2}:\\d{2}`));
  }
  assert.deepEqual(errors, []);
});
