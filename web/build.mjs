// Builds the page into dist/ (or the folder given): the five files the page is named by (the
// page, its two style sheets, the entry script with the editor and the program pane, the
// engine worker) and the chunks the entry script loads when a pane or view first opens, all
// minified, each script with its source map beside it.
import { copyFile, mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { STYLE_NONCE_PLACEHOLDER } from './src/shell.js';

const here = dirname(fileURLToPath(import.meta.url));
const src = join(here, 'src');

export const PAGE_FILES = ['index.html', 'tokens.css', 'velmora.css', 'velmora.js', 'worker.js'];
// The entry script and the worker are named; the chunks lie in their own folder, named by the
// module that opens them and a hash of their bytes.
export const ENTRY_SCRIPT = 'velmora.js';
export const CHUNK_FOLDER = 'chunks';

// What the entry script and the chunks it imports before it runs may weigh, minified: the
// page's first paint waits for all of it. Every other pane and view loads on first open.
export const ENTRY_BUDGET_BYTES = 280_000;

// The page source marks where the shell's nonce goes; the placeholder is the page's own
// constant (src/shell.js), which the desktop's tests hold to the shell's.
const NONCE_MARK = '@STYLE_NONCE@';

async function writePage(outdir, placeholder) {
  const page = await readFile(join(src, 'index.html'), 'utf8');
  if (!page.includes(NONCE_MARK)) throw new Error(`index.html: no ${NONCE_MARK} for the style nonce`);
  await writeFile(join(outdir, 'index.html'), page.replaceAll(NONCE_MARK, placeholder));
}

const SCRIPT_OPTIONS = {
  // The source maps name each module's path relative to the working folder: fixing that
  // folder makes the same sources give the same bytes from any caller (the desktop build runs
  // this from its build folder, npm from here).
  absWorkingDir: here,
  bundle: true,
  format: 'esm',
  target: 'es2022',
  charset: 'utf8',
  minify: true,
  sourcemap: 'external',
  metafile: true,
  logLevel: 'warning',
};

// The chunk files of a built page, as paths from its folder ("chunks/…js"), sorted.
export async function chunkFiles(outdir) {
  const names = await readdir(join(outdir, CHUNK_FOLDER)).catch(() => []);
  return names.filter((name) => name.endsWith('.js')).sort().map((name) => `${CHUNK_FOLDER}/${name}`);
}

// Every file the page serves: the five it is named by, then its chunks.
export async function servedFiles(outdir) {
  return [...PAGE_FILES, ...(await chunkFiles(outdir))];
}

// Answers the folder and, for every script written ({file: …}), its size in bytes, the scripts
// it imports before it runs, the chunks it opens with import() and the modules it holds.
export async function buildPage(outdir = join(here, 'dist')) {
  await mkdir(outdir, { recursive: true });
  // Chunks are named by their hashes: the last build's would stay beside this one's.
  await rm(join(outdir, CHUNK_FOLDER), { recursive: true, force: true });
  // The entry script and what it loads on demand share their modules through chunks; the
  // worker is built apart, so it stays one file that imports nothing at load.
  const page = await esbuild.build({
    ...SCRIPT_OPTIONS,
    entryPoints: { velmora: join(src, 'velmora.js') },
    outdir,
    splitting: true,
    chunkNames: `${CHUNK_FOLDER}/[name]-[hash]`,
  });
  const worker = await esbuild.build({ ...SCRIPT_OPTIONS, entryPoints: { worker: join(src, 'worker.js') }, outdir });
  await writePage(outdir, STYLE_NONCE_PLACEHOLDER);
  await copyFile(join(src, 'tokens.css'), join(outdir, 'tokens.css'));
  await copyFile(join(src, 'velmora.css'), join(outdir, 'velmora.css'));
  const scripts = {};
  for (const result of [page, worker]) {
    for (const [path, output] of Object.entries(result.metafile.outputs)) {
      if (!path.endsWith('.js')) continue;
      const file = (written) => relative(outdir, resolve(here, written));
      scripts[file(path)] = {
        bytes: output.bytes,
        // The scripts it imports before it runs, and the modules it holds.
        imports: output.imports.filter((i) => i.kind === 'import-statement').map((i) => file(i.path)),
        // The chunks it loads when a pane or view first opens.
        opens: output.imports.filter((i) => i.kind === 'dynamic-import').map((i) => file(i.path)),
        modules: Object.keys(output.inputs),
      };
    }
  }
  return { outdir, scripts };
}

// The scripts a script needs before it runs: itself and, in turn, every script it imports.
export function loadedWith(scripts, entry) {
  const seen = new Set();
  const visit = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    for (const next of scripts[file]?.imports ?? []) visit(next);
  };
  visit(entry);
  return [...seen];
}

// The bytes of the entry script and of the chunks it imports before it runs.
export function entryBytes(scripts) {
  return loadedWith(scripts, ENTRY_SCRIPT).reduce((sum, file) => sum + scripts[file].bytes, 0);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const { outdir } = await buildPage(process.argv[2] ? resolve(process.argv[2]) : undefined);
  console.log(`built ${(await servedFiles(outdir)).join(', ')} in ${outdir}`);
}
