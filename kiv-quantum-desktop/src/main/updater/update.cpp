/*
 * Runs the update commands and the two window-less sub-commands, and words their answers. A check
 * decides whether this copy may update itself, asks for the newest release and stores what it
 * finds in the pending update; an install later takes it out, downloads it, installs it and
 * restarts. The two share only that pending update, guarded by its mutex. The window commands
 * always answer with JSON text, errors included, while the sub-commands use the terminal and a
 * status.
 */
#include "main/updater/update.hpp"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "json.hpp"
#include "main/bodies/worker.hpp"
#include "main/frame/dispatch.hpp"
#include "main/shell/app_config.hpp"
#include "main/updater/installer_kind.hpp"
#include "main/updater/update_signature.hpp"
#include "os.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kNoKey =
    "this build carries no update key, so it does not update itself; newer versions are on the release page";
constexpr std::string_view kNotOwnInstaller =
    "this copy was not installed by its own installer (it was built from source, or unpacked by a package "
    "manager), so it is updated the way it came";
constexpr std::string_view kNoPlatform = "the newest release has no update for this platform";

// A key made only of white space counts as no key.
bool blank(std::string_view text) { return kiv_zuverur_cli::os::trim_white(text).empty(); }

// Why this copy does not update itself, or none when it does.
std::optional<std::string_view> why_not(std::string_view key, const std::optional<std::string_view>& installer) {
  // The key is asked about first, so a copy with neither key nor installer reports the missing
  // key. The returned views point at constants and stay valid.
  if (blank(key)) return kNoKey;
  if (!installer) return kNotOwnInstaller;
  return std::nullopt;
}

// A signature file holds four short lines in base64.
constexpr std::size_t kMostSignatureBytes = std::size_t{64} << 10;

// The bytes of the file at `path` as given on the command line: a regular
// file of at most `most` bytes (`what` names the kind of file in the refusal),
// never a pipe or device that would be waited on or read without end.
kiv_zuverur::Result<std::string> read_argument_file(const std::string& path, std::size_t most, std::string_view what) {
  namespace os = kiv_zuverur_cli::os;
  auto read = os::read_regular(path, os::BoundedRead{most});
  if (read.ok()) return std::move(read).value().bytes;
  // Only the size refusal is reworded, to name the limit in both forms, as in "x.sig: a signature
  // file holds at most 65536 bytes (64 KiB)". Other refusals keep their own text after the path.
  if (read.error().kind == os::FileRefusal::Kind::TooLarge) {
    return kiv_zuverur::Error{path + ": " + std::string(what) + " holds at most " + std::to_string(most) + " bytes (" +
                              kiv_zuverur::text::bytes_text(static_cast<double>(most)) + ")"};
  }
  return kiv_zuverur::Error{path + ": " + read.error().error.text};
}

}  // namespace

PendingUpdate& pending_update() {
  // Built on the first call and shared by all later ones, so a check and a later install meet at
  // the same object.
  static PendingUpdate pending;
  return pending;
}

UpdateSetup this_build() {
  UpdateSetup setup;
  setup.configuration = std::string(configuration_text());
  if (auto kind = installer_kind()) setup.installer = std::string(*kind);
  return setup;
}

std::string update_check(PendingUpdate& pending, const UpdateSetup& setup) {
  // The path serves nothing further; a process that cannot name its own
  // executable is not one to update.
  if (auto executable = running_executable(); !executable.ok()) return error_json(executable.error().message);
  const std::string key = update_key_of(setup.configuration);
  // A view into `setup`, which outlives this call. Once why_not has given no reason it is known to
  // be set, so it can be dereferenced below.
  const std::optional<std::string_view> installer =
      setup.installer ? std::optional<std::string_view>(*setup.installer) : std::nullopt;
  if (auto reason = why_not(key, installer)) {
    Json answer = Json::object();
    answer["state"] = "off";
    answer["reason"] = *reason;
    return kiv_zuverur::json::dump(answer);
  }
  const std::string current = version_of(setup.configuration);
  auto settings = updater_settings(setup.configuration);
  if (!settings.ok()) return error_json("the update check did not answer: " + settings.error().message);
  // Set after the settings are read, since it comes from the setup and not from the configuration
  // text.
  settings->test_authority = setup.test_authority;

  // No lock is held here: the network wait may be long.
  CheckOutcome outcome = check_for_release(settings.value(), current, *installer);
  Json answer = Json::object();
  if (std::holds_alternative<NothingNewer>(outcome)) {
    answer["state"] = "current";
    answer["version"] = current;
  } else if (auto* failed = std::get_if<CheckFailure>(&outcome)) {
    // A release without an entry for this platform is not an error for the user: it is answered as
    // "current" with a note. Other failures become an error. Neither touches an update stored
    // earlier.
    if (!failed->no_platform_entry) return error_json("the update check did not answer: " + failed->description);
    answer["state"] = "current";
    answer["version"] = current;
    answer["note"] = kNoPlatform;
  } else {
    Update& update = std::get<Update>(outcome);
    answer["state"] = "available";
    answer["version"] = update.version;
    answer["current"] = current;
    answer["notes"] = update.notes ? Json(*update.notes) : Json(nullptr);
    // The answer's fields are copied out before the move below, which leaves `update` without
    // usable contents. A newly found update replaces one still waiting.
    std::lock_guard lock(pending.mutex);
    pending.update = std::move(update);
  }
  return kiv_zuverur::json::dump(answer);
}

