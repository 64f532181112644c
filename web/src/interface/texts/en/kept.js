export default {
  _meta: { locale: 'en', area: 'kept', translation: 'source' },
  'kept.too_large': 'It holds {size} characters, more than the {most} a record kept here may hold.',
  'kept.twice': 'It names "{member}" twice in one place, so which of the two values holds cannot be told.',
  'kept.not_kept_size': 'The latest change is in use, but it was not kept: with it the record would hold {size} characters, more than the {most} a record kept here may hold. It is lost when the window closes.',
  'kept.not_kept': 'The latest change is in use, but it was not kept: this app’s storage refused it. It is lost when the window closes.',
  'kept.no_room': 'There was no room to set it aside here, so it stays where it was, and nothing new is kept in its place until there is.',
  'kept.wrong_kind': 'Its member "{member}" is not of the kind this page reads there.',
  'kept.not_switch': 'It holds neither "1" nor "0", the only two values this page keeps there.',
  'kept.not_word': 'It holds a value this page does not know there.',
};
