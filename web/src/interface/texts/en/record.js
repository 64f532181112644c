export default {
  _meta: { locale: 'en', area: 'record', translation: 'source' },
  'record.title': 'Correctness record',
  'record.keep': 'Keep a record of how far the engine checked each of the model’s answers, on this device',
  'record.note':
    'Off unless you turn it on. Each record holds the codes an answer drew, the level the engine checked it to, the repairs, whether you took it, and its receipt. Nothing is sent anywhere; export it to a file when you choose.',
  'record.export': 'Export the record',
  'record.corpus': 'Export the failures as an eval corpus',
  'record.delete': 'Delete the record',
  'record.count_one': '{n} answer recorded',
  'record.count': '{n} answers recorded',
  'record.off': '; recording is off',
  'record.set_aside': 'The correctness record kept on this device did not read, so a fresh one, off and empty, took its place. It is set aside on this device as it was, not deleted; download it to keep it.',
  'record.download_set_aside': 'Download the set-aside record',
};
