#include "engine/wasmq.hpp"

#include <string>

namespace kiv_zuverur::engine::wasmq {

std::vector<std::string> problems(const Json&, const Json&) {
  // least form: the checker of the protocol's rules is not built yet; a
  // hybrid result is never passed unchecked.
  return {"this build has no checker of the hybrid WebAssembly job protocol, so none of its rules is checked"};
}

std::vector<std::string> listed(std::vector<std::string> sentences) {
  const std::size_t dropped = sentences.size() > kMaxSentences ? sentences.size() - kMaxSentences : 0;
  sentences.resize(sentences.size() - dropped);
  for (std::string& s : sentences) {
    if (s.size() <= kMaxSentenceBytes) continue;
    // Cut where a character starts: never inside a UTF-8 sequence.
    std::size_t cut = kMaxSentenceBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
    s += "\xE2\x80\xA6";
  }
  if (dropped > 0) sentences.push_back("and " + std::to_string(dropped) + " more");
  return sentences;
}

}  // namespace kiv_zuverur::engine::wasmq
