// The check every area's tables must pass once the area is written: both languages hold
// the same keys with the same placeholders, each area holds its number of keys, and every
// key belongs to its area.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { test } from 'node:test';
import { AREAS, EXTRA_PREFIXES, LANGUAGE_NAMES, TRANSLATION } from './areas.js';
import { placeholderNames } from './lookup.js';
import { AREA_TABLES, TABLES } from './tables.js';

const textKeys = (table) => Object.keys(table).filter((key) => key !== '_meta').sort();
const expectedCount = Object.fromEntries(AREAS);

test('the area list holds 35 areas and 1411 keys in all', () => {
  assert.equal(AREAS.length, 35);
  assert.equal(AREAS.reduce((sum, [, count]) => sum + count, 0), 1411);
});

test('every language with a table has a name in the language list', () => {
  assert.deepEqual(Object.keys(TABLES).sort(), Object.keys(LANGUAGE_NAMES).sort());
});

test('both languages have written the same areas', () => {
  assert.deepEqual(Object.keys(AREA_TABLES['zh-CN']).sort(), Object.keys(AREA_TABLES.en).sort());
});

// An area written in a language's folder but left out of the list or the tables would never
// be compared with the other language, nor merged into the page's table.
test("every area module of each language's folder is in the area list and the tables", () => {
  const listed = AREAS.map(([area]) => area).sort();
  const parts = new Set(['index.js', 'frame-panes.js', 'examples-later.js']);
  for (const locale of Object.keys(LANGUAGE_NAMES)) {
    const written = readdirSync(new URL(`./${locale}/`, import.meta.url))
      .filter((name) => name.endsWith('.js') && !parts.has(name))
      .map((name) => name.slice(0, -'.js'.length))
      .sort();
    assert.deepEqual(written, listed, locale);
    assert.deepEqual(Object.keys(AREA_TABLES[locale]).sort(), listed, locale);
  }
});

test('the merged tables of both languages hold the same keys', () => {
  assert.deepEqual(textKeys(TABLES['zh-CN']), textKeys(TABLES.en));
});

for (const [area, count] of AREAS) {
  if (!AREA_TABLES.en[area]) continue;
  test(`area ${area}: ${count} keys, the same in both languages, with the same placeholders`, () => {
    const en = AREA_TABLES.en[area];
    const zh = AREA_TABLES['zh-CN'][area];
    assert.deepEqual(textKeys(zh), textKeys(en));
    assert.equal(textKeys(en).length, expectedCount[area]);
    const prefixes = [`${area}.`, ...(EXTRA_PREFIXES[area] ?? [])];
    for (const key of textKeys(en)) {
      assert.ok(prefixes.some((p) => key.startsWith(p)), `${key} does not belong to ${area}`);
      assert.equal(typeof en[key], 'string', key);
      assert.equal(typeof zh[key], 'string', key);
      assert.ok(en[key].length > 0 && zh[key].length > 0, `${key} is empty`);
      assert.deepEqual(placeholderNames(zh[key]), placeholderNames(en[key]), `placeholders of ${key}`);
    }
    assert.deepEqual(en._meta, { locale: 'en', area, translation: TRANSLATION.source });
    assert.deepEqual(zh._meta, { locale: 'zh-CN', area, translation: TRANSLATION.machineAssisted });
  });
}

test('no key is written in two areas', () => {
  const seen = new Map();
  for (const [area, table] of Object.entries(AREA_TABLES.en)) {
    for (const key of textKeys(table)) {
      assert.ok(!seen.has(key), `${key} is in ${seen.get(key)} and ${area}`);
      seen.set(key, area);
    }
  }
});

test('a merged table carries the _meta of its last area', () => {
  const written = AREAS.map(([area]) => area).filter((area) => AREA_TABLES.en[area]);
  const last = written[written.length - 1];
  assert.equal(TABLES.en._meta.area, last);
  assert.equal(TABLES['zh-CN']._meta.area, last);
});

test("the editor's label tells a keyboard user how to leave it, in every language", () => {
  for (const [locale, table] of Object.entries(TABLES)) {
    const label = table['frame.editor_label'];
    assert.match(label, /Escape[^]*Tab/, `${locale}: ${label}`);
  }
});
