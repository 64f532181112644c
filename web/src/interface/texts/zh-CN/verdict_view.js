export default {
  _meta: {
    locale: 'zh-CN',
    area: 'verdict_view',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'verdict_view.refused': '已拒绝',
  'verdict_view.parsed': '已解析，未运行',
  'verdict_view.executed': '已执行，未检验',
  'verdict_view.evidence': '已按证据检验',
  'verdict_view.proof': '已按证明检验',
  'verdict_view.fails': '：不成立',
  'verdict_view.no_verdict': '无判定',
  'verdict_view.sealed': '由回执封存',
  'verdict_view.not_sealed': '在本地得出，未由回执封存',
  'verdict_view.why': ' {statement}（{where}）',
};
