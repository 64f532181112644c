// The page's engine clients: the desktop bridge, the browser engine worker and the
// job-service client, each offering the operations of one table and `where`.
import { browserClient } from './browser.js';
import { desktopClient, shellInvoke } from './desktop.js';

export { CANCELLED } from './operations.js';
export { BROWSER_WHERE, DID_NOT_LOAD, browserClient, memoryBudget } from './browser.js';
export { DESKTOP_WHERE, desktopClient, shellInvoke } from './desktop.js';
export { SERVICE_WHERE, serviceClient } from './service.js';

// The engine of this host: the application's commands when the page is in the desktop
// window, else the engine worker with the package and worker script at these addresses.
export function baseEngine({ pkg, script, scope = globalThis } = {}) {
  const invoke = shellInvoke(scope);
  return invoke ? desktopClient(invoke) : browserClient({ pkg, script });
}
