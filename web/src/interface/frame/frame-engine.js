import { readSigner } from '../../engine/answers/frame/signer.js';

// An engine client handed to the panes before the client it stands for is made: the
// generator-aware client comes with a module loaded as the frame starts. Every operation
// waits for that client, then is its; `where` is the base client's from the start.
// client (): a promise of the client, settled once.
export function awaitedClient(base, client) {
  const awaited = { where: base.where };
  for (const name of [...Object.keys(base), 'instance']) {
    if (name !== 'where') awaited[name] = (...args) => client().then((c) => c[name](...args));
  }
  return awaited;
}

// The engine's signer as the panes take it: a promise of the did:key text, failing with the
// reason when the engine gives none.
export async function signerOf(engine) {
  const read = readSigner(await engine.signer());
  if (!read.ok) throw new Error(read.error);
  return read.value;
}
