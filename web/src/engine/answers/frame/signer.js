// The engine's signer: the did:key text this host signs as. The clients hand over the text
// itself (the desktop picks the answer's "did", the worker calls the instance's signer).
// Answers {ok: true, value: did} or {ok: false, error}.
export function readSigner(did) {
  if (typeof did !== 'string' || !did.startsWith('did:')) {
    return { ok: false, error: `the engine's signer is not a did text: ${JSON.stringify(did) ?? 'nothing'}` };
  }
  return { ok: true, value: did };
}
