/*
 * Speaks a JSON protocol of requests and answers with a provider: each operation builds its
 * fields, and call wraps them, sends them over the channel and turns a refusal into an error. The
 * functions in open_reading check the answers and turn them into the program's types. The first
 * good description is kept in described_, and device, details, can_cancel and at times result read
 * from it. submit yields the job name that status, result and cancel then need. Malformed devices,
 * counts and execution records are errors, while optional facts such as energy or charge are
 * dropped when they cannot be read.
 */
#include "open_protocol.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "debug_form.hpp"
#include "engine/provider/execution.hpp"
#include "json.hpp"
#include "program_document.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::open_provider {

namespace native = kiv_zuverur::zuverur_toolchain::native;
using kiv_zuverur::json::member;
using kiv_zuverur::json::member_or_null;

// Named rather than unnamed: the folder's files are compiled together in
// batches, and these short names would meet their namesakes there.
namespace open_reading {

// "all" pairs are made only up to this many places: the map of every pair
// grows with the square of the count.
constexpr std::size_t kMostAllConnected = 4096;
// 26 bits already allow 2^26, about 67 million, different outcomes.
constexpr std::size_t kMostCountedBits = 26;
// These limit the digits before and after the point, leading and trailing zeros included, so the
// longest amount taken has 30 + 1 + 18 = 49 characters.
constexpr std::size_t kMostAmountDigits = 30;
constexpr std::size_t kMostFractionDigits = 18;

// The reasons billing_of gives for an unknown price: no billing member at all, one that cannot be
// read, and one that mixes `priced` with other terms.
constexpr std::string_view kNoBilling = "the provider states no billing";
constexpr std::string_view kUnreadBilling =
    "the provider's billing is not free, names no unit, decimal price and currency, and does not say it sets no "
    "price (`{\"free\": false, \"priced\": false}`)";
constexpr std::string_view kPricedBilling =
    "the provider's billing names `priced`, which only the form with no price has: `{\"free\": false, \"priced\": "
    "false}`, and no unit, price or currency";

// An answer of the wrong shape is an Unexpected error; a fault in the outcomes or their numbers is
// a Counts error.
QpuError answer_error(std::string text) { return QpuError{QpuError::Unexpected{std::move(text)}}; }
QpuError described_error(std::string text) { return answer_error("describe: " + std::move(text)); }
QpuError counts_error(std::string text) { return QpuError{QpuError::Counts{std::move(text)}}; }

// A JSON integer (never a double, however whole) that is not negative.
std::optional<std::uint64_t> json_whole(const Json& value) {
  // The parser holds non-negative integers as unsigned; the second test takes those held as
  // signed, such as values built from an int.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// A JSON integer below `places`.
std::optional<native::Place> place_below(const Json& value, std::uint64_t places) {
  const auto number = json_whole(value);
  // Compared in 64 bits before the cast, so a large number cannot wrap round to a valid place.
  if (!number || *number >= places) return std::nullopt;
  return static_cast<native::Place>(*number);
}

// Two places below `places`, as a list of exactly two JSON integers.
std::optional<native::PlacePair> pair_below(const Json& value, std::uint64_t places) {
  // Two equal places pass here: [3, 3] is a pair as far as this goes, and a caller that needs
  // distinct ones has to check.
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  const auto a = place_below(value[0], places);
  const auto b = place_below(value[1], places);
  if (!a || !b) return std::nullopt;
  return native::PlacePair{*a, *b};
}

// Empty text passes, so callers test for emptiness themselves.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A member that is not text counts as missing. The result is a copy, free of the lifetime of the
// JSON it came from.
std::optional<std::string> text_member(const Json& value, std::string_view name) {
  if (const auto text = kiv_zuverur::json::string_member(value, name)) return std::string(*text);
  return std::nullopt;
}

std::optional<std::string> nonempty_text(const Json& value, std::string_view name) {
  auto text = text_member(value, name);
  if (text && text->empty()) return std::nullopt;
  return text;
}

// Tests for a subset: the order of the names and any further names make no difference.
bool holds_all(const std::vector<std::string>& names, std::initializer_list<std::string_view> set) {
  return std::all_of(set.begin(), set.end(),
                     [&](std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); });
}

QpuResult<std::vector<native::Place>> resonators_of(const Json& described, std::uint64_t places) {
  std::vector<native::Place> resonators;
  const Json* listed = member(described, "resonators");
  // No `resonators` member means a device without any, but a member that is there must be a list
  // of valid places.
  if (listed == nullptr) return resonators;
  if (!listed->is_array()) return described_error("`resonators` lists the places that are computational resonators");
  for (const Json& entry : *listed) {
    const auto place = place_below(entry, places);
    if (!place)
      return described_error("the resonator " + kiv_zuverur::json::dump(entry) + " is not one of the device's places");
    resonators.push_back(*place);
  }
  return resonators;
}

QpuResult<std::vector<native::PlacePair>> moves_of(const Json& described, std::uint64_t places) {
  std::vector<native::PlacePair> moves;
  const Json& listed = member_or_null(described, "moves");
  // Unlike `resonators`, a `moves` that is not a list reads as no moves; a bad entry within a list
  // is still an error.
  if (!listed.is_array()) return moves;
  for (const Json& entry : listed) {
    const auto move = pair_below(entry, places);
    if (!move) return described_error("the move " + kiv_zuverur::json::dump(entry) + " is not [qubit, resonator]");
    moves.push_back(*move);
  }
  return moves;
}

// Needs the resonators already read and checked against `places`, since they are used as indexes
// below.
QpuResult<std::vector<native::PlacePair>> pairs_of(const Json& described, std::uint64_t places,
                                                   const std::vector<native::Place>& resonators) {
  const Json& connectivity = member_or_null(described, "connectivity");
  std::vector<native::PlacePair> pairs;
  if (connectivity == "all") {
    // Checked before anything is allocated. At the limit there are 4096 × 4095 / 2 = 8,386,560
    // pairs.
    if (places > kMostAllConnected) {
      return described_error(std::to_string(places) + " qubits all connected; at most " +
                             std::to_string(kMostAllConnected) + " are taken");
    }
    std::vector<bool> resonator(places, false);
    for (const native::Place r : resonators) resonator[r] = true;
    for (std::uint64_t a = 0; a < places; ++a) {
      for (std::uint64_t b = a + 1; b < places; ++b) {
        // Two resonators are never joined by "all". With four places of which 2 and 3 are
        // resonators, five of the six pairs are made and (2, 3) is left out.
        if (!(resonator[a] && resonator[b]))
          pairs.emplace_back(static_cast<native::Place>(a), static_cast<native::Place>(b));
      }
    }
    return pairs;
  }
  // A missing `connectivity` reads as null and is refused here too; there is no default.
  if (!connectivity.is_array()) return described_error("`connectivity` is \"all\" or a list of qubit pairs");
  for (const Json& entry : connectivity) {
    const auto pair = pair_below(entry, places);
    // pair_below lets equal places through, so a place paired with itself is refused here.
    if (!pair || pair->first == pair->second) {
      return described_error("the pair " + kiv_zuverur::json::dump(entry) + " is not two of the device's qubits");
    }
    pairs.push_back(*pair);
  }
  return pairs;
}

// A missing or unknown word is an error, so a device is not taken for silicon unless the provider
// says so. The name of a simulator or emulator may be left out and gets a general one.
QpuResult<Provenance> provenance_of(const Json& described) {
  const Json& word = member_or_null(described, "provenance");
  if (word == "silicon") return Provenance{kiv_zuverur::zuverur_fabric::Silicon{}};
  if (word == "simulator") {
    return Provenance{
        kiv_zuverur::zuverur_fabric::Simulator{text_member(described, "simulator").value_or("a provider's simulator")}};
  }
  if (word == "emulator") {
    return Provenance{
        kiv_zuverur::zuverur_fabric::Emulator{text_member(described, "emulator").value_or("a provider's emulator")}};
  }
  return described_error("`provenance` is \"silicon\", \"simulator\" or \"emulator\"");
}

// Cannot fail: whatever is unclear becomes Unknown with its reason, so odd billing does not stop
// the rest of the description from being read. The order of the tests matters, as a plain "free":
// true settles it whatever else is named.
Billing billing_of(const Json& described) {
  const auto unstated = [](std::string_view why) { return Billing{Billing::Unknown{std::string(why)}}; };
  const Json* billing = member(described, "billing");
  if (billing == nullptr) return unstated(kNoBilling);
  if (!billing->is_object()) return unstated(kUnreadBilling);
  // Compares JSON values, so the text "true" or the number 1 does not count as free.
  if (member_or_null(*billing, "free") == true) return Billing{Billing::Free{}};
  // Once `priced` is named, the only form taken is free false and priced false with no unit, price
  // or currency. Adding a unit to that gives Unknown, not a price per unit.
  if (member(*billing, "priced") != nullptr) {
    const bool no_price_form = member_or_null(*billing, "free") == false &&
                               member_or_null(*billing, "priced") == false && member(*billing, "unit") == nullptr &&
                               member(*billing, "price") == nullptr && member(*billing, "currency") == nullptr;
    return no_price_form ? Billing{Billing::NoPrice{}} : unstated(kPricedBilling);
  }
  const auto unit = nonempty_text(*billing, "unit");
  // The price stays text from here on, so no digits are lost to a double.
  const auto price = text_member(*billing, "price");
  const auto currency = nonempty_text(*billing, "currency");
  if (unit && price && is_decimal_amount(*price) && currency)
    return Billing{Billing::PerUnit{*unit, *price, *currency}};
  return unstated(kUnreadBilling);
}

// A finite number that is not negative; anything else is none.
std::optional<double> measure_of(const Json* value) {
  // Used for energy and run time, where an unusable value is treated as not stated.
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (!std::isfinite(number) || number < 0) return std::nullopt;
  return number;
}

// The counts over `bits` classical bits, each outcome's last character bit 0.
QpuResult<Counts> counts_of(const Json& answer, std::size_t bits) {
  const Json& listed = member_or_null(answer, "counts");
  if (!listed.is_object()) return answer_error("result: `counts` is an object of bit strings");
  // Checked before any outcome is read, so the caller learns of the width first, whatever the
  // outcomes hold.
  if (bits > kMostCountedBits) {
    return counts_error(std::to_string(bits) + " bits; counts over at most " + std::to_string(kMostCountedBits) +
                        " are read");
  }
  Counts counts;
  for (const auto& [outcome, count] : listed.items()) {
    // Every character counts: for 3 bits "011" is taken, while "11" and "0x3" are not.
    const bool bit_string = outcome.size() == bits &&
                            std::all_of(outcome.begin(), outcome.end(), [](char c) { return c == '0' || c == '1'; });
    if (!bit_string)
      return counts_error("outcome " + kiv_zuverur::text::quoted(outcome) + " for " + std::to_string(bits) + " bits");
    const auto whole = json_whole(count);
    if (!whole) return counts_error("the count of " + kiv_zuverur::text::quoted(outcome) + " is not a whole number");
    // Outcomes that did not occur are left out of the counts, but only after their text and number
    // have been checked.
    if (*whole == 0) continue;
    std::uint64_t index = 0;
    // Reads from the left, so the first character ends up as the highest bit: "110" goes 1, 3, 6.
    for (const char c : outcome) index = (index << 1) | static_cast<std::uint64_t>(c == '1');
    counts[index] += *whole;
  }
  return counts;
}

QpuResult<CountsSource> source_of(const Json& answer) {
  const Json& stated = member_or_null(answer, "counts_source");
  // A provider that says nothing of the source is taken to give its own counts. A stated source
  // has to be one of the known labels.
  if (stated.is_null()) return CountsSource{CountsSource::Value::VendorCounts};
  if (stated.is_string()) {
    // get_ref throws for a value of another type, which is why the test for text comes first.
    if (auto source = CountsSource::from_label(stated.get_ref<const std::string&>())) return *source;
  }
  return answer_error("result: `counts_source` is shots, vendor_counts or probabilities");
}

// The provider's own record of what it did to the program, in the record's
// order, checked as every execution record is.
QpuResult<std::optional<Json>> execution_of(const Json& answer) {
  const Json& stated = member_or_null(answer, "execution");
  // The record is optional, but once given each of its parts is checked and one bad part refuses
  // it.
  if (stated.is_null()) return std::optional<Json>{};
  const auto fault = [](std::string text) { return answer_error("result: " + std::move(text)); };
  if (!stated.is_object()) return fault("`execution` is an object");
  // Built anew from the known names only, so other members the provider sends do not get in, and
  // stated_by is set here.
  Json record = Json::object();
  record["stated_by"] = "provider";
  // All five steps must be stated, as a missing one reads as null and matches none of the words.
  // The order of this list is the order of the keys in the record.
  for (const std::string_view step : {"mitigation", "twirling", "decoupling", "remapping", "optimisation"}) {
    const Json& word = member_or_null(stated, step);
    if (word != "off" && word != "on" && word != "none" && word != "unknown") {
      return fault("`execution." + std::string(step) + "` is off, on, none or unknown");
    }
    record[std::string(step)] = word;
  }
  const Json& verbatim = member_or_null(stated, "verbatim");
  if (!verbatim.is_boolean()) return fault("`execution.verbatim` is true or false");
  record["verbatim"] = verbatim;
  const Json& note = member_or_null(stated, "note");
  if (note.is_string()) {
    record["note"] = note;
  } else if (!note.is_null()) {
    return fault("`execution.note` is a sentence");
  }
  // The shared check runs last, on the finished record; the text it returns becomes the error.
  if (auto problem = kiv_zuverur::engine::provider::execution_problem(record)) return fault(std::move(*problem));
  return std::optional<Json>{std::move(record)};
}

Json job_fields(std::string_view id) { return Json{{"job", std::string(id)}}; }

// True only when the provider itself answered with this code. A failed exchange is another kind of
// error and gives false.
bool answered_unsupported(const QpuError& error) {
  const auto* answered = std::get_if<QpuError::Answered>(&error.value);
  return answered != nullptr && answered->code == "unsupported";
}

}  // namespace open_reading

