// The text tables of every language, one module per area and language. An area not yet
// written is simply absent; the merge follows the area order either way.
import { AREAS } from './areas.js';
import enAssistant from './en/assistant.js';
import enFrame from './en/frame.js';
import zhAssistant from './zh-CN/assistant.js';
import zhFrame from './zh-CN/frame.js';

export const AREA_TABLES = {
  en: { assistant: enAssistant, frame: enFrame },
  'zh-CN': { assistant: zhAssistant, frame: zhFrame },
};

// One language's table: the union of its areas in the area order, so that the table's
// `_meta` is that of its last area.
export function mergeAreas(areas) {
  const table = {};
  for (const [name] of AREAS) {
    if (areas[name]) Object.assign(table, areas[name]);
  }
  return table;
}

export const TABLES = Object.fromEntries(
  Object.entries(AREA_TABLES).map(([locale, areas]) => [locale, mergeAreas(areas)]),
);
