export default {
  _meta: {
    locale: 'zh-CN',
    area: 'dom',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'dom.not_checked': '未检验',
  'dom.how_tableau': '稳定子表相同',
  'dom.how_exact': '在每个基态上',
  'dom.how_rewrites': '经检验的改写',
  'dom.how_random': '在随机输入上',
  'dom.same_circuit': '相同的电路 · {how}',
  'dom.different_circuit': '不同的电路',
};