bool is_decimal_amount(std::string_view text) {
  const std::size_t point = text.find('.');
  // With no point, find gives npos and substr takes the whole text. "12" and "0.30" are amounts;
  // ".5", "5.", "-1", "1e3" and "1.2.3" are not.
  const std::string_view whole = text.substr(0, point);
  if (whole.empty() || whole.size() > open_reading::kMostAmountDigits || !open_reading::all_digits(whole)) return false;
  if (point == std::string_view::npos) return true;
  const std::string_view fraction = text.substr(point + 1);
  return !fraction.empty() && fraction.size() <= open_reading::kMostFractionDigits &&
         open_reading::all_digits(fraction);
}

// Anything incomplete gives none, not an error, so callers can pass a null for a missing member.
// Other members are ignored, which lets estimate pass its whole answer.
std::optional<Cost> cost_of(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto amount = open_reading::text_member(value, "amount");
  auto currency = open_reading::nonempty_text(value, "currency");
  if (!amount || !is_decimal_amount(*amount) || !currency) return std::nullopt;
  return Cost{std::move(*amount), std::move(*currency)};
}

// The first set found wins, so the order counts: a device listing prx, rz, xx and cz is taken as
// prx and cz.
std::optional<std::uint8_t> basis_of(const std::vector<std::string>& names) {
  if (open_reading::holds_all(names, {"rz", "sx", "x", "cz"})) return native::kRzSxXCz;
  if (open_reading::holds_all(names, {"prx", "cz"})) return native::kPrxCz;
  if (open_reading::holds_all(names, {"gpi", "gpi2", "zz"})) return native::kGpiZz;
  if (open_reading::holds_all(names, {"prx", "rz", "xx"})) return native::kPrxRzXx;
  return std::nullopt;
}

