// The interface's own code. Loading it fixes the page's language for the life of the page.
import './texts/index.js';
