// The update commands `update_check` and `update_install`, the update found by
// a check and waiting for its install, and the window-less sub-commands
// `update-status` and `verify-update`.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main/updater/updater.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

// The update a check found, carried over to the install. Its mutex is held
// only while the update is stored or taken, never across a network wait.
struct PendingUpdate {
  std::mutex mutex;
  std::optional<Update> update;
};

// The application's one pending update, empty at start.
PendingUpdate& pending_update();

// What the update commands read from this build.
struct UpdateSetup {
  // The configuration document's text: the version and the updater settings.
  std::string configuration;
  std::optional<std::string> installer;
  // A certificate authority trusted instead of the system's; only tests set it.
  std::string test_authority;
};

// This build's setup: the carried configuration and installer kind.
UpdateSetup this_build();

// `update_check`: {"state":"off","reason"}, {"state":"current","version"}
// (with "note" when the release has no entry for this platform),
// {"state":"available","version","current","notes"}, or {"error"}. Stores a
// found update in `pending`.
std::string update_check(PendingUpdate& pending, const UpdateSetup& setup);

// `update_install`: takes the waiting update out, downloads and installs it,
// then calls `restart`, which does not return on success; otherwise answers
// {"error"}.
std::string update_install(PendingUpdate& pending, const std::function<std::string()>& restart);

// The line `update-status` prints (without its newline) for an update key and
// an installer kind.
std::string update_status_line(std::string_view key, std::optional<std::string_view> installer);

// `update-status`: prints whether and why this copy updates itself; gives the
// exit status.
int update_status();

// `verify-update FILE SIG VERSION` against update key `key`; `arguments` are
// those after the sub-command's name. Prints the success line.
kiv_zuverur::Status verify_update_with(std::span<const std::string> arguments, std::string_view key);

// `verify_update_with` this build's update key.
kiv_zuverur::Status verify_update(std::span<const std::string> arguments);

}  // namespace kiv_zuverur_desktop
