// The quick command signer: who signs this application's receipts.
#pragma once

#include <string>

#include "main/frame/state.hpp"

namespace kiv_zuverur_desktop {

// {"did": the did:key identifier of the state's public key}; cannot fail.
std::string signer(const Velmora& state);

}  // namespace kiv_zuverur_desktop
