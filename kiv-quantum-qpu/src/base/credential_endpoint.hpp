// Where a credential may be sent: over https anywhere, or over plain http
// only to this machine. The rule reads the endpoint's text as written, so
// that no spelling of a remote host passes as a local one. An endpoint's
// user information ("user:password@" before its host) is a credential too:
// it is never shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qpu.hpp"

namespace kiv_zuverur_qpu::registry {

// True when a name (a setting's, a query parameter's) reads as holding a
// credential: it contains, in any letter case, key, token, secret,
// password, credential or auth.
bool names_a_credential(std::string_view name);

// True when a name reads as holding a secret where a value is shown: a
// credential's (`names_a_credential`), or one holding, in any letter case,
// cookie, passwd, passphrase or sessid, or the whole word pass, pw, pwd,
// session, sessionid or sid ("--pw", "x-session-id"; not "--passes").
bool reads_as_a_secret(std::string_view name);

// True when the host of an "http://" URL is this machine: "localhost" in
// any letter case, an IPv4 address 127.x.y.z written plainly (no leading
// zeros), or ::1 in any IPv6 text form without a zone. An authority holding
// a user part ("@") never is.
bool http_leads_here(std::string_view url);

// None when a credential may go to `endpoint` (it begins with "https://",
// or with "http://" and leads here); else the configuration error naming
// the endpoint as it is shown.
std::optional<QpuError> refuse_credential_endpoint(std::string_view endpoint);

// The user information of an address's authority, the text between "://"
// and the last "@" before the path; none when it has no "@" there.
std::optional<std::string_view> userinfo_of(std::string_view address);

// The credentials a user part ("user:password", percent-encoded as an
// address carries it) stands for, as a server may repeat them: the user part
// as written and decoded, and the password alone, as written and decoded;
// each once.
std::vector<Secret> userinfo_secrets(std::string_view userinfo);

// One parameter of an address's query: "name=value", or a bare "name".
struct QueryParameter {
  std::string_view name;
  std::optional<std::string_view> value;
};

// The parameters of an address's query (after "?", before any "#"), in
// order; none when it has no query.
std::vector<QueryParameter> query_of(std::string_view address);

// The address as lists and messages show it: its user information and the
// "@" after it taken out, each value of its query shown as "…"
// ("http://user:pw@host/p?token=t&v" shows as "http://host/p?token=…&v"),
// and so each segment of its path that reads as a token (16 letters and
// digits or more in a row, both among them, or a UUID: "/bot12:AAHd…/send"
// shows as "/…/send").
// Every address in the text is shown so, and a user part written without a
// scheme ("user:pw@host") goes too.
std::string shown_endpoint(std::string_view address);

// What the addresses of a text carry of a credential: each user part
// (`userinfo_secrets`, with or without a scheme before it), each query
// value whose name reads as holding a secret (`reads_as_a_secret`), and
// each token of a path that `shown_endpoint` does not show.
std::vector<Secret> address_secrets(std::string_view text);

// A value of the provider list (a setting, a command) as it is shown: every
// text in it through `shown_endpoint`, and every credential-like value in it
// (`credential_values`) shown as "…".
Json shown_value(const Json& value);

// The credential-like values a value of the provider list holds, wherever
// they stand, each once. In a text: the value after a name that reads as
// holding a secret (`reads_as_a_secret`, or the flag "-p" or "-t") and "="
// ("--token=…", "--pw=…", "session=…"), ":" ("token:…"; not a host's port)
// or ": " ("Authorization: …", "Set-Cookie: …", to the text's end); the word
// after such a flag and a blank ("--password …", "-p …", "-t …"), or
// joined to a short one ("-p…", "-t…"); the word after
// "Bearer" or "Basic"; and JSON text written inside it ("--config={…}",
// nested to any depth) read as a value. In a list of texts, the word after
// one that is such a flag alone ("--api-key", "…"). In an object, the whole
// value of a member whose name reads so ("password": …, "cookie": …).
// Opening keeps them among the target's secrets.
std::vector<std::string> credential_values(const Json& value);

}  // namespace kiv_zuverur_qpu::registry
