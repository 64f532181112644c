// Random bytes from the browser's cryptographic source, and bytes as hexadecimal digits.

export const hexOf = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

export const randomBytes = (count, random = globalThis.crypto) => random.getRandomValues(new Uint8Array(count));
