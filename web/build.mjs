// Builds the five files of the page into dist/ (or the folder given): the main script with
// the editor ahead of the interface, the engine worker, the page and its two style sheets.
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { SHELL_GLOBAL, STYLE_NONCE_PLACEHOLDER } from './src/shell.js';

const here = dirname(fileURLToPath(import.meta.url));
const src = join(here, 'src');

export const PAGE_FILES = ['index.html', 'tokens.css', 'velmora.css', 'velmora.js', 'worker.js'];

// The page source marks where the shell's nonce goes; the placeholder itself comes from the
// shell's header of shared names.
const NONCE_MARK = '@STYLE_NONCE@';

const SHELL_NAMES_HEADER = join(here, '..', 'kiv-quantum-desktop', 'src', 'main', 'shell_names.hpp');

// The global object's name and the style nonce placeholder, as the shell's header writes them.
export async function readShellNames() {
  const header = await readFile(SHELL_NAMES_HEADER, 'utf8');
  const constant = (name) => {
    const found = header.match(new RegExp(`\\b${name}\\s*=\\s*"([^"]*)"`));
    if (!found) throw new Error(`${SHELL_NAMES_HEADER}: no ${name}`);
    return found[1];
  };
  return { global: constant('kGlobalObject'), placeholder: constant('kStyleNoncePlaceholder') };
}

// A page whose code names the global object or the placeholder otherwise than the shell
// would never find the shell, or would carry a nonce the shell never replaces.
async function sharedNames() {
  const names = await readShellNames();
  if (names.global !== SHELL_GLOBAL || names.placeholder !== STYLE_NONCE_PLACEHOLDER) {
    throw new Error(`src/shell.js names ${SHELL_GLOBAL} and ${STYLE_NONCE_PLACEHOLDER}; the shell names ${names.global} and ${names.placeholder}`);
  }
  return names;
}

async function writePage(outdir, placeholder) {
  const page = await readFile(join(src, 'index.html'), 'utf8');
  if (!page.includes(NONCE_MARK)) throw new Error(`index.html: no ${NONCE_MARK} for the style nonce`);
  await writeFile(join(outdir, 'index.html'), page.replaceAll(NONCE_MARK, placeholder));
}

export async function buildPage(outdir = join(here, 'dist')) {
  const names = await sharedNames();
  await mkdir(outdir, { recursive: true });
  await esbuild.build({
    entryPoints: { velmora: join(src, 'velmora.js'), worker: join(src, 'worker.js') },
    outdir,
    // The bundle names each module's path in a comment, relative to the working folder:
    // fixing that folder makes the same sources give the same bytes from any caller
    // (the desktop build runs this from its build folder, npm from here).
    absWorkingDir: here,
    bundle: true,
    format: 'esm',
    target: 'es2022',
    charset: 'utf8',
    logLevel: 'warning',
  });
  await writePage(outdir, names.placeholder);
  await copyFile(join(src, 'tokens.css'), join(outdir, 'tokens.css'));
  await copyFile(join(src, 'velmora.css'), join(outdir, 'velmora.css'));
  return outdir;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const outdir = await buildPage(process.argv[2] ? resolve(process.argv[2]) : undefined);
  console.log(`built ${PAGE_FILES.join(', ')} in ${outdir}`);
}
