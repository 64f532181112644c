export default {
  _meta: { locale: 'en', area: 'kept', translation: 'source' },
  'kept.too_large': 'It holds {size} characters, more than the {most} a record kept here may hold.',
  'kept.twice': 'It names "{member}" twice in one place, so which of the two values holds cannot be told.',
  'kept.no_room': 'There was no room to set it aside here, so it stays where it was, and nothing new is kept in its place until there is.',
};
