// Where the page's words sit in a drawing, for the tests that hold them apart.

// The pairs of texts of a drawing whose boxes meet, as "a" meets "b". Run in the page (its text
// is sent there: it uses nothing but its argument).
export function meetingTexts(svg) {
  const boxes = [...svg.querySelectorAll('text')].map((t) => ({ text: t.textContent, ...t.getBoundingClientRect().toJSON() }));
  const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const met = [];
  for (const [i, a] of boxes.entries()) for (const b of boxes.slice(i + 1)) if (meet(a, b)) met.push(`"${a.text}" meets "${b.text}"`);
  return met;
}

// A face taller than a Latin one, as a Chinese desktop may set every word in, digits too.
export const CJK_FACE = '"Noto Sans CJK SC", sans-serif';
