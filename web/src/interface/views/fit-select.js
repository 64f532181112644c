// A list as wide as the choice it shows, arrow and padding included, rather than as wide as
// its longest choice: a list that may hold a long line (a provider listed with the problem
// that keeps it from being chosen) would otherwise push the header's other controls out of
// their row. Measured again whenever the choice or the fonts change.

// The width a text takes in the font of an element.
function textWidth(text, style) {
  const measure = document.createElement('span');
  Object.assign(measure.style, { position: 'absolute', visibility: 'hidden', whiteSpace: 'pre', font: style.font, letterSpacing: style.letterSpacing });
  measure.textContent = text;
  document.body.append(measure);
  const width = measure.getBoundingClientRect().width;
  measure.remove();
  return width;
}

// Sets the list's width to its chosen choice's text and what the list puts around its text at
// its own width (its widest choice's text taken from that width).
export function fitToChosen(select) {
  // A list not laid out (hidden) has no width to take from; it is fitted when shown.
  if (!select.isConnected || select.options.length === 0 || select.getClientRects().length === 0) return;
  select.style.width = 'auto';
  const style = getComputedStyle(select);
  const widest = Math.max(...[...select.options].map((option) => textWidth(option.text, style)));
  const around = select.getBoundingClientRect().width - widest;
  const chosen = textWidth(select.options[select.selectedIndex]?.text ?? '', style);
  select.style.width = `${Math.ceil(chosen + around)}px`;
}

// Keeps the list fitted: now, at each choice, and once the page's fonts are in.
export function keepFitted(select) {
  const fit = () => fitToChosen(select);
  select.addEventListener('change', fit);
  globalThis.document?.fonts?.ready.then(fit);
  fit();
  return fit;
}
