import assert from 'node:assert/strict';
import { test } from 'node:test';
import { convergenceSentence, organicSwitch } from './converge.js';

function memoryStore(initial = {}) {
  const map = new Map(Object.entries(initial));
  return { map, getItem: (key) => (map.has(key) ? map.get(key) : null), setItem: (key, value) => map.set(key, String(value)) };
}

test('the switch reads "1" as on and anything else as off, stores each change and tells its listeners', () => {
  for (const [stored, on] of [['1', true], ['0', false], ['true', false], [undefined, false]]) {
    const store = memoryStore(stored === undefined ? {} : { 'kiv.velmora.organic': stored });
    assert.equal(organicSwitch({ store }).on(), on, String(stored));
  }
  const store = memoryStore();
  const organic = organicSwitch({ store });
  const told = [];
  organic.onChange((on) => told.push(on));
  organic.set(true);
  organic.set(false);
  assert.deepEqual(told, [true, false]);
  assert.equal(store.map.get('kiv.velmora.organic'), '0');
});

test('a store that refuses leaves the switch working for the page’s life', () => {
  const refusing = { getItem: () => { throw new Error('no'); }, setItem: () => { throw new Error('no'); } };
  const organic = organicSwitch({ store: refusing });
  organic.set(true);
  assert.equal(organic.on(), true);
});

const converging = {
  series: [{ distance: 0.5 }, { distance: 0.125 }],
  converging: true,
  why: 'the last 3 versions came 0.12 closer to the model\u2019s proposals each',
  organic: { versions: 1, distance: 0.3 },
  assisted: { versions: 2, distance: 0.1 },
};

test('the sentence of a converging answer, with one version on one’s own, and the suggestion only while not exploring', () => {
  const latest = 'Your latest version is 0.13 from the model’s proposals in how it is built.';
  assert.equal(
    convergenceSentence(converging, false),
    `Converging: ${converging.why}. ${latest} On your own: 1 version, 0.30 from them; the rest 0.10. Try a while on your own: the assistant then only asks.`,
  );
  assert.equal(convergenceSentence(converging, true), `Converging: ${converging.why}. ${latest} On your own: 1 version, 0.30 from them; the rest 0.10.`);
});

test('an answer that does not converge capitalises its reason; several versions on one’s own without an assisted distance', () => {
  const answer = {
    series: [],
    converging: false,
    why: 'holding its own: not moving toward the model\u2019s proposals',
    organic: { versions: 2, distance: 0.4 },
    assisted: { versions: 0, distance: null },
  };
  assert.equal(convergenceSentence(answer, false), 'Holding its own: not moving toward the model’s proposals. On your own: 2 versions, 0.40 from them.');
  assert.equal(
    convergenceSentence({ ...answer, organic: { versions: 0, distance: null } }, false),
    'Holding its own: not moving toward the model’s proposals.',
  );
});

test('the engine’s own answer for a version made on one’s own reads into its sentence', async () => {
  const { engineAnswer } = await import('../../../../test/harness/engine-answers.js');
  const { readConverge } = await import('../../../engine/answers/records/converge.js');
  const sentence = convergenceSentence(readConverge(engineAnswer('converge_own')).value, true);
  assert.match(sentence, /^Holding its own: .*\. Your latest version is 0\.29 .* On your own: 1 version, 0\.29 from them\.$/);
});