QpuResult<Device> device_of(const Json& described) {
  const auto qubits = open_reading::json_whole(member_or_null(described, "qubits"));
  // The upper limit is what lets the count be cast to a Place further down without loss.
  if (!qubits || *qubits < 1 || *qubits > 65535)
    return open_reading::described_error("`qubits` is the device's qubit count");
  const Json& gates = member_or_null(described, "native_gates");
  if (!gates.is_array()) return open_reading::described_error("`native_gates` lists the device's gates");
  std::vector<std::string> names;
  for (const Json& gate : gates) {
    // Entries that are not text are passed over; only the names are searched for a set.
    if (gate.is_string()) names.push_back(gate.get<std::string>());
  }
  const auto basis = basis_of(names);
  if (!basis) {
    return open_reading::described_error(
        "the native gates " + debug_form(names) +
        " hold none of the sets the compiler targets: rz sx x cz, prx cz, gpi gpi2 zz, or prx rz xx");
  }
  // The resonators have to be read before the pairs, because "all" leaves out pairs of two
  // resonators.
  KIV_TRY(std::vector<native::Place> resonators, open_reading::resonators_of(described, *qubits));
  KIV_TRY(std::vector<native::PlacePair> moves, open_reading::moves_of(described, *qubits));
  // A list of resonators is of use only with the gate that reaches them, so `move` has to be named
  // as well.
  if (!resonators.empty() && !open_reading::holds_all(names, {"move"})) {
    return open_reading::described_error("a device with resonators lists move among its native gates");
  }
  KIV_TRY(std::vector<native::PlacePair> pairs, open_reading::pairs_of(described, *qubits, resonators));

  const auto places = static_cast<native::Place>(*qubits);
  // Moves alone are enough to take the second form, so a device with moves but no resonators goes
  // through that form's own checks.
  auto coupling = resonators.empty() && moves.empty() ? Coupling::create(places, pairs)
                                                      : Coupling::with_resonators(places, pairs, resonators, moves);
  if (!coupling.ok()) return QpuError{QpuError::Compile{std::move(coupling).error()}};
  // A family that cannot use resonators is refused here, once the coupling is built. The message
  // words any basis other than kGpiZz as prx rz xx, so another such family would need its own
  // words.
  if (!native::family_uses_resonators(*basis) && !coupling.value().resonators.empty()) {
    return open_reading::described_error("a device with resonators runs move and cz on them; its native gates hold " +
                                         std::string(*basis == native::kGpiZz ? "gpi gpi2 zz" : "prx rz xx"));
  }
  KIV_TRY(Provenance provenance, open_reading::provenance_of(described));
  // Missing names fall back one by one, down to "provider:device" when neither is stated.
  return Device{
      .provenance = std::move(provenance),
      .name = open_reading::text_member(described, "provider").value_or("provider") + ":" +
              open_reading::text_member(described, "device").value_or("device"),
      .coupling = std::move(coupling).value(),
      .basis = *basis,
  };
}

