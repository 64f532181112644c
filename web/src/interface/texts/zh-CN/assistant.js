export default {
  _meta: {
    locale: 'zh-CN',
    area: 'assistant',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'assistant.stance_questions': '先向我提问',
  'assistant.stance_suggest': '提出修改建议',
  'assistant.stance_write': '直接编写程序',
  'assistant.model_answered': '模型返回了 {status}',
  'assistant.server_answered': '模型服务器返回了 {status}',
  'assistant.no_answer': '模型没有给出回答',
  'assistant.kept_calling': '模型一直在调用工具，却没有给出回答',
};
