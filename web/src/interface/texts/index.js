// The page's texts: the language is chosen once, when the script loads, and every word of
// the interface is looked up in it. The page carries the English areas it needs from its
// start; another language's come in a module of their own before the frame is built
// (`textsReady`), and a view's own area, in both languages, comes with the view's module.
import { LANGUAGE_NAMES, mergeAreas } from './areas.js';
import { chooseLocale } from './locale.js';
import { isMachineAssisted, makeLookup } from './lookup.js';
import startAreas from './en/index.js';
import { readStored, writeStored } from '../stores/stored.js';
import { SHELL_GLOBAL } from '../../shell.js';

// Each language's table as far as its areas are in: the lookup reads these same objects.
const TABLES = Object.fromEntries(Object.keys(LANGUAGE_NAMES).map((locale) => [locale, {}]));
const areasIn = Object.fromEntries(Object.keys(LANGUAGE_NAMES).map((locale) => [locale, {}]));

// byLocale: {locale: {area: table}}. Merges the areas into their languages' tables, in the
// area order; a language without a table is passed over.
export function addAreas(byLocale) {
  for (const [locale, areas] of Object.entries(byLocale)) {
    if (!Object.prototype.hasOwnProperty.call(TABLES, locale)) continue;
    Object.assign(areasIn[locale], areas);
    const table = TABLES[locale];
    for (const key of Object.keys(table)) delete table[key];
    Object.assign(table, mergeAreas(areasIn[locale]));
  }
}

// One view's area in every language: {locale: table}.
export function addArea(area, byLocale) {
  addAreas(Object.fromEntries(Object.entries(byLocale).map(([locale, table]) => [locale, { [area]: table }])));
}

// More keys of an area already in: the area comes in parts when only some of its words are
// needed at the start.
export function addAreaKeys(locale, area, table) {
  addAreas({ [locale]: { [area]: { ...areasIn[locale]?.[area], ...table } } });
}

// The English frame words only the panes and views use, loaded once, with the first of them
// to open (another language's start areas hold its frame area whole). Settles either way: a
// word that did not come falls back as any missing word does.
let paneTexts = null;
export function paneTextsReady() {
  paneTexts ??= import('./en/frame-panes.js').then(
    (module) => addAreaKeys('en', 'frame', module.default),
    () => {},
  );
  return paneTexts;
}

addAreas({ en: startAreas });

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
    LANGUAGE_NAMES,
  );
}

const LOCALE = pageLocale();
if (typeof document !== 'undefined') document.documentElement.lang = LOCALE;

export function currentLocale() {
  return LOCALE;
}

// The desktop window defines the shell's object before the page's scripts run: the page's
// words then say where the desktop keeps things.
const DESKTOP = typeof globalThis[SHELL_GLOBAL]?.core?.invoke === 'function';

export const text = makeLookup(TABLES, LOCALE, { desktop: DESKTOP });

// A count in words: the key's "_one" text for exactly one, else the key's own; the count is
// the placeholder {n}. (A language without plural forms gives both keys the same text.)
export const countText = (key, n, values = {}, lookup = text) => lookup(Number(n) === 1 ? `${key}_one` : key, { ...values, n });

// The start areas of the languages other than English, each loaded only when chosen.
const LATER_AREAS = { 'zh-CN': () => import('./zh-CN/index.js') };

// Settles once the chosen language's start areas are in; should they fail to load, the
// lookup's fall-back to English stands.
export const textsReady = LATER_AREAS[LOCALE]
  ? LATER_AREAS[LOCALE]().then(
      (module) => addAreas({ [LOCALE]: module.default }),
      () => {},
    )
  : Promise.resolve();

export function machineAssisted() {
  return isMachineAssisted(TABLES, LOCALE);
}

// Keeps the choice and reloads the page, which then builds itself in that language.
export function setLocale(locale, reload = () => globalThis.location.reload()) {
  if (!Object.prototype.hasOwnProperty.call(LANGUAGE_NAMES, locale)) return;
  writeStored(LOCALE_KEY, locale);
  reload(locale);
}

// The header's language list: every language that has a table, the current one selected.
// reload (locale): how the page is loaded again once the choice is kept.
export function languageList({ reload } = {}) {
  const select = document.createElement('select');
  select.id = 'vl-lang';
  select.className = 'vl-select';
  select.setAttribute('aria-label', text('frame.language'));
  for (const locale of Object.keys(LANGUAGE_NAMES)) {
    const option = document.createElement('option');
    option.value = locale;
    option.textContent = LANGUAGE_NAMES[locale] ?? locale;
    option.selected = locale === LOCALE;
    select.append(option);
  }
  select.addEventListener('change', () => {
    if (select.value !== LOCALE) setLocale(select.value, reload);
  });
  return select;
}
