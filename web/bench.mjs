// The page build's benchmark: builds the page into a folder of its own and prints the size
// of every script, plain (minified) and as the executable carries it (Brotli), then what the
// entry script loads before the page can show the editor, against its budget (280 KB,
// `ENTRY_BUDGET_BYTES`, which build.test.js enforces).
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { ENTRY_BUDGET_BYTES, ENTRY_SCRIPT, buildPage, entryBytes, loadedWith } from './build.mjs';

const brotli = (bytes) =>
  brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_LGWIN]: 22 },
  }).length;
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;

// The modules of a script by package (node_modules) or by source folder.
function holds(modules) {
  const groups = new Set();
  for (const path of modules) {
    const inPackage = path.match(/node_modules\/((?:@[^/]+\/)?[^/]+)/);
    groups.add(inPackage ? inPackage[1] : path.replace(/^src\//, ''));
  }
  return [...groups];
}

const folder = await mkdtemp(join(tmpdir(), 'velmora-bench-'));
try {
  const { outdir, scripts } = await buildPage(folder);
  const rows = [];
  for (const [file, script] of Object.entries(scripts).sort(([a], [b]) => a.localeCompare(b))) {
    rows.push({ file, bytes: script.bytes, brotli: brotli(await readFile(join(outdir, file))) });
  }
  const width = Math.max(...rows.map((r) => r.file.length));
  console.log('page build: every script, minified and as carried (Brotli)');
  for (const row of rows) console.log(`  ${row.file.padEnd(width)}  ${kb(row.bytes).padStart(9)}  ${kb(row.brotli).padStart(9)}`);

  const entry = loadedWith(scripts, ENTRY_SCRIPT);
  const entryMinified = entryBytes(scripts);
  const entryBrotli = rows.filter((r) => entry.includes(r.file)).reduce((sum, r) => sum + r.brotli, 0);
  console.log(`entry chunk: ${ENTRY_SCRIPT} and the chunks it imports before it runs (${entry.join(', ')})`);
  console.log(`  ${kb(entryMinified)} minified (budget ${kb(ENTRY_BUDGET_BYTES)}), ${kb(entryBrotli)} as carried`);
  console.log(`  holds: ${holds(entry.flatMap((file) => scripts[file].modules)).join(', ')}`);
  // npm test holds the entry to its budget; here the figure is only told, so that a page over
  // it never keeps `make bench` from the benchmarks that follow.
  if (entryMinified > ENTRY_BUDGET_BYTES) console.log(`  over budget by ${entryMinified - ENTRY_BUDGET_BYTES} bytes`);
} finally {
  await rm(folder, { recursive: true, force: true });
}
