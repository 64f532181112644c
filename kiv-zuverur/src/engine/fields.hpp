// A request form's members with their readers: each member named once, in
// the entry that both admits it (the table of members a request is checked
// against) and reads its value into the typed record the modules take. A
// member added to the table without a way to read it, or read under a name
// the table does not admit, cannot be written.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <span>

#include "engine/members.hpp"
#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::fields {

using Json = nlohmann::ordered_json;

template <class Record>
struct Field {
  members::Member member;
  // Reads the member's value (present and not null) into the record; a
  // refusal ends the reading. None for a member passed over, which the table
  // admits and the reading leaves to the note the check gives.
  Status (*read)(const Json& value, Record& into) = nullptr;
};

// The members of `fields`, in order, as a table lists them.
template <class Record, std::size_t N>
constexpr std::array<members::Member, N> members_of(const Field<Record> (&fields)[N]) {
  std::array<members::Member, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = fields[i].member;
  return out;
}

// `first` then `then`, as one list of members.
template <std::size_t N, std::size_t M>
constexpr std::array<members::Member, N + M> joined(const std::array<members::Member, N>& first,
                                                    const std::array<members::Member, M>& then) {
  std::array<members::Member, N + M> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) out[N + i] = then[i];
  return out;
}

// Reads each field of `fields` the object holds (not null), in the fields'
// order, into `into`; the first refusal ends the reading. The object's names
// are checked against the table before this reading, so it looks up the
// names it admits only.
template <class Record>
Status read(const Json& object, std::span<const Field<Record>> fields, Record& into) {
  for (const Field<Record>& field : fields) {
    if (field.read == nullptr) continue;
    const Json* value = json::member(object, field.member.name);
    if (value == nullptr || value->is_null()) continue;
    KIV_CHECK(field.read(*value, into));
  }
  return success();
}

}  // namespace kiv_zuverur::engine::fields
