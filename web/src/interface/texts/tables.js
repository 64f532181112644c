// The text tables of every language, one module per area and language. An area not yet
// written is simply absent; the merge follows the area order either way. The page itself
// takes its areas in parts (../texts/index.js); these whole tables are what the tests read.
import { mergeAreas } from './areas.js';
import enPage from './en/index.js';
import enAnswerViews from './en/answer_views.js';
import enCompileView from './en/compile_view.js';
import enGenerators from './en/generators.js';
import enPredict from './en/predict.js';
import enRecord from './en/record.js';
import enRewriteView from './en/rewrite_view.js';
import enShortcutsView from './en/shortcuts_view.js';
import enUpdate from './en/update.js';
import enVerdictView from './en/verdict_view.js';
import zhPage from './zh-CN/index.js';
import zhAnswerViews from './zh-CN/answer_views.js';
import zhCompileView from './zh-CN/compile_view.js';
import zhGenerators from './zh-CN/generators.js';
import zhPredict from './zh-CN/predict.js';
import zhRecord from './zh-CN/record.js';
import zhRewriteView from './zh-CN/rewrite_view.js';
import zhShortcutsView from './zh-CN/shortcuts_view.js';
import zhUpdate from './zh-CN/update.js';
import zhVerdictView from './zh-CN/verdict_view.js';

export const AREA_TABLES = {
  en: {
    ...enPage,
    answer_views: enAnswerViews,
    compile_view: enCompileView,
    generators: enGenerators,
    predict: enPredict,
    record: enRecord,
    rewrite_view: enRewriteView,
    shortcuts_view: enShortcutsView,
    update: enUpdate,
    verdict_view: enVerdictView,
  },
  'zh-CN': {
    ...zhPage,
    answer_views: zhAnswerViews,
    compile_view: zhCompileView,
    generators: zhGenerators,
    predict: zhPredict,
    record: zhRecord,
    rewrite_view: zhRewriteView,
    shortcuts_view: zhShortcutsView,
    update: zhUpdate,
    verdict_view: zhVerdictView,
  },
};

export { mergeAreas };

export const TABLES = Object.fromEntries(
  Object.entries(AREA_TABLES).map(([locale, areas]) => [locale, mergeAreas(areas)]),
);