std::string update_install(PendingUpdate& pending, const std::function<std::string()>& restart) {
  std::optional<Update> update;
  {
    std::lock_guard lock(pending.mutex);
    // Swapping with an empty optional takes the update out under the lock, so of two installs at
    // once only one gets it. A failed download or install does not put it back: a new check is
    // needed first.
    update.swap(pending.update);
  }
  if (!update) return error_json("no update is waiting: check for one first");
  auto bytes = download(*update);
  if (!bytes.ok()) return error_json("the update was not installed: " + bytes.error().message);
  if (auto installed = install(*update, bytes.value()); !installed.ok()) {
    return error_json("the update was not installed: " + installed.error().message);
  }
  // Returns only when the new executable could not be started.
  return error_json("the update was installed but the application did not restart: " + restart());
}

std::string update_status_line(std::string_view key, std::optional<std::string_view> installer) {
  const auto reason = why_not(key, installer);
  Json line = Json::object();
  // Absent values are written as null, so the line has the same three fields in each case.
  line["installed_by"] = installer ? Json(*installer) : Json(nullptr);
  line["updates_itself"] = !reason.has_value();
  line["why_not"] = reason ? Json(*reason) : Json(nullptr);
  return kiv_zuverur::json::dump(line);
}

int update_status() {
  // Fails in the same case as update_check, so the status does not promise updates that the check
  // would refuse.
  if (auto executable = running_executable(); !executable.ok()) {
    std::fprintf(stderr, "update-status failed: %s\n", executable.error().message.c_str());
    return 1;
  }
  std::printf("%s\n", update_status_line(update_key(), installer_kind()).c_str());
  return 0;
}

kiv_zuverur::Status verify_update_with(std::span<const std::string> arguments, std::string_view key) {
  // Arguments fail in a fixed order: their count, the update file, the signature file, and then
  // the key and signature contents.
  if (arguments.size() != 3) return kiv_zuverur::Error{"usage: kiv-quantum-desktop verify-update FILE SIG VERSION"};
  const std::string& file_path = arguments[0];
  const std::string& signature_path = arguments[1];
  const std::string& version = arguments[2];
  auto file = read_argument_file(file_path, kMostUpdateBytes, "an update file");
  if (!file.ok()) return std::move(file).error();
  auto signature = read_argument_file(signature_path, kMostSignatureBytes, "a signature file");
  if (!signature.ok()) return std::move(signature).error();
  // Checked here, while the path is at hand for the message; check_signed_file gets only the
  // contents.
  if (!kiv_zuverur_cli::os::valid_utf8(signature.value())) {
    return kiv_zuverur::Error{signature_path + ": stream did not contain valid UTF-8"};
  }
  // The success line below is printed only after this check passes; a refusal is handed to the
  // caller and prints nothing here.
  if (auto checked = check_signed_file(key, signature.value(), file.value(), version); !checked.ok()) return checked;
  std::printf("verify-update: %s is signed with this build's update key, for version %s\n", file_path.c_str(),
              version.c_str());
  return kiv_zuverur::success();
}

kiv_zuverur::Status verify_update(std::span<const std::string> arguments) {
  return verify_update_with(arguments, update_key());
}

}  // namespace kiv_zuverur_desktop
