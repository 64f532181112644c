import assert from 'node:assert/strict';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { CHUNK_FOLDER, ENTRY_BUDGET_BYTES, ENTRY_SCRIPT, PAGE_FILES, buildPage, entryBytes, loadedWith, servedFiles } from './build.mjs';
import { STYLE_NONCE_PLACEHOLDER } from './src/shell.js';

let out;
let scripts;
before(async () => {
  ({ outdir: out, scripts } = await buildPage(await mkdtemp(join(tmpdir(), 'velmora-build-'))));
});
after(() => rm(out, { recursive: true, force: true }));

test('the build writes the five files of the page, its chunks, and a source map beside every script', async () => {
  const maps = (names) => names.filter((name) => name.endsWith('.js')).map((name) => `${name}.map`);
  assert.deepEqual((await readdir(out)).sort(), [...PAGE_FILES, ...maps(PAGE_FILES), CHUNK_FOLDER].sort());
  const chunks = (await readdir(join(out, CHUNK_FOLDER))).filter((name) => !name.endsWith('.map'));
  assert.ok(chunks.length > 0);
  assert.deepEqual((await readdir(join(out, CHUNK_FOLDER))).sort(), [...chunks, ...maps(chunks)].sort());
  // The page serves every script the build wrote, and only those.
  const served = await servedFiles(out);
  assert.deepEqual(served.filter((name) => name.endsWith('.js')).sort(), Object.keys(scripts).sort());
  for (const name of Object.keys(scripts)) {
    const map = JSON.parse(await readFile(join(out, `${name}.map`), 'utf8'));
    assert.ok(Array.isArray(map.sources), name);
  }
});

// The modules a script holds, with what it imports before it runs.
const heldBy = (entry) => loadedWith(scripts, entry).flatMap((file) => scripts[file].modules);
// Whether a list of modules holds one, named from this folder (packages found through a link
// are named by the path they were found at).
const holds = (modules, module) => modules.some((m) => m === module || m.endsWith(`/${module}`));

test('the entry script holds the editor and the program pane; every other pane and view opens from a chunk', async () => {
  const entry = heldBy(ENTRY_SCRIPT);
  for (const module of ['src/editor/setup.js', 'src/interface/frame/frame.js', 'src/interface/panes/program/program-pane.js', 'node_modules/@codemirror/view/dist/index.js']) {
    assert.ok(holds(entry, module), `the entry script lacks ${module}`);
  }
  // Each module opened later: absent from the entry, held by a chunk that the entry's code
  // (or a chunk it opens) loads with import().
  const opened = new Set();
  const seen = new Set();
  const visit = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    for (const next of scripts[file].opens) opened.add(next);
    for (const next of [...scripts[file].imports, ...scripts[file].opens]) visit(next);
  };
  visit(ENTRY_SCRIPT);
  for (const module of [
    'src/interface/panes/circuit/circuit-pane.js',
    'src/interface/panes/run/run-view.js',
    'src/interface/panes/program/job-settings.js',
    'src/interface/panes/history/history-pane.js',
    'src/interface/views/shortcuts-view.js',
    'src/interface/views/rewrite-view.js',
    'src/interface/views/compile-view.js',
    'src/editor/tools.js',
    'src/interface/texts/zh-CN/frame.js',
    'src/interface/texts/en/frame-panes.js',
    'src/interface/panes/course/course-pane.js',
    'src/interface/texts/en/course.js',
    'src/interface/frame/circuit-places.js',
    'src/interface/frame/run-road.js',
    'src/interface/frame/rules-road.js',
    'src/interface/frame/smell-fix.js',
    'src/interface/panes/program/open-converted.js',
    'src/interface/panes/program/examples.js',
    'src/interface/panes/program/program-lint.js',
    'src/interface/panes/program/program-files.js',
    'src/interface/frame/frame-operations.js',
    'src/interface/texts/en/examples-later.js',
    'src/interface/texts/en/assistant.js',
    'src/editor/hands.js',
    'node_modules/@codemirror/autocomplete/dist/index.js',
  ]) {
    assert.ok(!holds(entry, module), `the entry script holds ${module}`);
    const chunk = Object.keys(scripts).find((file) => opened.has(file) && holds(scripts[file].modules, module));
    assert.ok(chunk?.startsWith(`${CHUNK_FOLDER}/`), `no chunk opened on demand holds ${module}`);
  }
});

// The frame words left out of the entry must be words only later code asks for: a word the
// entry's own modules ask for would show as its fall-back until the first pane opens.
test("no module of the entry script asks for a frame word that comes with the panes", async () => {
  const { default: later } = await import('./src/interface/texts/en/frame-panes.js');
  const own = heldBy(ENTRY_SCRIPT).filter((m) => m.startsWith('src/') && !/\/texts\/(en|zh-CN)\//.test(m));
  assert.ok(own.length > 0);
  for (const module of own) {
    const source = await readFile(module, 'utf8');
    const asked = Object.keys(later).filter((key) => source.includes(`'${key}'`) || source.includes(`"${key}"`));
    assert.deepEqual(asked, [], module);
  }
});

test('the scripts are minified', async () => {
  for (const name of Object.keys(scripts)) {
    const script = await readFile(join(out, name), 'utf8');
    assert.doesNotMatch(script, /^\s*\/\/ /m, `${name} keeps its comments`);
    assert.doesNotMatch(script, /\n {2,}\S/, `${name} keeps its indentation`);
  }
});

test("the page's one inline style carries the shell's nonce placeholder", async () => {
  const page = await readFile(join(out, 'index.html'), 'utf8');
  const styles = [...page.matchAll(/<style([^>]*)>/g)].map((m) => m[1]);
  assert.deepEqual(styles, [` nonce="${STYLE_NONCE_PLACEHOLDER}"`]);
  assert.ok(!/<script(?![^>]*\bsrc=)/.test(page), 'the page holds an inline script');
});

test('the worker imports the engine package when it runs, never at build time', async () => {
  const worker = await readFile(join(out, 'worker.js'), 'utf8');
  assert.match(worker, /\bimport\(\s*[A-Za-z_$]/, "the package is not imported from an address given at run time");
  assert.doesNotMatch(worker, /^\s*import\s/m);
  assert.doesNotMatch(worker, /kiv_zuverur_ide/);
});

test('the entry script and the chunks it imports before it runs stay within their budget', () => {
  const bytes = entryBytes(scripts);
  const largest = loadedWith(scripts, ENTRY_SCRIPT)
    .map((file) => `${file} ${scripts[file].bytes}`)
    .join(', ');
  assert.ok(bytes <= ENTRY_BUDGET_BYTES, `${bytes} bytes, over the budget of ${ENTRY_BUDGET_BYTES} by ${bytes - ENTRY_BUDGET_BYTES}: ${largest}`);
});
