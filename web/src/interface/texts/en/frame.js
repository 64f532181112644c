// The frame area's words the page needs from its start: the header, the footer, the program
// pane and the editor. The words only the panes, the views and the job settings (a module
// loaded as the frame starts) use are in frame-panes.js, loaded with the first of them to open.
export default {
  _meta: { locale: 'en', area: 'frame', translation: 'source' },

  // The header, the footer and the frame's own sentences.
  'frame.run': '▶ Run',
  'frame.this_computer': 'This computer',
  'frame.this_browser': 'This browser',
  'frame.the_service': 'The service',
  'frame.velmora': 'Velmora',
  'frame.run_on': 'Run on',
  'frame.choose_first': 'Choose on the proposal under review first.',
  'frame.from_link': 'The program from the link.',
  'frame.signs_as': 'Signs as {did}… ({whose})',
  'frame.key_made_browser': 'a key made for this browser',
  'frame.service_silent': 'The service did not answer',
  'frame.hardware_unloaded': 'Runs on your hardware could not be loaded: {error}',
  'frame.machine_assisted':
    "This interface's words are a machine-assisted translation, to be reviewed by a fluent reader.",

  // The program and circuit panes.
  'frame.program': 'Program',
  'frame.review_label': 'A proposal to review',
  'frame.open': 'Open',
  'frame.save': 'Save',
  'frame.copy_link': 'Copy link',
  'frame.copy_link_title': 'A link with the program in its fragment, which no server sees',

  // The editor and the language list.
  'frame.editor_label': 'The OpenQASM program. Tab indents; press Escape, then Tab, to leave the editor',
  'frame.pane_loading': 'Loading…',
  'frame.pane_unloaded': 'This part of the page could not be loaded: {error}',
  'frame.language': 'Language',
  'frame.reloading': 'Loading the page in {language}: it takes no keys until it is back.',

  // Where a program in the editor came from, as its versions record it.
  'frame.origin_example': 'the example {title}',
  'frame.origin_link': 'a link',
  'frame.origin_draft': 'the draft kept here',

  // The run and the result view.
  'frame.key_computer': 'this computer’s key',
};
