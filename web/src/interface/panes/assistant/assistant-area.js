// The assistant's own words (area "assistant") in both languages: each module of the pane
// that says them imports this one, so that they come with the first of them.
import { addArea } from '../../texts/index.js';
import en from '../../texts/en/assistant.js';
import zh from '../../texts/zh-CN/assistant.js';

addArea('assistant', { en, 'zh-CN': zh });
