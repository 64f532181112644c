// A provider's name, as the interface sends it, turned into a ready job
// target: the person's provider list read, the credential stores this
// computer has chosen from KIV_ZUVERUR_CREDENTIALS and the secret service's
// program, and the named entry opened with its credential. Nothing is kept
// between calls, so a changed list, credential or environment counts at once.
#pragma once

#include <string_view>
#include <vector>

#include "job/job.hpp"
#include "result.hpp"

namespace kiv_zuverur_desktop {

// The target for the provider listed under `name` (compared byte for byte),
// or the one message that refuses it. Reads the environment and the files;
// writes nothing; no message holds a credential.
kiv_zuverur::Result<kiv_zuverur_qpu::job::Target> provider_target(std::string_view name);

// Every provider credential this computer holds (the listed entries' stores,
// addresses, commands and settings, and the credential variables): what a
// text from a model server must not show either.
std::vector<kiv_zuverur_qpu::Secret> held_provider_secrets();

}  // namespace kiv_zuverur_desktop
