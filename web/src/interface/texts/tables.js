// The text tables of every language, one module per area and language. An area not yet
// written is simply absent; the merge follows the area order either way. The page itself
// takes its areas in parts (../texts/index.js); these whole tables are what the tests read.
import { mergeAreas } from './areas.js';
import enPage from './en/index.js';
import enFramePanes from './en/frame-panes.js';
import enExamplesLater from './en/examples-later.js';
import enAssistant from './en/assistant.js';
import enCircuitSvg from './en/circuit_svg.js';
import enDom from './en/dom.js';
import enAnswerViews from './en/answer_views.js';
import enCompileView from './en/compile_view.js';
import enConverge from './en/converge.js';
import enCourse from './en/course.js';
import enCritiqueView from './en/critique_view.js';
import enDebugger from './en/debugger.js';
import enDevice from './en/device.js';
import enEstimateView from './en/estimate_view.js';
import enFlags from './en/flags.js';
import enGallery from './en/gallery.js';
import enGenerators from './en/generators.js';
import enHardware from './en/hardware.js';
import enKept from './en/kept.js';
import enLandscape from './en/landscape.js';
import enNovelty from './en/novelty.js';
import enPredict from './en/predict.js';
import enPulse from './en/pulse.js';
import enQec from './en/qec.js';
import enRecord from './en/record.js';
import enRewriteView from './en/rewrite_view.js';
import enRules from './en/rules.js';
import enShortcutsView from './en/shortcuts_view.js';
import enStateViews from './en/state_views.js';
import enStudy from './en/study.js';
import enTaste from './en/taste.js';
import enUpdate from './en/update.js';
import enVerdictView from './en/verdict_view.js';
import enVersions from './en/versions.js';
import enVisualEdit from './en/visual_edit.js';
import enWorkbench from './en/workbench.js';
import zhPage from './zh-CN/index.js';
import zhAssistant from './zh-CN/assistant.js';
import zhCircuitSvg from './zh-CN/circuit_svg.js';
import zhDom from './zh-CN/dom.js';
import zhAnswerViews from './zh-CN/answer_views.js';
import zhCompileView from './zh-CN/compile_view.js';
import zhConverge from './zh-CN/converge.js';
import zhCourse from './zh-CN/course.js';
import zhCritiqueView from './zh-CN/critique_view.js';
import zhDebugger from './zh-CN/debugger.js';
import zhDevice from './zh-CN/device.js';
import zhEstimateView from './zh-CN/estimate_view.js';
import zhFlags from './zh-CN/flags.js';
import zhGallery from './zh-CN/gallery.js';
import zhGenerators from './zh-CN/generators.js';
import zhHardware from './zh-CN/hardware.js';
import zhKept from './zh-CN/kept.js';
import zhLandscape from './zh-CN/landscape.js';
import zhNovelty from './zh-CN/novelty.js';
import zhPredict from './zh-CN/predict.js';
import zhPulse from './zh-CN/pulse.js';
import zhQec from './zh-CN/qec.js';
import zhRecord from './zh-CN/record.js';
import zhRewriteView from './zh-CN/rewrite_view.js';
import zhRules from './zh-CN/rules.js';
import zhShortcutsView from './zh-CN/shortcuts_view.js';
import zhStateViews from './zh-CN/state_views.js';
import zhStudy from './zh-CN/study.js';
import zhTaste from './zh-CN/taste.js';
import zhUpdate from './zh-CN/update.js';
import zhVerdictView from './zh-CN/verdict_view.js';
import zhVersions from './zh-CN/versions.js';
import zhVisualEdit from './zh-CN/visual_edit.js';
import zhWorkbench from './zh-CN/workbench.js';

export const AREA_TABLES = {
  en: {
    ...enPage,
    frame: { ...enPage.frame, ...enFramePanes },
    examples: { ...enPage.examples, ...enExamplesLater },
    assistant: enAssistant,
    circuit_svg: enCircuitSvg,
    dom: enDom,
    answer_views: enAnswerViews,
    compile_view: enCompileView,
    converge: enConverge,
    course: enCourse,
    critique_view: enCritiqueView,
    debugger: enDebugger,
    device: enDevice,
    estimate_view: enEstimateView,
    flags: enFlags,
    gallery: enGallery,
    generators: enGenerators,
    hardware: enHardware,
    kept: enKept,
    landscape: enLandscape,
    novelty: enNovelty,
    predict: enPredict,
    pulse: enPulse,
    qec: enQec,
    record: enRecord,
    rewrite_view: enRewriteView,
    rules: enRules,
    shortcuts_view: enShortcutsView,
    state_views: enStateViews,
    study: enStudy,
    taste: enTaste,
    update: enUpdate,
    verdict_view: enVerdictView,
    versions: enVersions,
    visual_edit: enVisualEdit,
    workbench: enWorkbench,
  },
  'zh-CN': {
    ...zhPage,
    assistant: zhAssistant,
    circuit_svg: zhCircuitSvg,
    dom: zhDom,
    answer_views: zhAnswerViews,
    compile_view: zhCompileView,
    converge: zhConverge,
    course: zhCourse,
    critique_view: zhCritiqueView,
    debugger: zhDebugger,
    device: zhDevice,
    estimate_view: zhEstimateView,
    flags: zhFlags,
    gallery: zhGallery,
    generators: zhGenerators,
    hardware: zhHardware,
    kept: zhKept,
    landscape: zhLandscape,
    novelty: zhNovelty,
    predict: zhPredict,
    pulse: zhPulse,
    qec: zhQec,
    record: zhRecord,
    rewrite_view: zhRewriteView,
    rules: zhRules,
    shortcuts_view: zhShortcutsView,
    state_views: zhStateViews,
    study: zhStudy,
    taste: zhTaste,
    update: zhUpdate,
    verdict_view: zhVerdictView,
    versions: zhVersions,
    visual_edit: zhVisualEdit,
    workbench: zhWorkbench,
  },
};

export { mergeAreas };

export const TABLES = Object.fromEntries(
  Object.entries(AREA_TABLES).map(([locale, areas]) => [locale, mergeAreas(areas)]),
);
