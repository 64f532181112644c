// The engine worker of the browser host. The engine package's address comes with every
// message and is imported when the first message arrives, so the build never bundles it.

let loaded = null;
let loadedFrom = null;

// One load per worker: a message that arrives while the package loads waits for the same
// load, and a load that failed fails every later message with the same error.
function loadPackage(address) {
  if (!loaded) {
    loadedFrom = address;
    loaded = (async () => {
      const pkg = await import(address);
      if (typeof pkg.default === 'function') await pkg.default();
      return pkg;
    })();
  }
  return loaded;
}

// least form: the operations of the engine package are not wired yet; every operation
// answers that it does not exist here.
async function answer(pkg, message) {
  throw new Error(`no operation ${message.op}`);
}

let queue = Promise.resolve();

self.onmessage = (event) => {
  const message = event.data ?? {};
  queue = queue.then(async () => {
    try {
      const pkg = await loadPackage(message.pkg ?? loadedFrom);
      self.postMessage({ id: message.id, ok: true, value: await answer(pkg, message) });
    } catch (error) {
      self.postMessage({ id: message.id, ok: false, error: String(error?.message ?? error) });
    }
  });
};
