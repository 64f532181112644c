import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { STYLE_NONCE_PLACEHOLDER } from '../../src/shell.js';
import { WINDOW_POLICY } from './policy.js';
import { startPageServer } from './server.js';

// A page with two nonce places, to see that each occurrence gets its own nonce.
const FILES = {
  'index.html': `<html><head><style nonce="${STYLE_NONCE_PLACEHOLDER}"></style><style nonce="${STYLE_NONCE_PLACEHOLDER}"></style></head><body><main id="velmora"></main></body></html>`,
  'tokens.css': ':root{}',
  'velmora.css': '.vl{}',
  'velmora.js': 'console.log("main")',
  'worker.js': 'console.log("worker")',
  'chunks/pane-B.js': 'export const b = 2;',
  'chunks/pane-A.js': 'export const a = 1;',
};

let dist;
let server;
before(async () => {
  dist = await mkdtemp(join(tmpdir(), 'velmora-serve-'));
  await mkdir(join(dist, 'chunks'));
  for (const [name, text] of Object.entries(FILES)) await writeFile(join(dist, name), text);
  // A source map beside a chunk is not served as a script.
  await writeFile(join(dist, 'chunks', 'pane-A.js.map'), '{}');
  server = await startPageServer({ dist });
});
after(async () => {
  await server.close();
  await rm(dist, { recursive: true, force: true });
});

const directive = (policy, name) => policy.split('; ').find((d) => d.startsWith(`${name} `));
const sha = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;

test('every serving draws a fresh nonce per placeholder and its policy names exactly those', async () => {
  const seen = [];
  for (let i = 0; i < 2; i++) {
    const answer = await fetch(server.url('/index.html'));
    const page = await answer.text();
    const nonces = [...page.matchAll(/nonce="(\d+)"/g)].map((m) => m[1]);
    assert.equal(nonces.length, 2);
    assert.ok(!page.includes(STYLE_NONCE_PLACEHOLDER));
    const style = directive(answer.headers.get('content-security-policy'), 'style-src');
    assert.equal(style, `style-src 'self' 'unsafe-inline' ${nonces.map((n) => `'nonce-${n}'`).join(' ')}`);
    seen.push(...nonces);
  }
  assert.equal(new Set(seen).size, 4);
});

test("the policy's script sources are the page's own origin, then the worker's, the main script's and the chunks' hashes", async () => {
  const policy = (await fetch(server.url('/'))).headers.get('content-security-policy');
  const scripts = ['worker.js', 'velmora.js', 'chunks/pane-A.js', 'chunks/pane-B.js'];
  assert.equal(directive(policy, 'script-src'), `script-src 'self' ${scripts.map((name) => sha(FILES[name])).join(' ')}`);
  for (const name of ['default-src', 'img-src', 'connect-src', 'worker-src']) {
    assert.equal(directive(policy, name), directive(WINDOW_POLICY, name));
  }
});

test('an address that names no file answers the page, as a page', async () => {
  for (const path of ['/', '/pkg/kiv_zuverur_ide.js', '/index', '/nothing/here/']) {
    const answer = await fetch(server.url(path));
    assert.match(answer.headers.get('content-type'), /^text\/html/, path);
    assert.ok(answer.headers.get('content-security-policy'), path);
    assert.match(await answer.text(), /<main id="velmora"/, path);
  }
  for (const name of ['velmora.js', 'chunks/pane-A.js']) {
    const script = await fetch(server.url(`/${name}`));
    assert.match(script.headers.get('content-type'), /^text\/javascript/);
    assert.equal(script.headers.get('content-security-policy'), null);
    assert.equal(await script.text(), FILES[name]);
  }
  assert.match((await fetch(server.url('/chunks/pane-A.js.map'))).headers.get('content-type'), /^text\/html/);
});

test('root attributes set by a test reach the served page', async () => {
  server.setRootAttributes({ 'data-lang': 'zh-CN', 'data-service': 'https://a"b' });
  const page = await (await fetch(server.url('/index.html'))).text();
  server.setRootAttributes({});
  assert.match(page, /<main id="velmora" data-lang="zh-CN" data-service="https:\/\/a&quot;b">/);
});
