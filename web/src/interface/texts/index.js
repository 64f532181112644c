// The page's texts: the language is chosen once, when the script loads, and every word of
// the interface is looked up in it.
import { LANGUAGE_NAMES } from './areas.js';
import { chooseLocale } from './locale.js';
import { isMachineAssisted, makeLookup } from './lookup.js';
import { TABLES } from './tables.js';
import { readStored, writeStored } from '../stored.js';

const LOCALE_KEY = 'kiv.velmora.locale';

// The browser's preferred languages, or its one language when it gives no list.
function preferredLanguages() {
  const nav = globalThis.navigator;
  if (!nav) return [];
  if (nav.languages && nav.languages.length > 0) return Array.from(nav.languages);
  return nav.language ? [nav.language] : [];
}

function pageLocale() {
  if (typeof document === 'undefined') return 'en';
  const root = document.getElementById('velmora');
  return chooseLocale(
    {
      rootLang: root ? root.getAttribute('data-lang') : null,
      stored: readStored(LOCALE_KEY),
      languages: preferredLanguages(),
    },
    TABLES,
  );
}

const LOCALE = pageLocale();
if (typeof document !== 'undefined') document.documentElement.lang = LOCALE;

export function currentLocale() {
  return LOCALE;
}

export const text = makeLookup(TABLES, LOCALE);

export function machineAssisted() {
  return isMachineAssisted(TABLES, LOCALE);
}

// Keeps the choice and reloads the page, which then builds itself in that language.
export function setLocale(locale, reload = () => globalThis.location.reload()) {
  if (!Object.prototype.hasOwnProperty.call(TABLES, locale)) return;
  writeStored(LOCALE_KEY, locale);
  reload();
}

// The header's language list: every language that has a table, the current one selected.
export function languageList() {
  const select = document.createElement('select');
  select.id = 'vl-lang';
  select.className = 'vl-select';
  select.setAttribute('aria-label', text('frame.language'));
  for (const locale of Object.keys(TABLES)) {
    const option = document.createElement('option');
    option.value = locale;
    option.textContent = LANGUAGE_NAMES[locale] ?? locale;
    option.selected = locale === LOCALE;
    select.append(option);
  }
  select.addEventListener('change', () => {
    if (select.value !== LOCALE) setLocale(select.value);
  });
  return select;
}
