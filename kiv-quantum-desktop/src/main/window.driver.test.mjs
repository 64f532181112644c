// The window tests' driver against a stand-in WebDriver: its scripts run in a page of the
// test's own making, whose frame is built only after a few questions, as a busy machine
// builds it a while after the window shows the page, and whose root element stands in
// `window.velmora` until then.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import { createContext, runInContext } from 'node:vm';

// The waits' bound scaled down to twelve seconds: the stand-in answers at once, so only a
// fault waits that long, and a loaded machine that holds a question back for a few hundred
// milliseconds fails nothing. The one wait meant to end in vain has a bound of its own.
process.env.VELMORA_TEST_SLOWDOWN = '0.05';
const { awaitInPage, clickElement, inPage, limitedTo, pageReady, sessionLetGo, threeCores } = await import('./window.driver.mjs');

// The page: the frame's handle takes `window.velmora` `builtAfter` ms after the page was
// shown. Until then `window.velmora` is the root element, as a browser names an element on
// the window by its id.
// Its one element (`node-1`) may be disabled; a click on it comes down where `lands` says,
// one entry a click ('on' the element, 'beside' it, or on its 'label'), then on it.
function standInPage(builtAfter) {
  const page = { typed: '', frames: 0, lands: [], disabled: false, listeners: [], scrolled: 0 };
  const element = {
    matches: (selector) => selector === ':disabled' && page.disabled,
    contains: (other) => other === element,
    scrollIntoView: () => (page.scrolled += 1),
  };
  page.elements = { 'node-1': element };
  const root = { id: 'velmora', tagName: 'MAIN' };
  const requestAnimationFrame = (then) => setTimeout(() => {
    page.frames += 1;
    then();
  }, 0);
  const addEventListener = (type, listener) => {
    if (type === 'pointerdown' || type === 'mousedown') page.listeners.push(listener);
  };
  const window = { setTimeout, requestAnimationFrame, addEventListener, Promise, document: { readyState: 'complete' }, location: { href: 'velmora://app/index.html' }, velmora: root };
  window.window = window;
  page.context = createContext(window);
  page.build = () => {
    window.velmora = {
      ready: Promise.resolve(),
      type: (text) => {
        page.typed += text;
      },
    };
  };
  if (Number.isFinite(builtAfter)) setTimeout(page.build, builtAfter);
  page.run = (script, args = []) =>
    new Promise((resolve) => {
      window.__done = resolve;
      window.__args = args.map((arg) => (arg && typeof arg === 'object' ? page.elements[Object.values(arg)[0]] : arg));
      runInContext(`(function () { ${script} }).apply(window, [...window.__args, window.__done]);`, page.context);
    });
  // A press taken: it comes down on the element, beside it, or on the text of its label.
  const besides = { beside: {}, label: { closest: (selector) => (selector === 'label' ? { control: element } : null) } };
  page.press = () => {
    const target = besides[page.lands.shift()] ?? element;
    if (!page.disabled) for (const listener of page.listeners) listener({ target, isTrusted: true });
  };
  return page;
}

// A stand-in WebDriver on loopback: execute/async runs the script in the page; a click is
// refused with each error `clicks` lists, then taken; the url of a
// session whose page has died is answered as `answers` lists ("late": never; else a status
// and a value), then with the error that says the session is gone.
let driver;
let base;
before(async () => {
  driver = { page: null, answers: [], urlAsked: 0, goneAnswered: 0, clicks: [], clicksAsked: 0 };
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', async () => {
      const answer = (status, value) => {
        response.writeHead(status, { 'content-type': 'application/json' });
        response.end(JSON.stringify({ value }));
      };
      if (request.url.endsWith('/execute/async')) {
        const { script, args } = JSON.parse(body);
        return answer(200, await driver.page.run(script, args));
      }
      if (request.url.endsWith('/click')) {
        driver.clicksAsked += 1;
        const refused = driver.clicks.shift();
        if (refused) return answer(400, { error: refused, message: '' });
        driver.page.press();
        return answer(200, null);
      }
      if (request.url.endsWith('/url')) {
        driver.urlAsked += 1;
        const next = driver.answers.shift();
        // Never answered: the asker gives up on this question.
        if (next === 'late') return;
        if (next) return answer(next.status, next.value);
        driver.goneAnswered += 1;
        return answer(404, { error: 'invalid session id', message: 'session deleted because of page crash or hang.' });
      }
      answer(404, { error: 'unknown command', message: request.url });
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  driver.server = server;
});
after(() => {
  driver.server.closeAllConnections();
  driver.server.close();
});

test('a script that throws in the page fails its step, naming what it threw', async () => {
  driver.page = standInPage(Infinity);
  await assert.rejects(inPage(base, '/session/s', 'const { type } = window.velmora; type("x"); return true;'), /threw: TypeError/);
});

