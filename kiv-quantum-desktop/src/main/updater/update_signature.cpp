/*
 * Decides whether a file's bytes carry a valid signature under a given key and, when asked,
 * whether that signature names a given version. Key and signature arrive as base64 text and are
 * decoded, parsed and then used for verification; the first step that fails ends the check with
 * its own message. The trusted comment is looked at only after verification has succeeded.
 */
#include "main/updater/update_signature.hpp"

#include <string>

#include "main/updater/base64_strict.hpp"
#include "main/updater/minisign.hpp"
#include "os.hpp"

namespace kiv_zuverur_desktop {

std::optional<std::string_view> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kField = "version:";
  while (true) {
    const std::size_t tab = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, tab);
    if (field.starts_with(kField)) return field.substr(kField.size());
    // With no TAB left, substr took the whole rest, so the last field has been tested before
    // giving up. "a:1\tversion:v1.2.0" fails on "a:1", then yields "v1.2.0".
    if (tab == std::string_view::npos) return std::nullopt;
    trusted_comment.remove_prefix(tab + 1);
  }
}

std::string_view without_v(std::string_view version) {
  while (version.starts_with('v')) version.remove_prefix(1);
  return version;
}

kiv_zuverur::Status check_signed_file(std::string_view key, std::string_view signature_text, std::string_view file,
                                      std::optional<std::string_view> version) {
  if (kiv_zuverur_cli::os::trim_white(key).empty()) return kiv_zuverur::Error{"this build carries no update key"};
  auto key_text = base64_text(key, "the update key");
  if (!key_text.ok()) return key_text.error();
  auto public_key = minisign::read_public_key(key_text.value());
  if (!public_key.ok()) return kiv_zuverur::Error::wrapped("the update key does not read: ", public_key.error());
  auto text = base64_text(signature_text, "the signature");
  if (!text.ok()) return text.error();
  auto signature = minisign::read_signature(text.value());
  if (!signature.ok()) return kiv_zuverur::Error::wrapped("the signature does not read: ", signature.error());
  if (auto verified = minisign::verify(public_key.value(), signature.value(), file); !verified.ok()) {
    return kiv_zuverur::Error::wrapped("the signature does not verify with this build's key: ", verified.error());
  }
  if (!version) return kiv_zuverur::success();
  const auto named = signed_version(signature->trusted_comment);
  if (!named) return kiv_zuverur::Error{"the signature does not name the version it was signed for"};
  // Beyond the leading "v"s this is a byte comparison: "v1.2.0" matches "1.2.0", but "1.2.0+5"
  // does not.
  if (without_v(*named) != without_v(*version)) {
    return kiv_zuverur::Error{"the signature is for version " + std::string(*named) + ", not " + std::string(*version)};
  }
  return kiv_zuverur::success();
}

}  // namespace kiv_zuverur_desktop