// Makes no demands on the description: what is missing stays unset, and the whole description goes
// along in `device`.
Details details_of(const Json& described) {
  std::optional<Json> free_tier;
  if (const Json& billing = member_or_null(described, "billing"); billing.is_object()) {
    // Passed on as the provider wrote it, without checks; a null counts as not stated.
    if (const Json& tier = member_or_null(billing, "free_tier"); !tier.is_null()) free_tier = tier;
  }
  return Details{
      .protocol = std::string(kProtocol),
      .calibration = open_reading::text_member(member_or_null(described, "calibration"), "id"),
      .billing = open_reading::billing_of(described),
      .device = described,
      .free_tier = std::move(free_tier),
  };
}

// Every operation passes through here, so the envelope and the reading of `ok` are the same for
// all of them.
QpuResult<Json> OpenProvider::call(std::string_view op, const Json& fields) {
  Json request = Json::object();
  request["protocol"] = kProtocol;
  request["op"] = op;
  if (fields.is_object()) {
    // The fields lie at the top level of the request beside `protocol` and `op`, not in an object
    // of their own.
    for (const auto& [name, value] : fields.items()) request[name] = value;
  }
  // Set last, so the configured settings stand over a field of that name. Empty settings are not
  // sent.
  if (settings_.is_object() && !settings_.empty()) request["settings"] = settings_;

  KIV_TRY(Json answer, channel_->exchange(request));
  const Json& ok = member_or_null(answer, "ok");
  if (!ok.is_boolean()) return open_reading::answer_error("an answer carries \"ok\": true or false");
  // A refusal by the provider becomes Answered, apart from a failure of the exchange, which has
  // already returned above. A refusal with no code is given "internal".
  if (ok == false) {
    const Json& error = member_or_null(answer, "error");
    return QpuError{QpuError::Answered{open_reading::text_member(error, "code").value_or("internal"),
                                       open_reading::text_member(error, "message").value_or("")}};
  }
  return answer;
}

