// The assistant's model-server proxy: the background commands chat and
// models carry the page's requests to the OpenAI-compatible server whose
// address the person typed and hand the server's successful answer back
// untouched but for the credential. The page may not open connections to an
// arbitrary server itself, so the application does it; it adds only the
// address check, the request line, one header for chat and a time-out, and
// sends no credential of its own. A user part in the address ("user:password",
// sent as a Basic header) goes only over https, or over plain http to this
// machine; every form of it (`kiv_zuverur_qpu::redact_all`) is taken out of
// every answer and message. A failure is never passed on as an answer: a
// status outside 200..299 (a redirect among them, which is not followed) is
// answered as an error naming the status, and no message shows the user
// information of the address.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "result.hpp"

namespace kiv_zuverur_desktop {

struct ModelProxyOptions {
  // The one time-out, on the whole call from name resolution to the last
  // byte of the answer; tests shorten it.
  std::chrono::milliseconds whole_call{std::chrono::seconds(600)};
  // The most bytes the answer's body may hold.
  std::size_t most_bytes = 10485760;
};

// Where the user part of an address lies ("user:password@" before the host,
// its "@" included), or an empty range at 0 when it has none.
std::pair<std::size_t, std::size_t> user_part_of(std::string_view address);

// The endpoint trimmed of white space and of every trailing "/", followed by
// the suffix; refused unless it starts with "http://" or "https://" (lower
// case).
kiv_zuverur::Result<std::string> model_url(std::string_view endpoint, std::string_view suffix);

// Why a user part is not sent to an address over plain http elsewhere.
inline constexpr std::string_view kCredentialOverHttp =
    "a model server's credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)";

// POSTs `body` byte for byte as application/json to {endpoint}/chat/completions
// and answers the server's body when its status is 200..299 and the body is
// not empty, else {"error": "{url}: the server answered HTTP status {n}"}
// ("… {n} with an empty body" for an empty success, "the server refused the
// key (HTTP status {n})" for 401 and 403), or {"error": …} for a failed
// exchange.
std::string chat(std::string_view endpoint, std::string_view body, const ModelProxyOptions& options = {});

// GETs {endpoint}/models and answers as chat does.
std::string models(std::string_view endpoint, const ModelProxyOptions& options = {});

}  // namespace kiv_zuverur_desktop
