// Every pane of the framed page, opened and filled as a person would (a run shown, the noise
// section open, the views under the circuit asked, the text drawing shown), on the engine's
// own answers: in Simplified Chinese no visible word of the interface stays English, and in
// both languages every control that takes the focus has a name.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { desktopBridge, engineAnswer, engineBridge, engineCases, frameBuilt, policyViolations } from '../harness/index.js';
import { pageSession } from './session.js';
import { engineTexts, englishLeft, visibleTexts } from './words.js';

let session;
before(async () => {
  session = await pageSession();
});
after(() => session.close());

const ENGINE = {
  ...desktopBridge(),
  ...engineBridge('compile_rotation', 'rewrite_options', 'shortcuts_quick', 'qec_code_surface3', 'pulse_schedule_bell', 'taste_summary_new'),
  ...engineCases('debug_bell_first', 'debug_bell_0', 'debug_bell_branches'),
};

// The page in a language, with the Bell pair run and every pane opened and filled.
async function walked(locale) {
  const server = await session.server();
  server.setRootAttributes({ 'data-lang': locale });
  const { page, errors } = await session.open(server, { frame: true, bridge: { ...ENGINE, verify: ENGINE.verify } });
  await page.waitForFunction(frameBuilt);
  await page.evaluate(() => window.velmora.ready);
  await page.waitForFunction(() => document.querySelector('#vl-lint').textContent !== '…');
  await page.click('#vl-run');
  await page.waitForFunction(() => document.querySelector('#vl-result .vl-bar') !== null);
  await page.waitForFunction(() => !document.querySelector('#vl-verified')?.textContent.endsWith('…'));
  await page.waitForFunction(() => document.querySelector('#vl-history li button') !== null);
  await page.evaluate(() => {
    for (const section of document.querySelectorAll('details')) section.open = true;
  });
  await page.click('#vl-compile-run');
  await page.waitForSelector('#vl-compile-summary');
  await page.click('#vl-rewrites-look');
  await page.waitForFunction(() => document.querySelector('#vl-rewrites-body').textContent !== '');
  await page.click('#vl-shortcuts-check');
  await page.waitForSelector('.vl-routes');
  await page.click('#vl-debug-start');
  await page.waitForSelector('#vl-debug-rho');
  await page.waitForSelector('#vl-debug-one');
  await page.evaluate(() => {
    for (const section of document.querySelectorAll('details')) section.open = true;
  });
  await page.waitForSelector('#vl-qec-lattice svg');
  return { page, errors };
}

// A result with every part a run of this engine does not give yet (mitigation, an energy
// reading, the accuracy details of approximate and dynamic runs), shown as a run's result.
const FULL_RESULT = {
  status: 'done',
  method: 'trajectories',
  request: { qasm: 'OPENQASM 3.0;\nqubit[2] q;\n' },
  result: {
    accuracy: { class: 'estimate', fidelity_estimate: 0.99871, discarded_weight: 0.000123, histories: 400, max_cut: 7 },
    global_phase: 0.25,
    dynamic: { measurements_and_resets: 3, branches_run: 4, branches_weighed: 2 },
    counts: { '00': 10, 11: 6 },
    expectations: [{ observable: 'Z0 Z1', value: 0.9, bound: 0.01 }],
    mitigation: {
      method: 'readout',
      observables: [{ observable: 'Z0 Z1', raw: 0.9, raw_stderr: 0.01, mitigated: 0.98, stderr: 0.02, ideal: 1 }],
      distribution: [{ bits: '00', raw: 0.5, mitigated: 0.51, stderr: 0.01 }],
      assumptions: { bias: 'the noise scales as stretched', variance: 'from the shots' },
      cost: { circuits: 3, shots: 3000 },
    },
    energy: { joules_micro: 999 },
    elapsed_ms: 12,
  },
};