QpuResult<Json> OpenProvider::describe() {
  // Only a good answer is kept: after a failure the next call asks again. Once kept, later changes
  // at the provider are not seen by this object.
  if (described_) return *described_;
  KIV_TRY(Json answer, call("describe", Json::object()));
  described_ = answer;
  return answer;
}

QpuResult<Device> OpenProvider::device() {
  KIV_TRY(Json described, describe());
  return device_of(described);
}

QpuResult<Details> OpenProvider::details() {
  KIV_TRY(Json described, describe());
  return details_of(described);
}

QpuResult<std::string> OpenProvider::submit(const NativeProgram& program, std::uint64_t shots) {
  return submit_seeded(program, shots, std::nullopt);
}

QpuResult<std::string> OpenProvider::submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                                   std::optional<std::uint64_t> seed) {
  Json fields = Json{{"program", program_json(program)}, {"shots", shots}};
  // Without a seed the field is left out altogether, not sent as null.
  if (seed) fields["seed"] = *seed;
  KIV_TRY(Json answer, call("submit", fields));
  // Empty text counts as no name, since status, result and cancel would have nothing to ask by.
  auto job = open_reading::nonempty_text(answer, "job");
  // The provider may hold the job all the same: its answer goes with the
  // refusal, for the person to look it up by.
  if (!job) {
    return open_reading::answer_error("submit: the answer names the `job`: " +
                                      kiv_zuverur::text::excerpt(kiv_zuverur::json::dump(answer)));
  }
  return std::move(*job);
}

