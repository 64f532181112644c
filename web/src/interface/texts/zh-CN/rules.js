export default {
  _meta: {
    locale: 'zh-CN',
    area: 'rules',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'rules.title': '提议的规则',
  'rules.hold': '锁定所选的行',
  'rules.hold_title': '用 {lock} 和 {unlock} 标出它们：任何提议都不能修改它们',
  'rules.region': '让下一个提议只改动所选的行',
  'rules.gates': '提议可以添加的门',
  'rules.gates_any': '任意',
  'rules.avoid_gates': '要避免的门',
  'rules.none': '无',
  'rules.avoid_text': '要避免的文字',
  'rules.avoid_text_placeholder': '无，或文字，以逗号分隔',
  'rules.qubits': '锁定量子比特声明',
  'rules.note':
    '引擎会逐项检查每个提议是否遵守这些规则：助手的、备选方案、修正、代理的。违反规则的改动不能被采纳。{lock} 与 {unlock} 之间的行被锁定。你自己输入的内容仍由你修改。',
  'rules.only_lines': '仅第 {first} 到第 {last} 行，针对下一个提议 ',
  'rules.clear_region': '不限定行',
  'rules.not_kept': '此浏览器拒绝保存这些规则；它们在页面关闭前仍然有效。',
};
