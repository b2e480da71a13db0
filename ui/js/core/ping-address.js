// What may be pinged: the same rule the backend applies before it starts `ping` (letters and
// digits of any script, and - . : [ ] _; at most 253 bytes; square brackets around an IPv6
// literal are dropped; no leading "-", which would reach the program as an option).
export const MAX_CUSTOM_PING_TARGETS = 10;

const HOST_CHARACTERS = /^[\p{Alphabetic}\p{Nd}\p{Nl}\p{No}\-.:[\]_]+$/u;
const encoder = new TextEncoder();

export function isValidPingAddress(address) {
  let text = String(address ?? '').trim();
  if (text.length >= 2 && text.startsWith('[') && text.endsWith(']')) text = text.slice(1, -1);
  if (!text || text.startsWith('-')) return false;
  if (encoder.encode(text).length > 253) return false;
  return HOST_CHARACTERS.test(text);
}
