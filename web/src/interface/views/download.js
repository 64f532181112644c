// The browser's download of a text: a link to an object address of the text with the
// download name, clicked once, removed, and the address released right after.
import { element } from './dom.js';

export function download(name, body, type) {
  const address = URL.createObjectURL(new Blob([body], { type }));
  const link = element('a', { href: address, download: name, hidden: true });
  document.body.append(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(address);
}
