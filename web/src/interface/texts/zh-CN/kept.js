export default {
  _meta: {
    locale: 'zh-CN',
    area: 'kept',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'kept.too_large': '它有 {size} 个字符，超过了此处保存的一条记录最多可有的 {most} 个字符。',
  'kept.twice': '它在同一处两次写出 "{member}"，无法判断两个值中哪一个有效。',
  'kept.not_kept_size': '最近的更改正在使用，但没有保存：加上它，这条记录将有 {size} 个字符，超过了此处保存的一条记录最多可有的 {most} 个字符。窗口关闭后它就会丢失。',
  'kept.not_kept': '最近的更改正在使用，但没有保存：本应用的存储拒绝了它。窗口关闭后它就会丢失。',
  'kept.no_room': '此处没有空间另存它，因此它留在原处；在腾出空间之前，不会在原处保存新的内容。',
  'kept.wrong_kind': '它的成员 "{member}" 不是此页面在该处读取的类型。',
  'kept.not_switch': '它既不是 "1" 也不是 "0"，而此页面在该处只保存这两个值。',
  'kept.not_word': '它保存的值是此页面在该处不认识的。',
};
