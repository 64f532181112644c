import assert from 'node:assert/strict';
import { test } from 'node:test';
import { IDBFactory, IDBObjectStore } from 'fake-indexeddb';
import { HISTORY_DATABASE, HISTORY_LIMIT, HISTORY_STORE, createRunHistory } from './run-history.js';

const entry = (key, saved, title = `run ${key}`) => ({ key, saved, where: 'this computer', title, job: { method: 'exact' } });
// A job as the engine answers it and the run view keeps it.
const honestJob = { status: 'done', method: 'exact', why: '', request: { qasm: 'OPENQASM 3.0; qubit q;', shots: 10 }, result: { counts: { 0: 10 } } };

// Everything the database itself holds, newest first, read apart from the history's own code.
async function storedEntries(factory) {
  const db = await new Promise((resolve, reject) => {
    const request = factory.open(HISTORY_DATABASE, 1);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const all = await new Promise((resolve, reject) => {
    const request = db.transaction(HISTORY_STORE).objectStore(HISTORY_STORE).getAll();
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  db.close();
  return all.sort((a, b) => b.saved - a.saved);
}

test('the same key twice keeps one entry, with the newer time', async () => {
  const factory = new IDBFactory();
  const history = createRunHistory({ factory: () => factory });
  await history.add(entry('digest-a', 1000));
  await history.add(entry('digest-b', 2000));
  await history.add(entry('digest-a', 3000));
  const listed = await history.list();
  assert.deepEqual(listed.map((e) => [e.key, e.saved]), [['digest-a', 3000], ['digest-b', 2000]]);
  assert.deepEqual((await storedEntries(factory)).map((e) => e.key), ['digest-a', 'digest-b']);
});

test('the 201st entry removes the oldest from the store', async () => {
  const factory = new IDBFactory();
  const history = createRunHistory({ factory: () => factory });
  // Saved out of order, so that the oldest is neither the first added nor the first key.
  const times = Array.from({ length: HISTORY_LIMIT + 1 }, (_, i) => 10_000 + ((i * 7919) % 1000) * 10);
  for (const [i, saved] of times.entries()) await history.add(entry(`k${i}`, saved));
  const stored = await storedEntries(factory);
  assert.equal(stored.length, HISTORY_LIMIT);
  const oldest = Math.min(...times);
  assert.ok(!stored.some((e) => e.saved === oldest));
  assert.deepEqual((await history.list()).map((e) => e.key), stored.map((e) => e.key));
});

test('a history opened later lists what an earlier page kept', async () => {
  const factory = new IDBFactory();
  const earlier = createRunHistory({ factory: () => factory });
  await earlier.add({ ...entry('kept', 5), job: honestJob });
  await earlier.add({ ...entry('refused', 4), job: { status: 'failed', why: 'no qubits', request: null, result: null } });
  const later = createRunHistory({ factory: () => factory });
  assert.deepEqual((await later.list()).map((e) => [e.key, e.job]), [['kept', honestJob], ['refused', { status: 'failed', why: 'no qubits', request: null, result: null }]]);
  assert.deepEqual(later.unreadable(), []);
});

test('an entry that does not read is never listed, used or let go to make room; it is told apart and stays as it was', async () => {
  const factory = new IDBFactory();
  const history = createRunHistory({ factory: () => factory });
  const unreadable = [
    { ...entry('a title that is an object', 5), title: { en: 'x' } },
    { ...entry('a time that is a text', 5), saved: '2024-01-01' },
    { ...entry('a time past 2^53', 5), saved: 2 ** 60 },
    { ...entry('a job that is null', 5), job: null },
    { ...entry('a method that is an object', 5), job: { method: { name: 'exact' } } },
    { ...entry('a program that is a list', 5), job: { method: 'exact', request: { qasm: ['qubit q;'] } } },
    { ...entry('a result that is a text', 5), job: { method: 'exact', result: 'done' } },
    { ...entry('no place', 5), where: undefined },
    { key: 'nothing else' },
  ];
  await history.add(entry('kept', 10));
  // Written there by something else than this page.
  await new Promise((resolve, reject) => {
    const request = factory.open(HISTORY_DATABASE, 1);
    request.onsuccess = () => {
      const tx = request.result.transaction(HISTORY_STORE, 'readwrite');
      for (const value of unreadable) tx.objectStore(HISTORY_STORE).put(value);
      tx.oncomplete = () => (request.result.close(), resolve());
      tx.onerror = () => reject(tx.error);
    };
  });
  assert.deepEqual((await history.list()).map((e) => e.key), ['kept']);
  assert.deepEqual(history.unreadable().map((e) => e.key).sort(), unreadable.map((e) => e.key).sort());
  for (let i = 0; i < HISTORY_LIMIT + 1; i += 1) await history.add(entry(`run ${i}`, 100 + i));
  const left = (await storedEntries(factory)).map((e) => e.key);
  assert.equal(left.length, HISTORY_LIMIT + unreadable.length);
  assert.ok(unreadable.every((e) => left.includes(e.key)) && !left.includes('kept'));
});

// Puts entries into the database as another page, or anything else, would.
async function putRaw(factory, values) {
  await new Promise((resolve, reject) => {
    const request = factory.open(HISTORY_DATABASE, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(HISTORY_STORE, { keyPath: 'key' });
    request.onsuccess = () => {
      const tx = request.result.transaction(HISTORY_STORE, 'readwrite');
      for (const value of values) tx.objectStore(HISTORY_STORE).put(value);
      tx.oncomplete = () => (request.result.close(), resolve());
      tx.onerror = () => reject(tx.error);
    };
  });
}

test('a run kept again under the key of an entry keeps what that entry held beside, and never goes over one that does not read', async () => {
  const later = { kept_by: 'a later page', n: 1 };
  const factory = new IDBFactory();
  const held = [
    { ...entry('digest-later', 5), later, job: { ...honestJob, later } },
    { ...entry('digest-unread', 5), saved: '2024-01-01', later },
  ];
  await putRaw(factory, held);
  const history = createRunHistory({ factory: () => factory });
  for (const saved of [10, 20, 30]) {
    await history.add({ ...entry('digest-later', saved), job: honestJob });
    await history.add(entry('digest-unread', saved + 1));
  }
  const stored = await storedEntries(factory);
  assert.deepEqual(stored.find((e) => e.key === 'digest-later'), { ...entry('digest-later', 30), job: { ...honestJob, later }, later });
  assert.deepEqual(stored.find((e) => e.key === 'digest-unread'), held[1]);
  // The new runs are kept beside it and listed; the one that does not read is told apart.
  assert.deepEqual((await history.list()).map((e) => e.key), ['digest-unread@31', 'digest-later', 'digest-unread@21', 'digest-unread@11']);
  assert.deepEqual(history.unreadable(), [held[1]]);
});

test('clear empties the store and the memory list', async () => {
  const factory = new IDBFactory();
  const history = createRunHistory({ factory: () => factory });
  await history.add(entry('a', 1));
  await history.clear();
  assert.deepEqual(await history.list(), []);
  assert.deepEqual(await storedEntries(factory), []);
});

const unavailable = {
  'no database at all': () => undefined,
  'reaching the database throws': () => {
    throw new Error('SecurityError: access to the database is denied');
  },
  'opening throws': () => ({
    open() {
      throw new Error('the database is refused');
    },
  }),
  'opening fails': () => ({
    open() {
      const request = {};
      setTimeout(() => {
        request.error = new Error('the database failed to open');
        request.onerror?.();
      }, 0);
      return request;
    },
  }),
};

for (const [how, factory] of Object.entries(unavailable)) {
  test(`when ${how}, entries live in memory, newest first, one per key, at most ${HISTORY_LIMIT}`, async () => {
    const history = createRunHistory({ factory });
    for (let i = 0; i < HISTORY_LIMIT + 5; i++) await history.add(entry(`k${i % (HISTORY_LIMIT + 2)}`, i));
    const listed = await history.list();
    assert.equal(listed.length, HISTORY_LIMIT);
    assert.deepEqual(listed.slice(0, 3).map((e) => e.saved), [HISTORY_LIMIT + 4, HISTORY_LIMIT + 3, HISTORY_LIMIT + 2]);
    assert.equal(new Set(listed.map((e) => e.key)).size, listed.length);
    await history.clear();
    assert.deepEqual(await history.list(), []);
  });
}

test('a transaction that fails after the add gave up awaiting it leaves no unhandled failure; the memory list answers', async () => {
  const factory = new IDBFactory();
  const history = createRunHistory({ factory: () => factory });
  const unhandled = [];
  const heard = (reason) => unhandled.push(reason);
  process.on('unhandledRejection', heard);
  const { getAll } = IDBObjectStore.prototype;
  // The read before the end fails: its transaction is aborted and the add leaves early.
  IDBObjectStore.prototype.getAll = function abortFirst(...args) {
    this.transaction.abort();
    return getAll.apply(this, args);
  };
  try {
    await history.add(entry('lost', 1));
    await new Promise((resolve) => setTimeout(resolve, 20));
  } finally {
    IDBObjectStore.prototype.getAll = getAll;
    process.off('unhandledRejection', heard);
  }
  assert.deepEqual(unhandled, []);
  assert.deepEqual(await storedEntries(factory), []);
  assert.deepEqual((await history.list()).map((e) => e.key), [], 'the database answers the list: it holds nothing');
});
