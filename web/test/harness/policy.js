// The window's content security policy, read from the application's configuration
// document, and how the shell widens it for each serving of a page, so that a page test
// runs under what the desktop window enforces.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const CONFIGURATION = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'kiv-quantum-desktop', 'velmora.conf.json');

export const WINDOW_POLICY = JSON.parse(readFileSync(CONFIGURATION, 'utf8')).app.security.csp;

function addSources(directive, sources) {
  const words = directive.split(' ');
  if (!words.includes("'self'")) words.splice(1, 0, "'self'");
  return [...words, ...sources].join(' ');
}

// nonces: the style nonces drawn for this serving; scriptHashes: the hash sources of the
// scripts, worker first, then the main script.
export function widenPolicy(policy, { nonces = [], scriptHashes = [] } = {}) {
  return policy
    .split('; ')
    .map((directive) => {
      if (directive.split(' ')[0] === 'style-src') return addSources(directive, nonces.map((n) => `'nonce-${n}'`));
      if (directive.split(' ')[0] === 'script-src') return addSources(directive, scriptHashes);
      return directive;
    })
    .join('; ');
}
