// The page's engine clients: the desktop bridge and the browser engine worker, each offering
// the operations of one table and `where`. Each is made with its first operation, its module
// and the table loaded then: the page's first script holds only the names below. The
// job-service client (service.js), for a page that names a service, is loaded apart.
import { BROWSER_WHERE, DESKTOP_WHERE, shellInvoke } from './hosts.js';

export { CANCELLED } from './failures.js';
export { BROWSER_WHERE, DESKTOP_WHERE, shellInvoke } from './hosts.js';

// The operations of the table in operations.js by name: those of every host, then those of
// the desktop alone (the browser's worker has none of them). Each client also has `cancel`,
// and the desktop's `keptRun` and `keptRunning` (desktop.js). index.test.js holds these to the table.
export const EVERY_HOST = [
  'run', 'plan', 'methods', 'lint', 'lintWith', 'critique', 'critiqueWith', 'draw', 'layout', 'verify',
  'equivalent', 'convert', 'variants', 'shortcuts', 'compile', 'targets', 'target', 'targetPlace', 'estimate',
  'estimateVerify', 'qec', 'pulse', 'landscape', 'verdict', 'repair', 'instantiate', 'discoverEvaluate',
  'discoverStart', 'discoverSubmit', 'discoverSearch', 'discoverNovelty', 'history', 'locks', 'novelty', 'taste',
  'rewrite', 'converge', 'study', 'debug', 'visualEdit', 'picture', 'answer', 'telemetry', 'course',
  'courseLesson', 'courseCheck', 'courseHint', 'signer',
];
export const DESKTOP_ONLY = [
  'saveJob', 'saveProgram', 'chat', 'models', 'modelCredential', 'updateCheck', 'updateInstall',
  'providersList', 'providerJobs', 'providerEstimate', 'runOnProvider', 'providerJob',
];

// A client made when its first operation is asked (make (): a promise of it, asked once): its
// operations by these names, each the made client's, and `where` from the start.
function madeOnFirstCall(where, names, make) {
  let made = null;
  const client = () => (made ??= make());
  const lazy = { where };
  for (const name of names) lazy[name] = (...values) => client().then((c) => c[name](...values));
  return lazy;
}

// The engine of this host: the application's commands when the page is in the desktop
// window, else the engine worker with the package and worker script at these addresses (the
// desktop window never loads the worker's client).
export function baseEngine({ pkg, script, scope = globalThis } = {}) {
  const invoke = shellInvoke(scope);
  if (invoke) {
    const names = [...EVERY_HOST, ...DESKTOP_ONLY, 'cancel', 'keptRun', 'keptRunning'];
    return madeOnFirstCall(DESKTOP_WHERE, names, () => import('./desktop.js').then((m) => m.desktopClient(invoke)));
  }
  return madeOnFirstCall(BROWSER_WHERE, [...EVERY_HOST, 'cancel'], () => import('./browser.js').then((m) => m.browserClient({ pkg, script })));
}
