// The page's engine clients: the desktop bridge and the browser engine worker, each offering
// the operations of one table and `where`. The job-service client (service.js), for a page
// that names a service, is loaded apart.
import { browserClient } from './browser.js';
import { desktopClient, shellInvoke } from './desktop.js';

export { CANCELLED } from './operations.js';
export { BROWSER_WHERE, DID_NOT_LOAD, browserClient, memoryBudget } from './browser.js';
export { DESKTOP_WHERE, desktopClient, shellInvoke } from './desktop.js';

// The engine of this host: the application's commands when the page is in the desktop
// window, else the engine worker with the package and worker script at these addresses.
export function baseEngine({ pkg, script, scope = globalThis } = {}) {
  const invoke = shellInvoke(scope);
  return invoke ? desktopClient(invoke) : browserClient({ pkg, script });
}
