export default {
  _meta: {
    locale: 'zh-CN',
    area: 'visual_edit',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'visual_edit.chip_title': '把 {gate} 拖到一条线上，或先选中它，再点选电路图上的位置',
  'visual_edit.armed': '现在为 {gate} 选择线上的位置：点击电路图。',
  'visual_edit.delete': '删除门',
  'visual_edit.delete_title': '删除所选的门（Delete）',
  'visual_edit.palette_label': '可放到电路上的门',
  'visual_edit.edit_by_drawing': '在图上编辑',
  'visual_edit.edited': '{summary}：对程序文本的一处编辑，记为你的编辑。',
  'visual_edit.too_few_wires': '{gate} 需要 {arity} 条线；程序只有 {wires} 条。',
  'visual_edit.no_wire': '那里没有线。',
  'visual_edit.gate_label': '{gate}：方向键移动，Delete 删除',
  'visual_edit.a_gate': '一个门',
};
