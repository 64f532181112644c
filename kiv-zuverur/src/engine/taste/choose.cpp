/*
 * Guards the one way a choice enters a profile. `choose` runs its cheap checks first (part name,
 * identical text), then reads both programs, runs the check the task names through `equal`, and
 * lets `proved` decide whether that verdict is strong enough. Only then does `side` take the
 * digest and features of each text and the profile grow by one entry.
 */
#include "engine/taste/choose.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "engine/editor/lex.hpp"
#include "engine/checks/equiv.hpp"
#include "hash.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::taste {

namespace {

using Json = nlohmann::ordered_json;

// The rungs of the equivalence ladder that prove rather than sample.
constexpr std::array<std::string_view, 4> kProvingHow = {"exact", "state", "rewrites", "tableau"};

bool known_part(std::string_view name) {
  return std::any_of(kParts.begin(), kParts.end(), [&](const Part& p) { return p.name == name; });
}

std::string part_names() {
  std::string out;
  for (const Part& p : kParts) {
    if (!out.empty()) out += ", ";
    out += p.name;
  }
  return out;
}

}  // namespace

Side side(std::string_view text, const qasm::Program& program) {
  return {hash::hex(hash::blake3(text)), std::string(text), features_of(text, program)};
}

Result<Json> equal(const qasm::Program& first, const qasm::Program& second, std::string_view task) {
  if (task == "prepares") return equiv::same_state(first, second);
  if (task == "equivalent") return equiv::equivalent_programs(first, second);
  return Error{std::string(task) + ": a task is equivalent (the same circuit) or prepares (the same state)"};
}

// A missing `how`, or one that is not a string, counts as no proof, so a verdict has to name its
// rung to pass.
bool proved(const Json& verdict) {
  if (json::string_member(verdict, "verdict") != "equivalent") return false;
  const auto how = json::string_member(verdict, "how");
  return how && std::find(kProvingHow.begin(), kProvingHow.end(), *how) != kProvingHow.end();
}

Result<Json> choose(Profile& profile, std::string_view chosen, std::string_view other,
                    const std::optional<std::string>& part, std::string_view task, const qasm::Inputs& inputs,
                    std::uint64_t at) {
  if (part && !known_part(*part)) return Error{*part + ": a part is one of " + part_names()};
  // Trimming both ends means that a final line feed alone does not make two programs different;
  // white space inside the text still does.
  if (editor::lex::trim_white_space(chosen) == editor::lex::trim_white_space(other)) {
    return Error{"the two programs are the same text: there is nothing to choose"};
  }
  auto chosen_read = qasm::parse_lines_with(chosen, inputs);
  if (!chosen_read) return Error::wrapped("the program chosen does not read: ", chosen_read.error());
  auto other_read = qasm::parse_lines_with(other, inputs);
  if (!other_read) return Error::wrapped("the other program does not read: ", other_read.error());
  KIV_TRY(const Json verdict, equal(chosen_read->first, other_read->first, task));
  // An "equivalent" verdict reached by sampling is refused here too, with the same message as a
  // real difference; only the quoted reason tells them apart.
  if (!proved(verdict)) {
    const auto why = json::string_member(verdict, "why");
    return Error{std::string("the engine does not prove that they ") +
                 (task == "prepares" ? "make the same state" : "are the same circuit") + " (" +
                 std::string(why.value_or("unchecked")) + "): a choice is only between programs that do the same thing"};
  }
  // The dereference relies on `proved` having returned true, which it does only when `how` is
  // present as a string.
  const std::string how(*json::string_member(verdict, "how"));
  Choice choice{side(chosen, chosen_read->first),
                side(other, other_read->first),
                part,
                std::string(task),
                how,
                std::map<std::string, std::int64_t>(inputs.begin(), inputs.end()),
                at};
  // The sole write to the profile comes after the last check that can return an error, which is
  // what keeps a refused choice from leaving a trace.
  profile.choices.push_back(std::move(choice));
  Json out = Json::object();
  out["how"] = how;
  out["choices"] = profile.choices.size();
  return out;
}

}  // namespace kiv_zuverur::engine::taste
