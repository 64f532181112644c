// Choosing the interface's language from the page, the stored choice and the browser.

// A language tag reduced to one of the two tables: "zh" and the Simplified Chinese tags give
// "zh-CN", every other tag gives "en" (so Traditional Chinese falls through to the caller's
// next preference, see chooseLocale).
export function normaliseLanguageTag(tag) {
  let t = String(tag).trim();
  const cut = t.search(/[.@]/);
  if (cut >= 0) t = t.slice(0, cut);
  t = t.replace(/_/g, '-').toLowerCase();
  if (t === 'zh' || t.startsWith('zh-cn') || t.startsWith('zh-sg') || t.startsWith('zh-hans')) return 'zh-CN';
  return 'en';
}

function hasTable(tables, locale) {
  return typeof locale === 'string' && Object.prototype.hasOwnProperty.call(tables, locale);
}

// rootLang: the root element's data-lang; stored: the stored choice; languages: the
// browser's preferred languages in order.
export function chooseLocale({ rootLang, stored, languages }, tables) {
  if (hasTable(tables, rootLang)) return rootLang;
  if (hasTable(tables, stored)) return stored;
  for (const language of languages || []) {
    const lower = String(language).toLowerCase();
    if (lower.startsWith('zh')) {
      if (normaliseLanguageTag(lower) === 'zh-CN' && hasTable(tables, 'zh-CN')) return 'zh-CN';
    } else if (lower.startsWith('en')) {
      return 'en';
    }
  }
  return 'en';
}
