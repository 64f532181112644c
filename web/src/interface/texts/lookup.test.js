import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fillPlaceholders, isMachineAssisted, makeLookup } from './lookup.js';
import { TABLES } from './tables.js';

test('placeholders with a value are filled; others and stray braces stay', () => {
  const cases = [
    ['{qubits} qubits · {gates} gates', { qubits: 3 }, '3 qubits · {gates} gates'],
    ['{n} and {n} again', { n: 0 }, '0 and 0 again'],
    ['{a}{b}', { a: 'x', b: null }, 'xnull'],
    ['{} and {not passed} and {{x}}', { x: 1 }, '{} and {not passed} and {1}'],
    ['no values', undefined, 'no values'],
    ['{toString}', {}, '{toString}'],
    ['{x}', { x: '{y}', y: 'no second pass' }, '{y}'],
  ];
  for (const [template, values, expected] of cases) {
    assert.equal(fillPlaceholders(template, values), expected, template);
  }
});

test('the lookup falls back from Simplified Chinese to English to the key', () => {
  const tables = {
    en: { _meta: { translation: 'source' }, 'frame.a': 'A {x}', 'frame.only_en': 'English only' },
    'zh-CN': { _meta: { translation: 'machine-assisted: later' }, 'frame.a': '甲 {x}' },
  };
  const zh = makeLookup(tables, 'zh-CN');
  assert.equal(zh('frame.a', { x: 1 }), '甲 1');
  assert.equal(zh('frame.only_en'), 'English only');
  assert.equal(zh('frame.nowhere'), 'frame.nowhere');
  assert.equal(zh('_meta'), '_meta');
  assert.equal(makeLookup(tables, 'en')('frame.a', { x: 2 }), 'A 2');
});

test('the frame table fills the plan line as the interface shows it, a placeholder not given left as it is', () => {
  assert.equal(makeLookup(TABLES, 'en')('frame.plan', { method: 'Stabilizer tableau' }), 'Stabilizer tableau · {mib} MiB at most');
});

test('only a non-English table marked machine-assisted counts as machine-assisted', () => {
  assert.equal(isMachineAssisted(TABLES, 'en'), false);
  assert.equal(isMachineAssisted(TABLES, 'zh-CN'), true);
  const reviewed = { en: TABLES.en, 'zh-CN': { _meta: { translation: 'reviewed' } } };
  assert.equal(isMachineAssisted(reviewed, 'zh-CN'), false);
});

// The desktop keeps what the page keeps in the app: its words say so, where a browser's say
// "this browser".
test('on the desktop a key with a desktop wording reads it in each language; elsewhere the key reads its own', () => {
  const tables = {
    en: { 'course.kept': 'kept only in this browser', 'course.kept_desktop': 'kept only in this app', 'course.other': 'other', 'course.only_en_desktop': 'English' },
    'zh-CN': { 'course.kept': '只保存在这个浏览器中', 'course.kept_desktop': '只保存在本应用中' },
  };
  assert.equal(makeLookup(tables, 'zh-CN', { desktop: true })('course.kept'), '只保存在本应用中');
  assert.equal(makeLookup(tables, 'zh-CN', { desktop: false })('course.kept'), '只保存在这个浏览器中');
  assert.equal(makeLookup(tables, 'en', { desktop: true })('course.other'), 'other');
  assert.equal(makeLookup(tables, 'zh-CN', { desktop: true })('course.only_en'), 'English');
  // Every desktop wording of the page's tables stands beside the key it words for the desktop.
  for (const [locale, table] of Object.entries(TABLES)) {
    for (const key of Object.keys(table).filter((k) => k.endsWith('_desktop') && !k.startsWith('ai.credential'))) {
      assert.equal(typeof table[key.slice(0, -'_desktop'.length)], 'string', `${locale} ${key}`);
    }
  }
});
