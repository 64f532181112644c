// A command call as the page sends it to the shell: a POST on the window's
// own origin whose path names the command and whose body is the JSON text of
// its arguments, answered by the response to that request. Bytes cross, never
// script values: the web engine keeps its script values in a context of its
// own that the shell must neither hold nor mix with another.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv_zuverur_desktop::command_call {

// The path under which every command is called: the command's name follows,
// percent-encoded. No file of the page lies under it.
inline constexpr std::string_view kPath = "/.command/";

// The statuses a call is answered with. Any status but `kAnswered` fails the
// page's promise, its message being the response's body.
inline constexpr int kAnswered = 200;
inline constexpr int kRefused = 403;
inline constexpr int kWrongMethod = 405;
inline constexpr int kFailed = 422;

// The command a request's path calls, percent-decoded; none when the path
// does not lie under `kPath` (a file of the page is asked for).
std::optional<std::string> command_named(std::string_view path);

// A call's answer as it goes back to the page.
struct Response {
  int status = kAnswered;
  std::string body;
};

// The response to a command's answer text, or to a failure of the call. An
// answer is read as JSON, so one that is not UTF-8 fails its call; a failure
// is shown, so its text is made valid UTF-8.
Response answered(std::string text);
Response failed(std::string_view message);

}  // namespace kiv_zuverur_desktop::command_call
