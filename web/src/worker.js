// The engine worker of the browser host. The engine package's address comes with every
// message and is imported when the first message arrives, so the build never bundles it.
import { workerHost } from './engine/worker-host.js';

const host = workerHost({
  importPackage: (address) => import(address),
  post: (answer) => self.postMessage(answer),
});

self.onmessage = (event) => host.receive(event.data);
