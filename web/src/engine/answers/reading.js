// How the page reads what it is given. Every reader of an engine answer gives one shape:
// {ok: true, value} with what the page reads, or {ok: false, error} with the text the page
// shows for it. A reader never throws for an answer that is not what its command promises;
// it says so in its failure. (The page's entry script carries this module: what only the
// panes use, valueOf, sits in value-of.js.)

// Whether a value is a plain object: not null, not a list. The page reads the engine's
// answers, its stored records and its settings by this one test.
export const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export const answered = (value) => ({ ok: true, value });
export const failed = (error) => ({ ok: false, error });
