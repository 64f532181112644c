// The window's content security policy and how the shell widens it for each serving of a
// page, so that a page test runs under what the desktop window enforces.

const SERVICE_ORIGIN = 'https://jobs.velmora.invalid';

export const WINDOW_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data:",
  `connect-src 'self' ipc: http://ipc.localhost ${SERVICE_ORIGIN}`,
  "worker-src 'self' blob:",
].join('; ');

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
      if (directive.startsWith('style-src')) return addSources(directive, nonces.map((n) => `'nonce-${n}'`));
      if (directive.startsWith('script-src')) return addSources(directive, scriptHashes);
      return directive;
    })
    .join('; ');
}