QpuResult<JobStatus> OpenProvider::status(std::string_view id) {
  KIV_TRY(Json answer, call("status", open_reading::job_fields(id)));
  const Json& word = member_or_null(answer, "status");
  if (word == "queued" || word == "running") return JobStatus{JobStatus::Pending{}};
  if (word == "done") return JobStatus{JobStatus::Done{}};
  if (word == "failed" || word == "cancelled") {
    return JobStatus{
        JobStatus::Ended{word.get<std::string>(), open_reading::text_member(answer, "reason").value_or("")}};
  }
  // A word outside the five is an error and not an ended job, so a caller does not give up a job
  // over a status it cannot read.
  return open_reading::answer_error("status: `status` is queued, running, done, failed or cancelled");
}

// There are three ways out: no estimate when the provider does not support the operation, an error
// for any other failure or malformed answer, and the estimate itself.
QpuResult<std::optional<Estimate>> OpenProvider::estimate(const NativeProgram& program, std::uint64_t shots) {
  auto answered = call("estimate", Json{{"program", program_json(program)}, {"shots", shots}});
  if (!answered.ok()) {
    if (open_reading::answered_unsupported(answered.error())) return std::optional<Estimate>{};
    return std::move(answered).error();
  }
  const Json& answer = answered.value();
  const Json& free = member_or_null(answer, "free");
  if (!free.is_boolean()) return open_reading::answer_error("estimate: `free` is true or false");
  auto cost = cost_of(answer);
  // Only a job that costs something must name its price; a free one may still state an amount,
  // which is then kept.
  if (free == false && !cost) {
    return open_reading::answer_error("estimate: a job that is not free has a decimal `amount` and a `currency`");
  }
  Estimate estimate;
  estimate.free = free.get<bool>();
  if (cost) {
    estimate.amount = std::move(cost->amount);
    estimate.currency = std::move(cost->currency);
  }
  estimate.unit = open_reading::text_member(answer, "unit");
  estimate.seconds = open_reading::measure_of(member(answer, "seconds"));
  estimate.note = open_reading::text_member(answer, "note");
  // A lower bound makes sense only for a price, so a free job never has it set.
  estimate.at_least = !estimate.free && member_or_null(answer, "at_least") == true;
  return std::optional<Estimate>{std::move(estimate)};
}

