export default {
  _meta: { locale: 'en', area: 'assistant', translation: 'source' },
  'assistant.stance_questions': 'Ask me questions first',
  'assistant.stance_suggest': 'Suggest changes',
  'assistant.stance_write': 'Write programs',
  'assistant.model_answered': 'the model answered {status}',
  'assistant.server_answered': 'the model server answered {status}',
  'assistant.no_answer': 'the model gave no answer',
  'assistant.kept_calling': 'the model kept calling tools without answering',
};
