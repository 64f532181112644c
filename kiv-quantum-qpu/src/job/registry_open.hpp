// Opening a provider list entry as a target: its credential fetched from
// where the entry keeps it (or, for the cloud kinds, from the kind's
// variables), its settings completed from the environment, and the back-end
// of its kind built. Nothing is sent and nothing is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job.hpp"
#include "registry/registry.hpp"
#include "registry/stores.hpp"
#include "result.hpp"

namespace kiv_zuverur_qpu::registry {

// The entry's setting `name` when it is there and a string (even empty);
// else the variable's value trimmed, when it is set, UTF-8 and not blank;
// else none. An entry's setting always wins over its variable.
std::optional<std::string> setting(const Entry& entry, std::string_view name, std::string_view variable);

// The value, or `message` as the refusal when there is none.
kiv_zuverur::Result<std::string> need(std::optional<std::string> value, std::string_view message);

// The entry as a live target, or the one message that refuses it (never
// holding a credential). `listed_credentials` are the variables the whole
// list names as credentials (`Registry::credential_variables`): a provider
// program started for the entry is given none of them but its own, and the
// target removes the values of all of them, and of the cloud kinds'
// credential variables, from every text as it removes its own.
kiv_zuverur::Result<job::Target> open(const Entry& entry, const Stores& stores,
                                      const std::vector<std::string>& listed_credentials = {});

// Every credential text the list's entries hold, wherever each keeps it
// (its store, its address, command and settings), and the credential
// variables of the environment: what a text from any server must not show.
// Reads the stores; writes nothing; a store that does not read adds nothing.
std::vector<Secret> held_secrets(const Registry& list, const Stores& stores);

}  // namespace kiv_zuverur_qpu::registry
