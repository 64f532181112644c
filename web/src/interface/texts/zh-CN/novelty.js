export default {
  _meta: {
    locale: 'zh-CN',
    area: 'novelty',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'novelty.same_state': '从 |0…0⟩ 出发得到的同一个态',
  'novelty.same_circuit': '同一个电路',
  'novelty.route': '通往 {name} 的另一条路线',
  'novelty.route_why':
    '引擎发现{what}即 {name}（{how}），但构造方式不同：相距 {distance}，0 表示构造相同，1 表示毫无共同之处。值得再看一眼。',
  'novelty.known': '已知构造：{name}',
  'novelty.known_why': '引擎发现{what}即 {name}（{how}），构造方式相同。',
  'novelty.new': '新的：与最接近的（{name}）相距 {novelty}',
  'novelty.new_why':
    '它的门及其顺序与 {name} 相距 {novelty}，{name} 是所比较的 {compared} 个程序中最接近的一个（0 表示构造相同，1 表示毫无共同之处）。这是值得一看的理由，而不是说没有人构造过它。',
  'novelty.unasked': '在成本没有衡量的方面优于参考程序：{list}。',
  'novelty.unasked_item': '{measure} {candidate}，参考为 {reference}',
  'novelty.kind_route': '另一条路线',
  'novelty.kind_aberration': '一处偏离',
  'novelty.kind_novel': '远离已知',
  'novelty.found_empty':
    '引擎认为值得再看一眼的内容会出现在这里：经另一条路线得到的已知结果、只违反一条规则的工作台候选、与所比较的一切都相距甚远的已验证条目。保存想保留的，忽略其余的。',
  'novelty.found_title': '发现',
  'novelty.found_count': '已标记 {flagged} · 已保存 {saved}',
  'novelty.found_not_kept': '此浏览器拒绝保存这些发现的最新更改；它们会保留到页面关闭为止。',
  'novelty.note_placeholder': '备注，与它一同保存',
  'novelty.note_label': '关于 {title} 的备注',
  'novelty.saved': '已保存',
  'novelty.save': '保存',
  'novelty.dismiss': '忽略',
  'novelty.open': '在编辑器中打开',
};
