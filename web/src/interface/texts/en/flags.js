export default {
  _meta: { locale: 'en', area: 'flags', translation: 'source' },

  // The features, in the order of the list.
  'flags.critique': 'the engine’s critique on the live diagram',
  'flags.assistant_asks': 'the assistant asks before it proposes, and speaks only when asked',
  'flags.alternatives': 'Alternatives: improve and explore, on the engine’s axes',
  'flags.predict_first': 'predict before a run',
  'flags.workbench': 'the Workbench',
  'flags.rules': 'rules for proposals',
  'flags.shortcuts': 'the classical-shortcut lens',
  'flags.novelty': 'what is new: labels and Found',
  'flags.taste': 'your taste',
  'flags.rewrites': 'the rewrite lens',
  'flags.convergence': 'your own way',

  // The list around them.
  'flags.note_locked':
    'The study you take part in sets the ones it names, so that each can be compared against a control; leave the study to change those.',
  'flags.note': 'Turn any feature off; the Velmora keeps your choice in this browser.',
  'flags.note_desktop': 'Turn any feature off; the Velmora keeps your choice in this app.',
  'flags.title': 'Features',
  'flags.set_aside': 'The feature switches kept in this browser did not read, so every feature is on again. They are set aside in this browser as they were, not deleted; download them to keep them.',
  'flags.set_aside_desktop': 'The feature switches kept in this app did not read, so every feature is on again. They are set aside in this app as they were, not deleted; download them to keep them.',
  'flags.download_set_aside': 'Download the set-aside switches',
  'flags.settings_set_aside': 'A setting kept in this browser (predict first, the course left open, exploring on your own or the language) held a value this page does not read, so it is back to its default. It is set aside in this browser as it was, not deleted; download it to keep it.',
  'flags.settings_set_aside_desktop': 'A setting kept in this app (predict first, the course left open, exploring on your own or the language) held a value this page does not read, so it is back to its default. It is set aside in this app as it was, not deleted; download it to keep it.',
  'flags.download_setting': 'Download the set-aside setting',
};
