// The areas of the text tables in the order they are merged (a later area's `_meta`
// replaces an earlier one's), with the number of keys each area holds in every language.
export const AREAS = [
  ['answer_views', 51],
  ['assistant', 7],
  ['circuit_svg', 3],
  ['compile_view', 47],
  ['converge', 13],
  ['course', 49],
  ['critique_view', 17],
  ['debugger', 43],
  ['device', 56],
  ['dom', 7],
  ['estimate_view', 56],
  ['examples', 14],
  ['flags', 21],
  ['frame', 277],
  ['gallery', 49],
  ['generators', 6],
  ['hardware', 41],
  ['kept', 8],
  ['landscape', 34],
  ['novelty', 32],
  ['predict', 23],
  ['pulse', 40],
  ['qec', 75],
  ['record', 11],
  ['rewrite_view', 18],
  ['rules', 19],
  ['shortcuts_view', 35],
  ['state_views', 18],
  ['study', 66],
  ['taste', 56],
  ['update', 6],
  ['verdict_view', 10],
  ['versions', 78],
  ['visual_edit', 16],
  ['workbench', 109],
];

// Key prefixes an area holds besides its own name.
export const EXTRA_PREFIXES = {
  frame: ['method.', 'accuracy.', 'noise.', 'ai.'],
};

export const SOURCE_LOCALE = 'en';

// One language's table: the union of its areas in the area order, so that the table's
// `_meta` is that of its last area.
export function mergeAreas(areas) {
  const table = {};
  for (const [name] of AREAS) {
    if (areas[name]) Object.assign(table, areas[name]);
  }
  return table;
}

// Every locale that has a table, with the name the language list shows for it.
export const LANGUAGE_NAMES = {
  en: 'English',
  'zh-CN': '简体中文',
};

export const TRANSLATION = {
  source: 'source',
  machineAssisted: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
};
