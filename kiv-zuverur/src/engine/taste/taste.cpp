#include "engine/taste/taste.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/versions/locks.hpp"
#include "engine/named_call.hpp"
#include "engine/taste/choose.hpp"
#include "engine/taste/rank.hpp"
#include "engine/taste/records.hpp"
#include "engine/taste/summary.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::taste {

namespace {

using Json = nlohmann::ordered_json;

// The profile the arguments carry, or a new one; a profile of another form
// is refused even where the call does not use it.
Result<Profile> profile_of(const Json& args) {
  const Json& given = json::member_or_null(args, "profile");
  if (given.is_null()) return Profile{};
  auto read = Profile::from_json(given);
  if (!read) return Error::wrapped("the taste profile is not one: ", read.error());
  if (read->taste != kProfileForm) {
    return Error{"a taste profile of form " + std::to_string(read->taste) + "; this engine reads form " +
                 std::to_string(kProfileForm)};
  }
  return read;
}

// "at": a whole number of seconds, anything else 0.
std::uint64_t time_of(const Json& args) {
  const Json& at = json::member_or_null(args, "at");
  if (at.is_number_unsigned()) return at.get<std::uint64_t>();
  if (at.is_number_integer() && at.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(at.get<std::int64_t>());
  return 0;
}

Result<Json> chosen(std::string_view name, const Json& args, Profile profile, std::string_view task,
                    const qasm::Inputs& inputs) {
  KIV_TRY(const std::string_view chosen_text, named_call::text_member(args, name, "chosen"));
  KIV_TRY(const std::string_view other_text, named_call::text_member(args, name, "other"));
  std::optional<std::string> part;
  if (const auto given = json::string_member(args, "part")) part = std::string(*given);
  KIV_TRY(const Json answer, choose(profile, chosen_text, other_text, part, task, inputs, time_of(args)));
  Json out = Json::object();
  out["how"] = answer["how"];
  out["summary"] = summary(profile);
  out["profile"] = profile.to_json();
  return out;
}

}  // namespace

Result<Json> call(std::string_view name, const Json& args) {
  KIV_TRY(const qasm::Inputs inputs, locks::inputs(args, name));
  KIV_TRY(const Profile profile, profile_of(args));
  KIV_CHECK(named_call::pick(name, {"rank", "next", "summary", "choose", "features"}, "the taste model"));
  const std::string task(json::string_member(args, "task").value_or("equivalent"));
  if (name == "rank" || name == "next") {
    KIV_TRY(const std::vector<Candidate> candidates, candidates_of(args));
    if (name == "next") return next(profile.choices, candidates, inputs, task);
    return rank(profile.choices, candidates, inputs, json::number_member(args, "dial").value_or(0.0));
  }
  if (name == "choose") return chosen(name, args, profile, task, inputs);
  if (name == "summary") return summary(profile);
  KIV_TRY(const std::string_view qasm, named_call::text_member(args, name, "qasm"));
  auto read = qasm::parse_lines_with(qasm, inputs);
  if (!read) return Error::wrapped("it does not read: ", read.error());
  return Json{{"features", features_of(qasm, read->first)}};
}

}  // namespace kiv_zuverur::engine::taste
