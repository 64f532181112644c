// Where a credential may be sent: over https anywhere, or over plain http
// only to this machine. The rule reads the endpoint's text as written, so
// that no spelling of a remote host passes as a local one.
#pragma once

#include <optional>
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
// the endpoint.
std::optional<QpuError> refuse_credential_endpoint(std::string_view endpoint);

}  // namespace kiv_zuverur_qpu::registry
