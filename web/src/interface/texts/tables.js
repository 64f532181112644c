// The text tables of every language, one module per area and language. An area not yet
// written is simply absent; the merge follows the area order either way. The page itself
// takes its areas in parts (../texts/index.js); these whole tables are what the tests read.
import { mergeAreas } from './areas.js';
import enPage from './en/index.js';
import enCompileView from './en/compile_view.js';
import enEstimateView from './en/estimate_view.js';
import enRewriteView from './en/rewrite_view.js';
import enShortcutsView from './en/shortcuts_view.js';
import enVerdictView from './en/verdict_view.js';
import zhPage from './zh-CN/index.js';
import zhCompileView from './zh-CN/compile_view.js';
import zhEstimateView from './zh-CN/estimate_view.js';
import zhRewriteView from './zh-CN/rewrite_view.js';
import zhShortcutsView from './zh-CN/shortcuts_view.js';
import zhVerdictView from './zh-CN/verdict_view.js';

export const AREA_TABLES = {
  en: {
    ...enPage,
    compile_view: enCompileView,
    estimate_view: enEstimateView,
    rewrite_view: enRewriteView,
    shortcuts_view: enShortcutsView,
    verdict_view: enVerdictView,
  },
  'zh-CN': {
    ...zhPage,
    compile_view: zhCompileView,
    estimate_view: zhEstimateView,
    rewrite_view: zhRewriteView,
    shortcuts_view: zhShortcutsView,
    verdict_view: zhVerdictView,
  },
};

export { mergeAreas };

export const TABLES = Object.fromEntries(
  Object.entries(AREA_TABLES).map(([locale, areas]) => [locale, mergeAreas(areas)]),
);
