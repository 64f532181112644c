// The did:key of an Ed25519 public key as a receipt names it (64 hexadecimal digits): the
// page names a seal's signer with it where no engine does, as in a plain browser.
const BASE58 = '123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz';
const KEY_TEXT = /^[0-9a-f]{64}$/;

// The did:key ("did:key:z" and the base-58 digits of the Ed25519 key's multicodec 0xed 0x01
// and its 32 bytes), or null for a text that is not such a key.
export function didOfKey(hex) {
  if (typeof hex !== 'string' || !KEY_TEXT.test(hex)) return null;
  const bytes = [0xed, 0x01, ...Array.from({ length: 32 }, (_, i) => parseInt(hex.slice(2 * i, 2 * i + 2), 16))];
  // Base-58 digits, least significant first, grown one byte at a time; the first byte is
  // never zero, so no leading ones are written.
  const digits = [];
  for (const byte of bytes) {
    let carry = byte;
    for (let i = 0; i < digits.length; i += 1) {
      carry += digits[i] * 256;
      digits[i] = carry % 58;
      carry = Math.floor(carry / 58);
    }
    while (carry > 0) {
      digits.push(carry % 58);
      carry = Math.floor(carry / 58);
    }
  }
  return `did:key:z${digits.reverse().map((d) => BASE58[d]).join('')}`;
}
