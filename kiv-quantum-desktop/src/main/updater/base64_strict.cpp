#include "main/updater/base64_strict.hpp"

#include <cstdint>

#include "os.hpp"
#include "unicode.hpp"

namespace kiv_zuverur_desktop {

namespace {

int symbol_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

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
    if (symbol_value(c) < 0) return invalid_symbol(text, i);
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

  std::string bytes;
  bytes.reserve(symbols / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    bits = (bits << 6) | static_cast<std::uint32_t>(symbol_value(static_cast<unsigned char>(text[i])));
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<char>((bits >> held) & 0xFF));
    }
  }
  // What is left over are the last symbol's unused bits.
  if (held > 0 && (bits & ((1u << held) - 1)) != 0) {
    return kiv_zuverur::Error{"Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[symbols - 1])) +
                              ", offset " + std::to_string(symbols - 1) + "."};
  }
  return bytes;
}

kiv_zuverur::Result<std::string> base64_text(std::string_view text, std::string_view what) {
  auto bytes = decode_base64(kiv_zuverur_cli::os::trim_white(text));
  if (!bytes.ok()) return kiv_zuverur::Error::wrapped(std::string(what) + " is not base64: ", bytes.error());
  if (kiv_zuverur::unicode::first_invalid(bytes.value())) return kiv_zuverur::Error{std::string(what) + " is not text"};
  return std::move(bytes).value();
}

}  // namespace kiv_zuverur_desktop
