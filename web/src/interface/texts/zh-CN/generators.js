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
  'generators.set_aside': '本设备上保存的输入值无法读取，因此每个输入都重新从 4 开始。它们已按原样在本设备上另行保存，没有删除；可以下载保留它们。',
  'generators.download_set_aside': '下载另存的输入值',
};
