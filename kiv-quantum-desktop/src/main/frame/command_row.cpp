/*
 * Finds a command's row by linear scan; the first match wins, and the pointer aims into `table`.
 */
#include "main/frame/command_row.hpp"

#include <span>
#include <string_view>

namespace kiv_zuverur_desktop {

const Command* find_command(std::span<const Command> table, std::string_view name) {
  for (const Command& command : table) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace kiv_zuverur_desktop