// Shared by counts and counts_stated. The counts are read first, so a bad answer fails before
// describe is asked for anything.
QpuResult<StatedCounts> OpenProvider::result(std::string_view id, const NativeProgram& program) {
  KIV_TRY(Json answer, call("result", open_reading::job_fields(id)));
  KIV_TRY(Counts counts, open_reading::counts_of(answer, program.qubits));
  JobInfo info;
  info.calibration = open_reading::text_member(answer, "calibration");
  // Falls back to the calibration in the description, which costs one more request if none is kept
  // yet. If that fails, the result stands without a calibration.
  if (!info.calibration) {
    auto described = describe();
    if (described.ok())
      info.calibration = open_reading::text_member(member_or_null(described.value(), "calibration"), "id");
  }
  // Energy and charge are dropped when unreadable, whereas a malformed source or execution below
  // refuses the whole result.
  info.service_kwh = open_reading::measure_of(member(member_or_null(answer, "energy"), "kwh"));
  info.charge = cost_of(member_or_null(answer, "charged"));
  KIV_TRY(CountsSource source, open_reading::source_of(answer));
  KIV_TRY(std::optional<Json> execution, open_reading::execution_of(answer));
  return StatedCounts{std::move(info), std::move(counts), std::move(execution), source};
}

QpuResult<Counts> OpenProvider::counts(std::string_view id, const NativeProgram& program) {
  KIV_TRY(StatedCounts stated, result(id, program));
  return std::move(stated.counts);
}

// The shot count is not needed, because the provider sends whole counts even where it names
// probabilities as their source.
QpuResult<StatedCounts> OpenProvider::counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t,
                                                    const std::optional<QubitNames>&) {
  return result(id, program);
}

QpuResult<Unit> OpenProvider::cancel(std::string_view id) {
  auto answered = call("cancel", open_reading::job_fields(id));
  if (answered.ok()) return Unit{};
  if (open_reading::answered_unsupported(answered.error())) {
    // std::get cannot throw here, as answered_unsupported has just found an Answered in the error.
    // Callers thus see the same Unsupported kind as from a client that cannot cancel at all.
    return QpuError{QpuError::Unsupported{std::get<QpuError::Answered>(answered.error().value).message}};
  }
  return std::move(answered).error();
}

bool OpenProvider::can_cancel() {
  auto described = describe();
  // Only a plain "cancels": false rules it out. With no description, or one that does not say, the
  // answer is yes and cancel itself finds out.
  return !described.ok() || member_or_null(described.value(), "cancels") != false;
}

// Nothing is stated from this side before a run: the provider's own record comes with its result.
QpuResult<std::optional<Json>> OpenProvider::execution(const NativeProgram&) { return std::optional<Json>{}; }

QpuResult<std::optional<QubitNames>> OpenProvider::qubit_names(const NativeProgram&) {
  return std::optional<QubitNames>{};
}

// Always holds a value, and that value may be the kept description or the error from asking.
std::optional<QpuResult<Json>> OpenProvider::open_describe() { return describe(); }

// Sends any operation by name in the same envelope, and hands back the answer with only `ok`
// checked.
QpuResult<Json> OpenProvider::open_call(std::string_view op, Json fields) { return call(op, fields); }

}  // namespace kiv_zuverur_qpu::open_provider
