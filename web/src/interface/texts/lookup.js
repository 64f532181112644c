// Looking texts up in the tables of one language, with English and then the key itself as
// the fallbacks, and filling in the named placeholders.
import { SOURCE_LOCALE } from './areas.js';

const PLACEHOLDER = /\{([^{}]+)\}/g;

// Every "{name}" whose name has a value becomes the value as text; names without a value
// and braces around anything else stay as they are.
export function fillPlaceholders(template, values) {
  if (!values) return template;
  return template.replace(PLACEHOLDER, (whole, name) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

// The placeholder names a text holds, sorted, each once.
export function placeholderNames(template) {
  return [...new Set([...template.matchAll(PLACEHOLDER)].map((m) => m[1]))].sort();
}

function ownText(table, key) {
  if (!table || key === '_meta' || !Object.prototype.hasOwnProperty.call(table, key)) return undefined;
  const value = table[key];
  return typeof value === 'string' ? value : undefined;
}

// desktop: the page is in the desktop window, where what it keeps is kept in the app, not "in
// this browser": in each language a key with a desktop wording (the key followed by
// "_desktop") reads as that wording.
export const DESKTOP_WORDING = '_desktop';

export function makeLookup(tables, locale, { desktop = false } = {}) {
  const own = tables[locale];
  const source = tables[SOURCE_LOCALE];
  const inTable = (table, key) => (desktop ? ownText(table, key + DESKTOP_WORDING) : undefined) ?? ownText(table, key);
  return function text(key, values) {
    const template = inTable(own, key) ?? inTable(source, key) ?? key;
    return fillPlaceholders(template, values);
  };
}

export function isMachineAssisted(tables, locale) {
  if (locale === SOURCE_LOCALE) return false;
  const translation = tables[locale]?._meta?.translation;
  return typeof translation === 'string' && translation.startsWith('machine-assisted');
}
