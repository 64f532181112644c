// The check of an update file against its signature and an update key, shared
// by the `verify-update` sub-command and the updater's download.
#pragma once

#include <optional>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur_desktop {

// Checks `file` against `signature_text` (base64 of a minisign signature)
// with `key` (base64 of a minisign public key). With a `version`, the
// signature's trusted comment must name it: its first TAB-separated field
// that begins with "version:" must equal `version` once leading "v"s are
// removed from both. The messages say which step failed.
kiv_zuverur::Status check_signed_file(std::string_view key, std::string_view signature_text, std::string_view file,
                                      std::optional<std::string_view> version);

// The version the trusted comment names: the rest of its first TAB-separated
// field that begins with "version:", unchanged; none when no field does.
std::optional<std::string_view> signed_version(std::string_view trusted_comment);

// `version` without its leading lower-case "v"s.
std::string_view without_v(std::string_view version);

}  // namespace kiv_zuverur_desktop
