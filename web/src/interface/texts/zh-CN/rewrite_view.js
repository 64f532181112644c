export default {
  _meta: {
    locale: 'zh-CN',
    area: 'rewrite_view',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'rewrite_view.heading': '改写',
  'rewrite_view.rewrites': '改写',
  'rewrite_view.rewrites_title': '所有保持程序含义的改写，每一项都经引擎检验',
  'rewrite_view.checking': '引擎正在逐一检验改写…',
  'rewrite_view.unread': '引擎无法读取该程序：{error}',
  'rewrite_view.none': '没有可用的改写：没有可抵消、合并或共轭的门，也没有相邻的可交换门。',
  'rewrite_view.note':
    '每项改写都保持线路的含义：引擎在所涉及的量子比特上，将改写取走的门与放入的门进行比对检验。请一次采纳一项；审阅会显示改动。',

  'rewrite_view.rule_cancel': '抵消',
  'rewrite_view.rule_merge': '合并',
  'rewrite_view.rule_through': '穿越',
  'rewrite_view.rule_conjugate': '共轭',
  'rewrite_view.rule_drop': '删除',
  'rewrite_view.rule_move': '移动',

  'rewrite_view.lines_one': '第 {lines} 行',
  'rewrite_view.lines_other': '第 {lines} 行',
  'rewrite_view.take': '采纳',
  'rewrite_view.offer_note': '一项经引擎检验的改写：{why}。',
  'rewrite_view.stale': '针对程序的较早版本：引擎正在重新查看程序；请在改写重新列出后再采纳。',
};
