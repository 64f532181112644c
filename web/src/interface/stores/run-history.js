// The run history: the newest runs kept in the page's own database, and the same entries in
// memory for the life of the page, which is what the person sees when the database cannot be
// opened or read (private browsing, storage switched off). A failure of the database is
// never reported: the memory list answers instead. Anything can write the database: an entry
// is read whole before it is shown or used, and one that does not read is left in the
// database as it is, never shown, used, written over or let go to make room (only Clear
// empties it). What an entry holds beside the members this page reads (a later page's, and
// the job's own members the list does not take up) survives a run kept again under its key.
import { fields, object, orNull, readShape, text, whole } from './record-shape.js';
import { withBeside } from './set-aside.js';

export const HISTORY_DATABASE = 'kiv-velmora';
export const HISTORY_VERSION = 1;
export const HISTORY_STORE = 'jobs';
export const HISTORY_LIMIT = 200;

function requestDone(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// Settles when the transaction ends; a failure is also answered by whoever awaits it, so an
// early way out that never awaits it leaves no unhandled rejection behind.
function transactionDone(transaction) {
  const done = new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error ?? new Error('the history transaction was aborted'));
  });
  // Silent on purpose: the one who awaits `done` hears its failure; this only keeps a way out
  // that never awaits it (a failed read before the end) from leaving an unhandled rejection.
  done.catch(() => {});
  return done;
}

function openDatabase(factory) {
  return new Promise((resolve, reject) => {
    const request = factory.open(HISTORY_DATABASE, HISTORY_VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(HISTORY_STORE)) db.createObjectStore(HISTORY_STORE, { keyPath: 'key' });
    };
    request.onsuccess = () => {
      const db = request.result;
      // Another page asking for a newer version gets its way; this page goes on in memory.
      db.onversionchange = () => db.close();
      resolve(db);
    };
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('the history database is held open elsewhere'));
  });
}

const newestFirst = (a, b) => b.saved - a.saved;

// An entry as the run view keeps it: its key, when it was saved, where it ran, its title and
// the whole job as the engine answered it, whose members the list and the result view take up
// of their kinds: its status, method and why texts, its request (with its program) and its
// result objects or none.
const JOB = fields({}, { status: text, method: text, why: text, request: orNull(fields({}, { qasm: text })), result: orNull(object) });
const ENTRY = fields({ key: text, saved: whole(), where: text, job: JOB }, { title: text });
export const entryReads = (entry) => readShape(ENTRY, entry).ok;

// factory: answers the page's IndexedDB factory; reaching it may itself throw.
export function createRunHistory({ factory = () => globalThis.indexedDB } = {}) {
  let memory = [];
  let database = null;
  // The entries of the database that did not read when it was last listed.
  let unread = [];

  function db() {
    if (!database) {
      database = (async () => {
        const idb = factory();
        if (!idb) throw new Error('this page has no database');
        return openDatabase(idb);
      })();
    }
    return database;
  }

  // The entry to put where `held` (or nothing) is kept under its key: the entry with what the
  // one held there holds beside the members this page reads; beside one that does not read,
  // which stays as it is, under a key of its own (its key and the time it was saved).
  function placed(entry, held) {
    if (held === undefined) return entry;
    const read = readShape(ENTRY, held);
    if (!read.ok) return { ...entry, key: `${entry.key}@${entry.saved}` };
    return withBeside(entry, read.beside)[0];
  }

  async function add(given) {
    let entry = given;
    memory = [entry, ...memory.filter((kept) => kept.key !== entry.key)].slice(0, HISTORY_LIMIT);
    try {
      const handle = await db();
      const tx = handle.transaction(HISTORY_STORE, 'readwrite');
      const done = transactionDone(tx);
      const store = tx.objectStore(HISTORY_STORE);
      entry = placed(given, await requestDone(store.get(given.key)));
      if (entry.key !== given.key) memory = [entry, ...memory.filter((kept) => kept !== given)];
      store.put(entry);
      const all = (await requestDone(store.getAll())).filter(entryReads);
      if (all.length > HISTORY_LIMIT) {
        for (const old of all.sort(newestFirst).slice(HISTORY_LIMIT)) store.delete(old.key);
      }
      await done;
    } catch {
      // The memory list already holds the entry.
    }
  }

  async function list() {
    try {
      const handle = await db();
      const tx = handle.transaction(HISTORY_STORE, 'readonly');
      const all = await requestDone(tx.objectStore(HISTORY_STORE).getAll());
      unread = all.filter((entry) => !entryReads(entry));
      return all.filter(entryReads).sort(newestFirst);
    } catch {
      return memory.slice();
    }
  }

  async function clear() {
    memory = [];
    unread = [];
    try {
      const handle = await db();
      const tx = handle.transaction(HISTORY_STORE, 'readwrite');
      const done = transactionDone(tx);
      tx.objectStore(HISTORY_STORE).clear();
      await done;
    } catch {
      // Nothing to keep: the memory list is empty already.
    }
  }

  // unreadable (): the entries that did not read when the database was last listed.
  return { add, list, clear, unreadable: () => unread.slice() };
}
