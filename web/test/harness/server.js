// A small server that hands out the built page the way the desktop shell does: the same
// lookup with its fall-backs to the page, and for a page a fresh style nonce for every
// occurrence of the placeholder, named in a widened content security policy.
import { createHash, randomBytes } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';
import { chunkFiles, servedFiles } from '../../build.mjs';
import { STYLE_NONCE_PLACEHOLDER } from '../../src/shell.js';
import { WINDOW_POLICY, widenPolicy } from './policy.js';

// The scripts whose hashes the policy names, in the shell's order: the worker, the entry
// script, then the chunks.
const SCRIPTS_HASHED = ['worker.js', 'velmora.js'];

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
};

function hashSource(bytes) {
  return `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;
}

function freshNonce() {
  return randomBytes(8).readBigUInt64BE().toString(10);
}

function escapeAttribute(value) {
  return String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
}

// dist: the folder of the built page (its five files and its chunks). extra: further files a test needs on the same
// origin, by path without the leading "/" (their bytes).
export async function startPageServer({ dist, extra = {} }) {
  const files = new Map();
  for (const name of await servedFiles(dist)) files.set(name, await readFile(join(dist, name)));
  for (const [name, bytes] of Object.entries(extra)) files.set(name, Buffer.from(bytes));
  const scriptHashes = [...SCRIPTS_HASHED, ...(await chunkFiles(dist))].map((name) => hashSource(files.get(name)));

  let rootAttributes = {};
  const servings = [];

  function choose(path) {
    for (const key of [path, `${path}.html`, `${path}/index.html`, 'index.html']) {
      if (files.has(key)) return key;
    }
    return 'index.html';
  }

  function pageText(key) {
    let html = files.get(key).toString('utf8');
    const attributes = Object.entries(rootAttributes)
      .map(([name, value]) => ` ${name}="${escapeAttribute(value)}"`)
      .join('');
    if (attributes) html = html.replace('<main id="velmora"', `<main id="velmora"${attributes}`);
    const nonces = [];
    html = html.split(STYLE_NONCE_PLACEHOLDER).reduce((page, piece) => {
      const nonce = freshNonce();
      nonces.push(nonce);
      return `${page}${nonce}${piece}`;
    });
    const policy = widenPolicy(WINDOW_POLICY, { nonces, scriptHashes });
    servings.push({ key, nonces, policy, html });
    return { html, policy };
  }

  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    } catch {
      path = '/';
    }
    if (path.endsWith('/')) path = path.slice(0, -1);
    path = path.replace(/^\//, '');
    const key = choose(path);
    const headers = { 'content-type': CONTENT_TYPES[extname(key)] ?? 'application/octet-stream', 'cache-control': 'no-store' };
    let body = files.get(key);
    if (key.endsWith('.html')) {
      const page = pageText(key);
      body = page.html;
      headers['content-security-policy'] = page.policy;
    }
    response.writeHead(200, headers);
    response.end(body);
  });

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;

  return {
    origin,
    url: (path = '/index.html') => `${origin}${path}`,
    // Attributes the root element carries in every later serving (data-lang, data-service…).
    setRootAttributes(attributes) {
      rootAttributes = { ...attributes };
    },
    servings,
    scriptHashes,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
