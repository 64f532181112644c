export default {
  _meta: {
    locale: 'zh-CN',
    area: 'generators',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'generators.inputs': '生成器的输入',
  'generators.read_at': '这是一个生成器，当前读取于',
  'generators.one_circuit': '即其家族中的一个电路；工作台会在每个规模上检查它。',
  'generators.value_of': '{name} 的值',
};
