// The save folder and the quick commands that keep what the person asks to
// save: a file in the folder Velmora of the person's documents folder, never
// replacing anything there and never landing outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "main/commands/user_dirs.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

// The last component of a requested name, which is all of it that is used:
// a trailing "/" is ignored and folders before it are dropped. "untitled"
// when there is none, as for "", "/", "." and a name ending in "..".
std::string leaf_of(std::string_view requested);

// The save folder: Velmora in the person's documents folder
// (`user_dirs::documents_folder`), created with any missing folders above it.
// "no home folder to save in" without a home folder; "{folder}: {os error}"
// when it cannot be made.
kiv_zuverur::Result<std::filesystem::path> save_dir_under(const user_dirs::Environment& environment);

// `save_dir_under` of this process's environment.
kiv_zuverur::Result<std::filesystem::path> save_dir();

// Writes `bytes` unchanged into a new file directly in `folder`, named by
// the leaf of `requested`; when that name is taken by any entry (a dangling
// link included), "{stem}-{N}{extension}" for N = 2, 3, ... The file is
// created exclusively, readable by its owner alone, and no link is followed.
// The path written, or "{path}: {os error}"; a leaf holding a NUL byte or a
// line break, or made of white space alone, is refused with the rule.
kiv_zuverur::Result<std::filesystem::path> save_as(const std::filesystem::path& folder, std::string_view requested,
                                                   std::string_view bytes);

// The body of save_job and save_program: {"path": the file written, as it
// is shown (a hidden character of its name, such as a bidirectional override,
// written as its escape "\u{202e}")} or the failure answer.
std::string save_command(std::string_view requested, std::string_view bytes);

}  // namespace kiv_zuverur_desktop
