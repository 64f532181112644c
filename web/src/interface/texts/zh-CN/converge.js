export default {
  _meta: {
    locale: 'zh-CN',
    area: 'converge',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'converge.converging': '正在趋同：{why}。',
  'converge.latest': '你最新的版本在构造上与模型的提议相距 {distance}。',
  'converge.own_one': '独自探索：{n} 个版本，与它们相距 {distance}{rest}。',
  'converge.own_many': '独自探索：{n} 个版本，与它们相距 {distance}{rest}。',
  'converge.own_rest': '；其余相距 {distance}',
  'converge.try_own': '不妨独自探索一阵：这期间助手只提问。',
  'converge.chip': '独自探索',
  'converge.title': '你自己的方式',
  'converge.end': '结束：让助手重新提议',
  'converge.start': '独自探索一阵',
  'converge.end_title': '助手、备选方案和工作台可以重新询问模型',
  'converge.start_title': '助手只提问；备选方案和工作台不询问模型；你的版本会注明是独自完成的',
};
