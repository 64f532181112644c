export default {
  _meta: { locale: 'en', area: 'versions', translation: 'source' },

  // Hands: who or what a change came from.
  'versions.hand_person': 'you',
  'versions.hand_assistant': 'the assistant',
  'versions.hand_agent': 'an agent',
  'versions.hand_engine': 'the engine',
  'versions.name_compile': 'Compile',
  'versions.name_rewrite_lens': 'Rewrite lens',
  'versions.name_a_fix': 'a fix',
  'versions.name_blind_search': 'the blind search',
  'versions.name_alternatives': 'Alternatives',
  'versions.hand_origin': 'where it came from',
  'versions.hand_assistant_then_person': 'the assistant, then you',
  'versions.hand_agent_then_person': 'an agent, then you',

  // How a version was made, and the phrase of a version.
  'versions.how_start': 'started',
  'versions.how_edit': 'edited',
  'versions.how_proposal': 'proposed',
  'versions.how_merge': 'merged',
  'versions.made_by': '{how} by {who}',
  'versions.started_from': 'started from {who}',
  'versions.opened_from': 'opened {who}',

  // Counts.
  'versions.change_one': '{n} change',
  'versions.changes': '{n} changes',
  'versions.gate_one': '{n} gate',
  'versions.gates': '{n} gates',
  'versions.line_one': '{n} line',
  'versions.lines': '{n} lines',

  // The pane.
  'versions.hands': 'Who wrote it',
  'versions.hands_title': 'Mark each line and gate with whose hand it is in',
  'versions.download': 'Download',
  'versions.download_title': 'The program and its history, every version sealed',
  'versions.title': 'Versions',
  'versions.intro':
    'Each change, who made it and how. What you type is yours; a proposal you apply is its proposer’s, and only the changes you take reach the program.',

  // The review of a proposal.
  'versions.merge_nothing': '{id} holds nothing the program does not.',
  'versions.proposal_same': 'The proposal is the program as it is.',
  'versions.made_for_earlier': 'For an earlier version of the program: this proposal was made for another text, so nothing was offered; ask for it again.',
  'versions.take_all': 'Take all {n}',
  'versions.take_some': 'Take {n} of {of}',
  'versions.bring_in': 'Bring in {id}',
  'versions.proposal_from': 'A proposal from {who}',
  'versions.review_sum': ' · {changes}{blocked}. Take the ones you want; the program waits until you choose.',
  'versions.blocked_by_your_rules': ', {n} blocked by your rules',
  'versions.at_line': 'at line {line}',
  'versions.blocked_why': 'Blocked: {why}.',
  'versions.not_now': 'Not now',
  'versions.reject_all': 'Reject all',

  // Who wrote the version in the editor.
  'versions.unread': 'The program does not read here, so its gates are not counted; its lines are marked.',
  'versions.bar_part': '{n} of {of} gates by {who}',
  'versions.hand_gates': '{who}: {gates}',
  'versions.sum': '{version}: {gates}, {lines}',
  'versions.hand_share': '{who}: {gates}, {lines}',

  // One version in detail.
  'versions.open': 'Open {id}',
  'versions.open_title': 'Put this version in the editor; what you change from it is a line of work of its own',
  'versions.bring': 'Bring {id} in',
  'versions.bring_title': 'Review its changes against the program and take the ones you want; recorded as a merge',
  'versions.what': ' {made}{from}, {when}',
  'versions.from': ', from {parents}',
  'versions.and': ' and ',
  'versions.review_taken': '{n} of {changes} taken{blocked}{rest}.',
  'versions.blocked_by_the_rules': ', {n} blocked by the rules',
  'versions.rest_kept': '; the rest were not taken, and the whole proposal is kept below',
  'versions.whole_proposal': 'The whole proposal',
  'versions.against': '+{added} −{removed} against {parent}{sealed}',
  'versions.sealed': ' · sealed',
  'versions.opened': 'Opened {id}. What you change from here is a line of work of its own.',

  // The list.
  'versions.in_editor': 'in the editor',
  'versions.a_head': 'a head',
  'versions.item_review': '{n} of {of} taken{blocked} · ',
  'versions.item_blocked': ', {n} blocked',
  'versions.set_aside':
    'The version history kept here did not verify, so a new one begins with the program in the editor. The damaged history is set aside in this browser, not deleted; download it to keep it.',
  'versions.set_aside_desktop': 'The version history kept here did not verify, so a new one begins with the program in the editor. The damaged history is set aside in this app, not deleted; download it to keep it.',
  'versions.download_damaged': 'Download the damaged history',
  'versions.set_aside_why': 'Why: {problem}.',
  'versions.set_aside_foreign': 'Why: {version} is sealed by {signer}, not by this browser’s key.',
  'versions.set_aside_copy': 'Why: {version} is a copy of {original} under another id; its seal holds for {original} alone.',
  'versions.no_seal': 'no seal',
  'versions.browser_checked':
    'The version history kept in this browser was taken up: every seal holds and was made by this browser’s key, which is kept in the same storage, so this does not show it is your checked work; in the Velmora application, every seal is held to your own key.',
  'versions.saved': 'Saved program.qasm and program.history.json: the program and every version of it, each sealed.',
  'versions.not_kept': 'This version is in the pane but this browser refused to keep it, so it is lost when the page closes; download the history to keep it.',
  'versions.not_kept_desktop': 'This version is in the pane but this app refused to keep it, so it is lost when the window closes; download the history to keep it.',
};
