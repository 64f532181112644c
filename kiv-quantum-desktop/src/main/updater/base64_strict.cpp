#include "main/updater/base64_strict.hpp"

#include <string>

#include "engine/formats/base64.hpp"
#include "os.hpp"
#include "unicode.hpp"

namespace kiv_zuverur_desktop {

namespace {

using kiv_zuverur::engine::formats::base64_value;

kiv_zuverur::Error invalid_symbol(std::string_view text, std::size_t offset) {
  return kiv_zuverur::Error{"Invalid symbol " + std::to_string(static_cast<unsigned char>(text[offset])) +
                            ", offset " + std::to_string(offset) + "."};
}

}  // namespace

kiv_zuverur::Result<std::string> decode_base64(std::string_view text) {
  // The symbols run up to the first "="; after it only "=" may follow.
  std::size_t symbols = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      if (symbols == text.size()) symbols = i;
      continue;
    }
    if (base64_value(c) < 0) return invalid_symbol(text, i);
    // A symbol after padding: the padding stood where a symbol was due.
    if (symbols != text.size()) return invalid_symbol(text, symbols);
  }
  const std::size_t tail = symbols % 4;
  const std::size_t padding = text.size() - symbols;
  if (tail == 1) {
    if (padding > 0) return invalid_symbol(text, symbols);
    return kiv_zuverur::Error{"Invalid input length: " + std::to_string(text.size())};
  }
  if (padding != (4 - tail) % 4) return kiv_zuverur::Error{"Invalid padding"};

  // The last symbol's bits past the last whole byte must be 0.
  const auto spare = static_cast<unsigned>(symbols * 6 % 8);
  if (spare > 0 && (static_cast<unsigned>(base64_value(static_cast<unsigned char>(text[symbols - 1]))) &
                    ((1u << spare) - 1)) != 0) {
    return kiv_zuverur::Error{"Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[symbols - 1])) +
                              ", offset " + std::to_string(symbols - 1) + "."};
  }
  // Strict base64 is base64 to the conversion reader too, which gives its bytes.
  return kiv_zuverur::engine::formats::decode_base64(text);
}

kiv_zuverur::Result<std::string> base64_text(std::string_view text, std::string_view what) {
  auto bytes = decode_base64(kiv_zuverur_cli::os::trim_white(text));
  if (!bytes.ok()) return kiv_zuverur::Error::wrapped(std::string(what) + " is not base64: ", bytes.error());
  if (kiv_zuverur::unicode::first_invalid(bytes.value())) return kiv_zuverur::Error{std::string(what) + " is not text"};
  return std::move(bytes).value();
}

}  // namespace kiv_zuverur_desktop
