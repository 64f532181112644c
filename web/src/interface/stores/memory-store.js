// A store that keeps texts in a map, as the page's local storage does, for the tests of the
// stored records and of the panes that own them: `refusing` makes every write fail as a full
// store does.
export function memoryStore(initial = {}, { refusing = false } = {}) {
  const map = new Map(Object.entries(initial));
  return {
    map,
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem(key, value) {
      if (refusing) throw new Error('the quota has been exceeded');
      map.set(key, String(value));
    },
  };
}
