// A store that keeps texts in a map, as the page's local storage does, for the tests of the
// stored records and of the panes that own them: `refusing` makes every write fail as a full
// store does; `room`, the most characters its keys and values may hold together, makes a
// write past it fail as a store past its quota does.
export function memoryStore(initial = {}, { refusing = false, room = Infinity } = {}) {
  const map = new Map(Object.entries(initial));
  const used = () => [...map].reduce((sum, [key, value]) => sum + key.length + value.length, 0);
  return {
    map,
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem(key, value) {
      const text = String(value);
      const held = map.has(key) ? key.length + map.get(key).length : 0;
      if (refusing || used() - held + key.length + text.length > room) throw new Error('the quota has been exceeded');
      map.set(key, text);
    },
    removeItem: (key) => map.delete(key),
  };
}