test('a step after pageReady reaches a frame that the page builds only after a while', async () => {
  driver.page = standInPage(100);
  await pageReady(base, '/session/s');
  await inPage(base, '/session/s', 'window.velmora.type("// typed"); return true;');
  assert.equal(driver.page.typed, '// typed');
});

test('a wait that ends in vain names what it waited for and what it saw', async () => {
  driver.page = standInPage(Infinity);
  driver.page.context.draft = 'the draft as it was';
  const waited = awaitInPage(base, '/session/s', 'false', 'true', 'the typed program kept as the draft', 'window.draft', 100);
  await assert.rejects(waited, /waited \d+ s for the typed program kept as the draft; saw "the draft as it was"/);
});

// Only the answer that the session or its window is gone ends the wait: the driver lets go of
// a dead page's session when a question to it finds the page gone, and a question it did not
// answer, a page still answering, or another error (a busy machine) leaves it held. (A
// question a loaded machine holds back past its patience is asked again, so the questions
// are counted at least, not exactly.)
test('the driver is asked again until it answers that the dead page’s session is gone', async () => {
  driver.answers = ['late', { status: 200, value: 'velmora://app/index.html' }, { status: 500, value: { error: 'unknown error', message: 'the page did not answer' } }];
  driver.urlAsked = 0;
  driver.goneAnswered = 0;
  await sessionLetGo(base, '/session/s');
  assert.deepEqual(driver.answers, [], 'every answer before the one that the session is gone was asked for');
  assert.ok(driver.urlAsked >= 4, `asked ${driver.urlAsked} times`);
  assert.ok(driver.goneAnswered >= 1, 'the wait ended on the answer that the session is gone');
});

// An element the page has not laid out yet, or has moved out of view, is brought into view
// and clicked again a page's frame later, until it takes the click; a click that came down
// beside its element (the page moved under it) is made again a frame later, but not one that
// came down on its label, which reached it (made again, it would undo a ticked box); a
// disabled element's click is made once and not checked; any other refusal of the click
// fails it at once.
test('a click waits for its element to take it, is made again while it lands beside it, and fails on any other refusal', async () => {
  const cases = [
    { clicks: ['element not interactable', 'element not interactable'], asked: 3, frames: 2, scrolled: 2, fails: null },
    { clicks: [], lands: ['beside', 'beside'], asked: 3, frames: 2, fails: null },
    { clicks: [], lands: ['label'], asked: 1, frames: 0, fails: null },
    { clicks: [], lands: ['beside', 'label'], asked: 2, frames: 1, fails: null },
    { clicks: [], lands: ['beside'], disabled: true, asked: 1, frames: 0, fails: null },
    { clicks: ['stale element reference'], asked: 1, frames: 0, fails: /stale element reference/ },
  ];
  for (const { clicks, lands = [], disabled = false, asked, frames, scrolled = 0, fails } of cases) {
    driver.page = standInPage(0);
    Object.assign(driver.page, { lands: [...lands], disabled });
    driver.clicks = [...clicks];
    driver.clicksAsked = 0;
    const clicked = clickElement(base, '/session/s', 'node-1');
    if (fails) await assert.rejects(clicked, fails);
    else await clicked;
    assert.equal(driver.clicksAsked, asked, clicks.join(', '));
    assert.equal(driver.page.frames, frames, clicks.join(', '));
    assert.equal(driver.page.scrolled, scrolled, clicks.join(', '));
  }
});

test('a window limited to three cores starts through taskset on the last three processors the test may use', (t) => {
  const wanted = [0, 1, 3, 4, 5];
  const allowed = execFileSync('taskset', ['-pc', String(process.pid)], { encoding: 'utf8' });
  const has = (cpu) => allowed.split(': ')[1].trim().split(',').some((range) => {
    const [first, last = first] = range.split('-').map(Number);
    return cpu >= first && cpu <= last;
  });
  if (!wanted.every(has)) {
    t.skip('the test may not use processors 0 to 5');
  } else {
    const driverModule = new URL('./window.driver.mjs', import.meta.url).href;
    const taken = execFileSync('taskset', ['-c', '0-1,3-5', process.execPath, '--input-type=module', '-e',
      `import { threeCores } from ${JSON.stringify(driverModule)}; console.log(threeCores());`], { encoding: 'utf8' });
    assert.equal(taken.trim(), '3,4,5');
  }
  assert.deepEqual(limitedTo(null, '/x/app', ['--automation']), ['/x/app', ['--automation']]);
  const [file, args] = limitedTo('3,4,5', '/x/app', ['--automation']);
  assert.match(file, /\/taskset$/);
  assert.deepEqual(args, ['-c', '3,4,5', '/x/app', '--automation']);
});
