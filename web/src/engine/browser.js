// The browser engine worker: the engine built for the browser runs in a module web worker
// ("this browser"); each operation is one message to it, answered by the call's id.
import { SEED_KEY, readStored, writeStored } from '../interface/stores/stored.js';
import { BROWSER_WHERE, CANCELLED, OPERATIONS, callValues, messageOf, picked } from './operations.js';
import { hexOf, randomBytes } from './random.js';

export { BROWSER_WHERE };
export const DID_NOT_LOAD = 'the engine did not load in this browser';

// The browser's signing key seed. It is a throwaway key of this browser alone: it stays in
// local storage because the engine package takes the raw seed bytes (a key the browser
// will not export would be of no use to it), and it is never shown, logged or exported.
export { SEED_KEY };
const SEED_BYTES = 32;

const bytesOf = (hex) => Array.from({ length: hex.length / 2 }, (_, i) => parseInt(hex.slice(2 * i, 2 * i + 2), 16));

// The stored seed when it reads (exactly 64 lower-case hexadecimal digits); else a fresh one,
// stored in its place once what was there is kept aside (a store that refuses keeps it for
// this client only).
export function keySeed({ store, random } = {}) {
  const stored = readStored(SEED_KEY, store);
  if (stored !== null) return bytesOf(stored);
  const fresh = randomBytes(SEED_BYTES, random);
  writeStored(SEED_KEY, hexOf(fresh), store);
  return Array.from(fresh);
}

// The engine's memory budget in MB from the device memory the browser reports (in GB).
export function memoryBudget(deviceMemory) {
  return typeof deviceMemory === 'number' && deviceMemory < 4 ? 512 : 1024;
}

function reportedDeviceMemory() {
  try {
    return globalThis.navigator?.deviceMemory;
  } catch {
    return undefined;
  }
}

const startModuleWorker = (address) => new Worker(address, { type: 'module' });

// pkg: the engine package's address; script: the worker script's address. The remaining
// options stand in for the browser in tests.
export function browserClient({
  pkg,
  script,
  startWorker = startModuleWorker,
  store,
  random,
  deviceMemory = reportedDeviceMemory,
} = {}) {
  let worker = null;
  let seed = null;
  let memoryMb = null;
  let lastId = 0;
  const waiting = new Map();

  function rejectAll(message) {
    const calls = [...waiting.values()];
    waiting.clear();
    for (const call of calls) call.reject(new Error(message));
  }

  function drop() {
    const ended = worker;
    worker = null;
    ended.onmessage = null;
    ended.onerror = null;
    ended.terminate();
  }

  function start() {
    const started = startWorker(script);
    started.onmessage = (event) => {
      if (started !== worker) return;
      const { id, ok, value, error } = event.data ?? {};
      const call = waiting.get(id);
      if (!call) return;
      waiting.delete(id);
      if (ok === true) call.resolve(value);
      else call.reject(new Error(String(error)));
    };
    // The script did not load, or the worker broke: every waiting call fails, and the next
    // call starts a fresh worker.
    started.onerror = (event) => {
      if (started !== worker) return;
      event?.preventDefault?.();
      drop();
      rejectAll(event?.message || DID_NOT_LOAD);
    };
    return started;
  }

  function call(row, values) {
    if (seed === null) {
      seed = keySeed({ store, random });
      memoryMb = memoryBudget(typeof deviceMemory === 'function' ? deviceMemory() : deviceMemory);
    }
    if (worker === null) {
      try {
        worker = start();
      } catch (failure) {
        // The browser refused to start the worker at all (a policy, a bad address).
        return Promise.reject(new Error(messageOf(failure) || DID_NOT_LOAD));
      }
    }
    const id = ++lastId;
    const message = { id, op: row.op, pkg, seed, memoryMb };
    callValues(row, values).forEach((value, i) => {
      message[row.args[i].member] = value;
    });
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve: (value) => resolve(picked(row, value)), reject });
      try {
        worker.postMessage(message);
      } catch (failure) {
        waiting.delete(id);
        reject(new Error(messageOf(failure)));
      }
    });
  }

  const client = { where: BROWSER_WHERE };
  for (const row of OPERATIONS) {
    if (row.op !== null) client[row.name] = (...values) => call(row, values);
  }
  // Ends the worker at once: its waiting calls fail with "cancelled", and the next call
  // starts a fresh worker, which loads the package again and makes its engine from the seed.
  client.cancel = async () => {
    if (worker !== null) drop();
    rejectAll(CANCELLED);
  };
  return client;
}
