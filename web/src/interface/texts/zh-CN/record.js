export default {
  _meta: {
    locale: 'zh-CN',
    area: 'record',
    translation: 'machine-assisted: to be reviewed by a fluent reader before it is advertised',
  },
  'record.title': '正确性记录',
  'record.keep': '在本设备上记录引擎对模型每个答案检查到的程度',
  'record.note':
    '除非你打开，否则保持关闭。每条记录包含答案引出的代码、引擎检查到的级别、修复、你是否采用以及它的回执。不会发送到任何地方；你可以在需要时导出为文件。',
  'record.export': '导出记录',
  'record.corpus': '将失败导出为评测语料',
  'record.delete': '删除记录',
  'record.count_one': '已记录 {n} 个答案',
  'record.count': '已记录 {n} 个答案',
  'record.off': '；记录已关闭',
  'record.set_aside': '本设备上保存的正确性记录无法读取，因此由一份新的、关闭且为空的记录代替。它已按原样在本设备上另行保存，没有删除；可以下载保留它。',
  'record.download_set_aside': '下载另存的记录',
};
