// Where the person's documents folder is, as the desktop names it: the
// folder `XDG_DOCUMENTS_DIR` of the user-dirs file (user-dirs.dirs in the
// configuration folder), which a desktop in another language or a person who
// moved their documents writes; else the environment's `XDG_DOCUMENTS_DIR`;
// else Documents in the home folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur_desktop::user_dirs {

// The variables that place the documents folder, each null when unset.
struct Environment {
  const char* home = nullptr;
  const char* userprofile = nullptr;
  const char* config_home = nullptr;    // XDG_CONFIG_HOME
  const char* documents_dir = nullptr;  // XDG_DOCUMENTS_DIR
};

// This process's.
Environment environment();

// The folder a user-dirs file's text names as `XDG_DOCUMENTS_DIR`: the last
// line `XDG_DOCUMENTS_DIR="$HOME/…"` or `XDG_DOCUMENTS_DIR="/…"` (blanks
// before the name and around "=" allowed, a backslash keeping the character
// after it), "$HOME" read as `home`; none when no such line holds a value of
// either form. Comments and every other line are passed over.
std::optional<std::filesystem::path> documents_named_in(std::string_view user_dirs_text,
                                                        const std::filesystem::path& home);

// The documents folder: the home folder is `home`, or `userprofile` when
// `home` is unset or empty ("no home folder to save in" without either); the
// user-dirs file lies in `config_home` when set and not empty, else in the
// home folder's .config. A file that is missing or cannot be read names no
// folder, nor does an environment value that is not an absolute path.
kiv_zuverur::Result<std::filesystem::path> documents_folder(const Environment& environment);

}  // namespace kiv_zuverur_desktop::user_dirs
