// Where a credential may be sent: over https anywhere, or over plain http
// only to this machine. The rule reads the endpoint's text as written, so
// that no spelling of a remote host passes as a local one. An endpoint's
// user information ("user:password@" before its host) is a credential too:
// it is never shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qpu.hpp"

namespace kiv_zuverur_qpu::registry {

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

// The address as lists and messages show it: its user information and the
// "@" after it taken out ("http://user:pw@host/p" shows as "http://host/p").
std::string shown_endpoint(std::string_view address);

// A value of the provider list (a setting, a command) as it is shown: every
// text in it through `shown_endpoint`.
Json shown_value(const Json& value);

}  // namespace kiv_zuverur_qpu::registry
