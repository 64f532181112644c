/*
 * Turns a request's path into a command's name, and a command's outcome into the status and body
 * of the response.
 */
#include "main/shell/command_call.hpp"

#include "main/shell/own_origin.hpp"
#include "os.hpp"
#include "unicode.hpp"

namespace kiv_zuverur_desktop::command_call {

std::optional<std::string> command_named(std::string_view path) {
  // "/.command" without its final slash names no command, while "/.command/" names the empty one.
  if (!path.starts_with(kPath)) return std::nullopt;
  return own_origin::decoded_path(path.substr(kPath.size()));
}

Response answered(std::string text) {
  if (kiv_zuverur::unicode::first_invalid(text)) return failed("internal: the command's answer is not UTF-8 text");
  return Response{kAnswered, std::move(text)};
}

Response failed(std::string_view message) { return Response{kFailed, kiv_zuverur_cli::os::lossy(message)}; }

}  // namespace kiv_zuverur_desktop::command_call
