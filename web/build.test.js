import assert from 'node:assert/strict';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PAGE_FILES, buildPage, readShellNames } from './build.mjs';
import { SHELL_GLOBAL, STYLE_NONCE_PLACEHOLDER } from './src/shell.js';

let out;
before(async () => {
  out = await buildPage(await mkdtemp(join(tmpdir(), 'velmora-build-')));
});
after(() => rm(out, { recursive: true, force: true }));

test('the build writes exactly the five files of the page', async () => {
  assert.deepEqual((await readdir(out)).sort(), [...PAGE_FILES].sort());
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

test("the page's code names the global object and the placeholder as the shell's header does", async () => {
  assert.deepEqual(await readShellNames(), { global: SHELL_GLOBAL, placeholder: STYLE_NONCE_PLACEHOLDER });
});
