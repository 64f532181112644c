import assert from 'node:assert/strict';
import { test } from 'node:test';
import { chooseLocale, normaliseLanguageTag } from './locale.js';
import { TABLES } from './tables.js';

test('language tags normalise to the two tables', () => {
  const cases = [
    ['zh', 'zh-CN'],
    [' zh_CN.UTF-8 ', 'zh-CN'],
    ['zh_SG@pinyin', 'zh-CN'],
    ['zh-Hans-CN', 'zh-CN'],
    ['ZH-hans', 'zh-CN'],
    ['zh-TW', 'en'],
    ['zh-Hant-HK', 'en'],
    ['zh-HK', 'en'],
    ['en-GB', 'en'],
    ['fr', 'en'],
  ];
  for (const [tag, locale] of cases) assert.equal(normaliseLanguageTag(tag), locale, tag);
});

test('the locale comes from the root, then the stored choice, then the preferred languages', () => {
  const cases = [
    [{ languages: ['de-DE', 'zh-TW', 'en-GB'] }, 'en'],
    [{ languages: ['fr', 'zh-Hans-CN'] }, 'zh-CN'],
    [{ languages: ['zh-TW', 'zh'] }, 'zh-CN'],
    [{ languages: ['zh-Hant', 'de'] }, 'en'],
    [{ languages: ['EN-us', 'zh-CN'] }, 'en'],
    [{ languages: [] }, 'en'],
    [{ rootLang: 'zh-CN', stored: 'en', languages: ['en'] }, 'zh-CN'],
    [{ rootLang: 'fr', stored: 'zh-CN', languages: ['en'] }, 'zh-CN'],
    [{ stored: 'fr', languages: ['zh-CN'] }, 'zh-CN'],
    [{ stored: 'fr', languages: ['de'] }, 'en'],
    [{ stored: 'zh-cn', languages: ['en'] }, 'en'],
    [{ stored: 'toString', languages: ['en'] }, 'en'],
  ];
  for (const [inputs, locale] of cases) assert.equal(chooseLocale(inputs, TABLES), locale, JSON.stringify(inputs));
});
