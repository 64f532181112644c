// Whether a value is a plain object: not null, not a list. The page reads the engine's
// answers, stored records and settings by this one test.
export const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
