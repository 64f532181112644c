import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineAnswer } from '../../../test/harness/engine-answers.js';
import { frameState, signerLine, startingHands, startingProgram } from './frame-state.js';

const text = (key, values = {}) => `${key}${JSON.stringify(values)}`;

test('the link wins over the draft, the draft over the first example', () => {
  assert.deepEqual(startingProgram('#qasm=qubit%20q%3B', 'draft', text), { source: 'qubit q;', shows: 'frame.from_link{}', from: 'link' });
  assert.deepEqual(startingProgram('#qasm=', 'draft', text), { source: 'draft', shows: '', from: 'draft' });
  const example = startingProgram('', null, text);
  assert.equal(example.from, 'example');
  assert.match(example.source, /cx q\[0\], q\[1\];/);
  assert.equal(example.shows, 'examples.bell_shows{}');
});

test('the versions history begins with where the first text came from', () => {
  const cases = [
    ['#qasm=qubit%20q%3B', 'draft', [{ kind: 'origin', name: 'a link' }]],
    ['', 'draft', [{ kind: 'origin', name: 'the draft kept here' }, { kind: 'person' }]],
    ['', '', [{ kind: 'origin', name: 'the example Bell pair' }]],
  ];
  for (const [hash, draft, hands] of cases) assert.deepEqual(startingHands(startingProgram(hash, draft, text), 'Bell pair'), hands, `${hash}|${draft}`);
});

test('the signer line shows the first 32 characters and whose key it is', () => {
  const did = 'did:key:z6Mk0123456789abcdefghijklmnopqrstuvwxyz';
  assert.equal(signerLine(did, true), 'Signs as did:key:z6Mk0123456789abcdefghij… (this computer’s key)');
  assert.equal(signerLine(did, false), 'Signs as did:key:z6Mk0123456789abcdefghij… (a key made for this browser)');
});

test("the engine's signer is remembered and shown; no did leaves the line empty and no signer kept", () => {
  const { did } = engineAnswer('signer');
  const state = frameState({ desktop: true, service: false });
  assert.equal(state.signed(''), null);
  assert.equal(state.ownSigner(), null);
  assert.equal(state.signed(did), signerLine(did, true));
  assert.equal(state.ownSigner(), did);
});

test('where runs go: only the three segments; a run keeps its name only while its text is unchanged', () => {
  const state = frameState({ desktop: false, service: true });
  assert.equal(state.where(), 'local');
  assert.equal(state.choose('hardware'), true);
  assert.equal(state.choose('moon'), false);
  assert.equal(state.where(), 'hardware');
  state.nameAs('Bell pair', 'bell text');
  assert.equal(state.runName('bell text'), 'Bell pair');
  assert.equal(state.runName('bell text edited'), null);
  state.nameAs(null, 'bell text');
  assert.equal(state.runName('bell text'), null);
});

test("the service's receipt key, or none; a review blocks only while its guard says so", () => {
  const state = frameState({ desktop: false, service: true });
  state.described({ receipt_key: 'k1' });
  assert.equal(state.serviceKey(), 'k1');
  state.described({});
  assert.equal(state.serviceKey(), null);
  assert.equal(state.reviewOpen(), false);
  let open = true;
  state.reviewGuard(() => open);
  assert.equal(state.reviewOpen(), true);
  open = false;
  assert.equal(state.reviewOpen(), false);
});
