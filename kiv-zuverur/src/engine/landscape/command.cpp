/*
 * Turns an operation name and a request text into a sealed answer. The text is read first, then
 * the operation name is checked, then the request's members, and only then does the job run on the
 * reference member. One member table covers the names a landscape request may have, and a table
 * for the operation decides which of them are passed over with a note. Notes and stamp go into the
 * result before the receipt, so the seal covers them.
 */
#include "engine/landscape/command.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/members.hpp"
#include "engine/receipt.hpp"
#include "engine/schema.hpp"
#include "json.hpp"
#include "text.hpp"
#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/job.hpp"
#include "zuverur_landscape/job_entry.hpp"

namespace kiv_zuverur::engine::landscape_command {

namespace {

namespace landscape = zuverur_landscape;

// A name added here also needs a place in `table_of`, which sends names it does not test to the
// seeded table, and in the refusal sentence in `answer`.
constexpr std::string_view kDesktopOperations[] = {"run", "sweep", "compare", "replay"};

namespace job = landscape::job;
// The order shows: the refusal of an unknown member lists the names as they stand here.
constexpr members::Member kLandscapeMembers[] = {
    {job::kProtocolMember},    {job::kProgramMember}, {job::kParityMember},      {job::kSeedMember},
    {job::kTemperatureMember}, {job::kSeedsMember},   {job::kTemperaturesMember}};
constexpr members::Table kLandscapeRequest{"a landscape request", kLandscapeMembers};

// What each operation reads of the members: one it does not read (a run's
// "seeds", a sweep's single "temperature") is passed over, and said.
constexpr std::string_view kOneSeed = "a run takes one seed";
constexpr std::string_view kSweepOnly = "only a sweep reads them";
// A run keeps "seed" and passes over both plural members, each with the reason its note gives.
constexpr members::Member kRunMembers[] = {{job::kProtocolMember},
                                           {job::kProgramMember},
                                           {job::kParityMember},
                                           {job::kSeedMember},
                                           {job::kTemperatureMember},
                                           {job::kSeedsMember, {}, members::Fate::PassedOver, kOneSeed},
                                           {job::kTemperaturesMember, {}, members::Fate::PassedOver, kSweepOnly}};
// Serves compare and replay, which read "seeds" and a single "temperature" but not a sweep's list.
constexpr members::Member kSeededMembers[] = {{job::kProtocolMember},
                                              {job::kProgramMember},
                                              {job::kParityMember},
                                              {job::kSeedMember},
                                              {job::kTemperatureMember},
                                              {job::kSeedsMember},
                                              {job::kTemperaturesMember, {}, members::Fate::PassedOver, kSweepOnly}};
constexpr members::Member kSweepMembers[] = {
    {job::kProtocolMember},
    {job::kProgramMember},
    {job::kParityMember},
    {job::kSeedMember},
    {job::kTemperatureMember, {}, members::Fate::PassedOver, "a sweep runs at its own temperatures"},
    {job::kSeedsMember},
    {job::kTemperaturesMember}};
constexpr members::Table kRunRequest{"a landscape request", kRunMembers};
constexpr members::Table kSeededRequest{"a landscape request", kSeededMembers};
constexpr members::Table kSweepRequest{"a landscape request", kSweepMembers};

// The last return stands for compare and replay. It would also take an unknown name, so `answer`
// refuses those before it asks for a table.
const members::Table& table_of(std::string_view op) {
  if (op == "run") return kRunRequest;
  if (op == "sweep") return kSweepRequest;
  return kSeededRequest;
}

// A note for each member the operation passes over ("seeds: a run takes one
// seed; passed over").
Result<std::vector<std::string>> passed_over(std::string_view op, const json::Json& request) {
  // Runs after `read_members`, so unknown names are already refused and what remains is the notes.
  // A passed-over member given as null yields no note.
  return members::check(request, {&table_of(op)}, "J003");
}

}  // namespace

// Drops the notes of the check and keeps its refusal, since the general table passes nothing over.
Status read_members(const json::Json& request) {
  KIV_CHECK(members::check(request, {&kLandscapeRequest}, "J003"));
  return success();
}

Result<json::Json> answer(std::string_view op, std::string_view request_text, const sig::SigningKey& key) {
  auto read = json::read_as_written(request_text);
  // A member written twice is JSON: it is refused in the reader's own words.
  if (!read.ok() && !read.error().codes.empty()) return read.error();
  // A reading error without codes is a plain syntax fault and gets the prefix; one with codes has
  // already been returned unchanged.
  if (!read.ok()) return Error::wrapped("the job is not JSON: ", read.error());
  // The request is sealed with its answer: its numbers must read alike.
  KIV_CHECK(receipt::exact_request(read->value, read->past_bound ? &*read->past_bound : nullptr));
  // Moves the value out of `read`, so the check of exact numbers, which needs `past_bound` as
  // well, has to come before it.
  const json::Json request = std::move(read).value().value;
  // Tested after the text is read: a broken request sent with an unknown operation is reported as
  // broken JSON.
  if (std::find(std::begin(kDesktopOperations), std::end(kDesktopOperations), op) == std::end(kDesktopOperations)) {
    // The name is quoted as an excerpt: a pasted megabyte is not sent back whole.
    return Error{text::excerpt(op) + " is not an operation here: run, sweep, compare and replay are"};
  }
  KIV_CHECK(read_members(request));
  KIV_TRY(const std::vector<std::string> notes, passed_over(op, request));
  const landscape::member::Certified reference = landscape::member::Certified::reference(landscape::member::demotions());
  auto answered = landscape::job::call_certified(reference, op, request);
  if (!answered.ok()) return Error{answered.error().plain()};
  json::Json result = std::move(answered).value();
  // Without notes the member is left out rather than written as an empty list.
  if (!notes.empty()) result["notes"] = notes;
  schema::stamp_as(result, landscape::job::kProtocol);
  // Sealing comes last, because a member added to the result afterwards would not be covered by
  // the receipt.
  receipt::seal_into(key, request, result);
  return json::Json{{"request", request}, {"result", std::move(result)}};
}

}  // namespace kiv_zuverur::engine::landscape_command
