// The updater: reads its settings from the configuration document, fetches the
// release description from the update endpoint, compares versions, downloads
// an update file and checks its signature, installs it for the installer kind
// and restarts the application.
//
// The release description is one JSON object: "version" (text, a leading "v"
// allowed), "notes" (text, optional) and "platforms", an object whose members
// are named "{os}-{arch}-{installer}" (this platform's own entry) or
// "{os}-{arch}" (its fallback), each {"url": an https address, "signature":
// base64 of the update file's minisign signature}.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur_desktop {

// The largest update file downloaded, or read from a file to be checked.
inline constexpr std::size_t kMostUpdateBytes = std::size_t{1} << 30;

struct UpdaterSettings {
  std::string endpoint;
  std::string pubkey;
  bool require_signed_version = false;
  // A certificate authority trusted instead of the system's; only tests set it.
  std::string test_authority;
};

// The settings under "plugins" then "updater" of the configuration text; a
// message when the section is missing or lacks one https endpoint.
kiv_zuverur::Result<UpdaterSettings> updater_settings(std::string_view configuration);

// One newer release, with what its download needs.
struct Update {
  std::string version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
  std::string installer;
  UpdaterSettings settings;
};

struct NothingNewer {};

struct CheckFailure {
  std::string description;
  // The release description has no entry for this platform: neither its own
  // nor the fallback.
  bool no_platform_entry = false;
};

using CheckOutcome = std::variant<NothingNewer, Update, CheckFailure>;

// The platform's names in the release description: its own entry for
// `installer`, then the fallback.
std::vector<std::string> platform_entries(std::string_view installer);

// Whether release version `candidate` is newer than `current`, both
// MAJOR.MINOR.PATCH with optional pre-release and build parts (leading "v"s
// ignored); none when either does not read.
std::optional<bool> is_newer(std::string_view candidate, std::string_view current);

// Reads a release description against the current version.
CheckOutcome read_release(std::string_view description, std::string_view current, std::string_view installer,
                          const UpdaterSettings& settings);

// Fetches the release description and reads it.
CheckOutcome check_for_release(const UpdaterSettings& settings, std::string_view current, std::string_view installer);

// The update file's bytes, only once its signature holds with the configured
// key (and, when the settings require it, names the release's version).
kiv_zuverur::Result<std::string> download(const Update& update);

// Puts the downloaded bytes in place for the update's installer kind.
kiv_zuverur::Status install(const Update& update, std::string_view bytes);

// Starts the executable again in place of this process; returns only when
// that fails, with the reason.
std::string restart_application();

}  // namespace kiv_zuverur_desktop
