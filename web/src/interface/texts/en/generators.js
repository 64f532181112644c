export default {
  _meta: { locale: 'en', area: 'generators', translation: 'source' },
  'generators.inputs': 'The generator’s inputs',
  'generators.read_at': 'A generator, read at',
  'generators.one_circuit': 'one circuit of its family; the Workbench checks it at every size.',
  'generators.value_of': 'the value of {name}',
  'generators.set_aside': 'The input values kept on this device did not read, so every input starts at 4 again. They are set aside on this device as they were, not deleted; download them to keep them.',
  'generators.download_set_aside': 'Download the set-aside values',
};
