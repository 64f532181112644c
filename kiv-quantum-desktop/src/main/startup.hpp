// Start-up: one executable plays one of four roles, chosen by exactly its
// first argument: the job process (`worker`), the self-test (`check`), the
// update sub-commands (`update-status`, `verify-update`), and with no
// argument the desktop application. `--help` and `--version` answer and end;
// any other argument is answered with the usage and ends, before a key is
// read or made and before any window: a typo must not start the application.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kiv_zuverur_desktop {

enum class Role { Worker, Check, UpdateStatus, VerifyUpdate, Application, Help, Version, Unknown };

// The role of the arguments after the program's name.
Role role_of(std::span<const std::string> arguments);

// The self-test: a Bell pair through the job process, signed with a fresh
// key made for this run alone and verified. Needs no signing-key file and
// leaves none behind.
int self_test();

// The roles and options, as `--help` prints them.
std::string usage();

// The argument with which a WebDriver starts the application; only with it
// may an automation session drive the window.
inline constexpr std::string_view kAutomationArgument = "--automation";

// Whether the arguments carry `kAutomationArgument`.
bool automation_asked(std::span<const std::string> arguments);

// The application: the signing key, the memory budget, the application
// state, the configuration built on its own thread, then the window.
int application(std::span<const std::string> arguments);

// Runs the role the arguments choose; gives the exit status.
int run(std::span<const std::string> arguments);

}  // namespace kiv_zuverur_desktop
