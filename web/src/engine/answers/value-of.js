// A reading's value, or its failure thrown as an Error with its text, for a caller whose flow
// already turns a thrown failure into what the page shows (reading.js gives the shape).
export function valueOf(read) {
  if (!read.ok) throw new Error(read.error);
  return read.value;
}
