// Builds the five files of the page into dist/ (or the folder given): the main script with
// the editor ahead of the interface, the engine worker, the page and its two style sheets.
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { STYLE_NONCE_PLACEHOLDER } from './src/shell.js';

const here = dirname(fileURLToPath(import.meta.url));
const src = join(here, 'src');

export const PAGE_FILES = ['index.html', 'tokens.css', 'velmora.css', 'velmora.js', 'worker.js'];

// The page source marks where the shell's nonce goes; the placeholder itself is spelt once,
// in the page's shared names.
const NONCE_MARK = '@STYLE_NONCE@';

async function writePage(outdir) {
  const page = await readFile(join(src, 'index.html'), 'utf8');
  if (!page.includes(NONCE_MARK)) throw new Error(`index.html: no ${NONCE_MARK} for the style nonce`);
  await writeFile(join(outdir, 'index.html'), page.replaceAll(NONCE_MARK, STYLE_NONCE_PLACEHOLDER));
}

export async function buildPage(outdir = join(here, 'dist')) {
  await mkdir(outdir, { recursive: true });
  await esbuild.build({
    entryPoints: { velmora: join(src, 'velmora.js'), worker: join(src, 'worker.js') },
    outdir,
    bundle: true,
    format: 'esm',
    target: 'es2022',
    charset: 'utf8',
    logLevel: 'warning',
  });
  await writePage(outdir);
  await copyFile(join(src, 'tokens.css'), join(outdir, 'tokens.css'));
  await copyFile(join(src, 'velmora.css'), join(outdir, 'velmora.css'));
  return outdir;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const outdir = await buildPage(process.argv[2] ? resolve(process.argv[2]) : undefined);
  console.log(`built ${PAGE_FILES.join(', ')} in ${outdir}`);
}
