// The user part of the assistant's model-server address ("user:password"),
// kept apart from the address: the page shows and stores the address without
// it and hands it here once, where it is kept in an owner-only credential file
// under the person's configuration folder, beside the providers' credentials,
// and put back into the address only for a call to that same server.
#pragma once

#include <string>
#include <string_view>

namespace kiv_zuverur_desktop {

// The body of model_credential: keeps `credential` (the user part of an
// address, "user:password" as an address carries it, percent-encoded) for the
// server at `endpoint`, given without a user part, in place of any kept
// before; an empty credential forgets the one kept. A credential for an
// address it may not be sent to (plain http to another computer) is refused,
// saying so. Answers {"kept": true} or
// {"kept": false}, or the failure answer; no answer holds the credential.
std::string model_credential(std::string_view endpoint, std::string_view credential);

// The address to call for the model server at `endpoint`: the endpoint with
// the kept credential as its user part when one is kept for that same address
// and the endpoint carries none; else the endpoint as it is.
std::string with_kept_credential(std::string_view endpoint);

}  // namespace kiv_zuverur_desktop