test('in Simplified Chinese every visible word of every pane comes from the Chinese table', async () => {
  const { page, errors } = await walked('zh-CN');
  // The mitigation list speaks the page's language like the rest of the settings.
  assert.deepEqual(
    await page.evaluate(() => [
      document.querySelector('#vl-mitigate').closest('label').querySelector('span').textContent,
      ...[...document.querySelectorAll('#vl-mitigate option')].map((o) => o.textContent),
    ]),
    ['误差缓解', '无', '零噪声外推', '误差放大（学习所得噪声）', '误差消除（学习所得噪声）', 'Clifford 数据回归', '虚拟蒸馏', '读出反演'],
  );
  const seen = await page.evaluate(visibleTexts, { engineTexts: engineTexts(ENGINE) });
  await page.evaluate(async (job) => {
    window.velmora.road.show({ job, where: 'this computer', took: 5, prediction: null });
    await window.velmora.road.settled();
  }, FULL_RESULT);
  await page.waitForSelector('#vl-mitigation');
  const texts = [...seen, ...(await page.evaluate(visibleTexts, { engineTexts: [...engineTexts(ENGINE), ...engineTexts(FULL_RESULT)] }))];
  // A provider's job (its method and accuracy class are the provider's own words, shown in the
  // page's), and a find the Workbench flagged.
  const providerJob = engineAnswer('run_on_provider_free');
  const find = { kind: 'route', title: 'GHZ(3) by another road', why: 'the same state by a different route', where: 'Workbench', source: 'OPENQASM 3.0;\nqubit q;\n', by: { kind: 'engine', name: 'the blind search' } };
  await page.evaluate(async ([job, item]) => {
    window.velmora.road.show({ job, where: 'your provider lab', took: 5, prediction: null });
    await window.velmora.road.settled();
    window.velmora.found.flag(item);
  }, [providerJob, find]);
  await page.waitForSelector('.vl-found-list li');
  texts.push(...(await page.evaluate(visibleTexts, { engineTexts: [...engineTexts(ENGINE), ...engineTexts(providerJob), find.title, find.why] })));
  assert.deepEqual(englishLeft(texts), []);
  assert.deepEqual(await policyViolations(page), []);
  assert.deepEqual(errors, []);
});

// Every element a person reaches with the Tab key (the accessibility tree's focusable nodes
// whose element is in the tab order), with the name the browser's accessibility tree gives it.
async function focusableNames(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const focusable = nodes.filter(
    (n) => !n.ignored && n.role?.value !== 'RootWebArea' && n.properties?.some((p) => p.name === 'focusable' && p.value.value),
  );
  const described = [];
  for (const n of focusable) {
    let where = n.role?.value ?? '?';
    if (n.backendDOMNodeId !== undefined) {
      const { object } = await cdp.send('DOM.resolveNode', { backendNodeId: n.backendDOMNodeId });
      const { result } = await cdp.send('Runtime.callFunctionOn', {
        objectId: object.objectId,
        functionDeclaration: 'function () { return { where: this.id || this.className || this.tagName, tab: this.tabIndex }; }',
        returnByValue: true,
      });
      if (result.value.tab < 0) continue;
      where = `${where} ${result.value.where}`;
    }
    described.push({ where, name: (n.name?.value ?? '').trim() });
  }
  await cdp.detach();
  return described;
}

for (const locale of ['en', 'zh-CN']) {
  test(`every control that takes the focus has a name (${locale})`, async () => {
    const { page, errors } = await walked(locale);
    await page.click('#vl-text-toggle');
    const controls = await focusableNames(page);
    await page.click('#vl-text-toggle');
    const withDiagram = await focusableNames(page);
    const all = [...controls, ...withDiagram];
    assert.ok(all.some((c) => c.where.includes('vl-diagram')), 'the diagram takes the focus');
    assert.ok(all.some((c) => c.where.includes('vl-circuit')), 'the text drawing takes the focus');
    assert.deepEqual(all.filter((c) => c.name === ''), []);
    assert.deepEqual(errors, []);
  });
}
