// The table of the interface's 58 commands: each command's row (its name,
// the arguments it reads, how it runs and its body) in the order the
// interface's documentation lists them. It names every command's body, so
// it lies above them all; the frame below reads and runs a call from its row.
#pragma once

#include <span>

#include "main/frame/command_row.hpp"

namespace kiv_zuverur_desktop {

// The 58 commands, in the order the interface's documentation lists them.
std::span<const Command> command_table();

}  // namespace kiv_zuverur_desktop
