// The page's engine clients: the desktop bridge and the browser engine worker, each offering
// the operations of one table and `where`. The job-service client (service.js), for a page
// that names a service, is loaded apart.
import { desktopClient, shellInvoke } from './desktop.js';
import { BROWSER_WHERE, OPERATIONS } from './operations.js';

export { BROWSER_WHERE, CANCELLED } from './operations.js';
export { DESKTOP_WHERE, desktopClient, shellInvoke } from './desktop.js';

// The engine worker's client, its module loaded with the first operation asked of it: the
// desktop window never needs it, and the page's first script stays without it. Its
// operations and `where` are those of browser.js's client.
function browserEngine(options) {
  let made = null;
  const client = () => (made ??= import('./browser.js').then((m) => m.browserClient(options)));
  const lazy = { where: BROWSER_WHERE };
  for (const row of OPERATIONS) {
    if (row.op !== null) lazy[row.name] = (...values) => client().then((c) => c[row.name](...values));
  }
  lazy.cancel = () => client().then((c) => c.cancel());
  return lazy;
}

// The engine of this host: the application's commands when the page is in the desktop
// window, else the engine worker with the package and worker script at these addresses.
export function baseEngine({ pkg, script, scope = globalThis } = {}) {
  const invoke = shellInvoke(scope);
  return invoke ? desktopClient(invoke) : browserEngine({ pkg, script });
}
