// A job request read once, at the edge, into one typed value: every member
// that is present, the views the engine's steps take of them, the readings
// that may fail (kept as results and reported by the step that reports them)
// and the request form, read at most once for each way of holding controlled
// gates. The reader never refuses and takes any JSON value. It keeps its own
// copy of the request, so that what it read stays what the job plans and
// runs on, whatever becomes of the value it was given.
#pragma once

#include <array>
#include <span>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/fabric/fabric.hpp"
#include "engine/request/contract.hpp"
#include "result.hpp"
#include "engine/request/form.hpp"

namespace kiv_zuverur::engine::catalog {

// A request form with its channel uses, as `read_form` gives them.
using FormRead = Result<std::pair<Request, std::vector<Use>>>;

class JobRequest {
 public:
  // Reads `request` into a copy of its own; the value given may change or go.
  explicit JobRequest(const Json& request);
  explicit JobRequest(Json&& request);
  JobRequest(const JobRequest&) = delete;
  JobRequest& operator=(const JobRequest&) = delete;

  // The request as it was sent (this value's own copy).
  const Json& raw() const { return *raw_; }
  bool is_object() const { return raw_->is_object(); }
  // A member that exists and is not null; null otherwise: for the request
  // form's reader, which reads this copy's members against its table, and
  // for the notes that quote a member as sent.
  const Json* member(std::string_view name) const;

  // The request whole, as sent, for the steps that hand it on unread rather
  // than read a member of it: a method's job (`registry::Job::request`, which
  // the pulse method and methods registered from outside read as their own),
  // the self-check of a result against its request as a verifier makes it,
  // and a provider job's own reading (the shadow run).
  const Json& as_sent() const { return *raw_; }
  // The request as sent with "qasm" set to `program` and without "params":
  // the request of the program as it ran, its parameters bound.
  Json with_program(std::string_view program) const;
  // The request as sent without "provider".
  Json without_provider() const;

  // The members whose insides only their own module reads, each handed to
  // that module's reader (the target's document to the targets', the
  // parameters to their binding, the debugger's inputs, the pulse options,
  // the repair's choices, the options to a method registered from outside),
  // or carried whole into a request made from this one (a sampled intent's
  // run takes the method and the noise as sent): the value in this request's
  // own copy when present and not null, null otherwise.
  struct Given {
    const Json* method = nullptr;
    const Json* noise = nullptr;
    const Json* options = nullptr;
    const Json* target = nullptr;
    const Json* params = nullptr;
    const Json* inputs = nullptr;
    const Json* pulse = nullptr;
    const Json* repair = nullptr;
  };
  const Given& given() const { return given_; }

  // Which members are present (sent and not null), for the steps that go one
  // road or another by them.
  bool has_target() const { return has_target_; }
  bool has_noise() const { return has_noise_; }
  bool has_mitigate() const { return has_mitigate_; }
  bool has_intent() const { return has_intent_; }
  bool has_contract() const { return has_contract_; }
  // Whether "provider" is present, of any kind; `provider` is its text.
  bool names_provider() const { return names_provider_; }
  // Whether "shots" and "seed" are present, of any kind; `shots` and `seed`
  // are their whole numbers.
  bool shots_sent() const { return shots_sent_; }
  bool seed_sent() const { return seed_sent_; }
  // The intents, each an object, read by the verdict's reader on first use;
  // none without an intent.
  const Result<std::vector<Json>>& intents() const;
  // Every member's name as sent, null ones included, in order.
  const std::vector<std::string_view>& names() const { return names_; }
  // Whether "verdict" is sent, null included, and is not a boolean.
  bool verdict_not_boolean() const { return verdict_not_boolean_; }
  // The methods' options, read once.
  const Options& options() const { return options_; }

  // The program text when "qasm" is a string.
  std::optional<std::string_view> qasm() const { return qasm_; }
  // The method named when "method" is a string; none counts as "auto".
  const std::optional<std::string>& method() const { return method_; }
  std::string_view method_or_auto() const { return method_ ? std::string_view(*method_) : "auto"; }
  // The value at /options/controls when present.
  const Json* controls() const { return controls_; }
  // Whether that value is the text "whole".
  bool controls_whole() const;
  // The provider named when "provider" is a string.
  std::optional<std::string_view> provider() const { return provider_; }
  // "source"'s "format" when it is a string.
  std::optional<std::string_view> source_format() const { return source_format_; }
  // The names in "compile"'s "passes" that are strings, in order.
  const std::vector<std::string>& compile_passes() const { return compile_passes_; }
  // Whether the request asks for a verdict: an intent is present, or
  // "verdict" is true.
  bool verdict_asked() const { return verdict_asked_; }
  // Whether "verdict" is the boolean true.
  bool verdict_true() const { return verdict_true_; }
  // "shots" and "seed" when each is a non-negative whole number.
  std::optional<std::uint64_t> shots() const { return shots_; }
  std::optional<std::uint64_t> seed() const { return seed_; }

  // The canonical JSON lengths of "shots" and "seed" as sent (0 when the
  // member does not exist; a null one counts), and of each intent when an
  // intent is given and is not an empty list.
  std::uint64_t shots_length() const { return shots_length_; }
  std::uint64_t seed_length() const { return seed_length_; }
  const std::optional<std::vector<std::uint64_t>>& intent_lengths() const { return intent_lengths_; }

  // What the job asks ("counts", "noise", "expectations", "amplitudes") and
  // the fabric it names, as the route planner weighs them.
  std::string_view question() const { return question_; }
  planner::FabricKind fab() const { return fab_; }
  // Whether the program may be read with whole gates, and whether the method
  // named reads it so (see `may_run_whole` and `reads_whole`).
  bool may_run_whole() const { return may_run_whole_; }
  bool reads_whole() const { return reads_whole_; }

  // The contract (none without one) and the fabric's placement, or why
  // they do not read.
  const Result<std::optional<planner::Contract>>& contract() const { return contract_; }
  const Result<fabric::Ask>& fabric() const { return fabric_; }

  // The noise reading against `registry`'s channels, read on first use.
  const Result<Noise>& noise(const registry::Registry& registry) const;
  // The request form read with `whole` as the method at hand holds
  // controlled gates, read on first use for each `whole`. Every later use
  // answers the same reading, refusal included.
  const FormRead& form(const registry::Registry& registry, bool whole) const;
  // How many times the program was read into a form with `whole`, and the
  // noise read.
  std::uint32_t form_reads(bool whole) const { return form_reads_[whole ? 1 : 0]; }
  std::uint32_t noise_reads() const { return noise_reads_; }

 private:
  const Json sent_;
  const Json* raw_;
  std::vector<std::pair<std::string_view, const Json*>> present_;
  std::vector<std::string_view> names_;
  Given given_;
  bool has_target_ = false;
  bool has_noise_ = false;
  bool has_mitigate_ = false;
  bool has_intent_ = false;
  bool has_contract_ = false;
  bool names_provider_ = false;
  bool shots_sent_ = false;
  bool seed_sent_ = false;
  Options options_;
  bool verdict_not_boolean_ = false;
  std::optional<std::string_view> qasm_;
  std::optional<std::string> method_;
  const Json* controls_ = nullptr;
  std::optional<std::string_view> provider_;
  std::optional<std::string_view> source_format_;
  std::vector<std::string> compile_passes_;
  bool verdict_asked_ = false;
  bool verdict_true_ = false;
  std::optional<std::uint64_t> shots_;
  std::optional<std::uint64_t> seed_;
  std::uint64_t shots_length_ = 0;
  std::uint64_t seed_length_ = 0;
  std::optional<std::vector<std::uint64_t>> intent_lengths_;
  std::string_view question_ = "counts";
  planner::FabricKind fab_ = planner::FabricKind::Automatic;
  bool may_run_whole_ = false;
  bool reads_whole_ = true;
  Result<std::optional<planner::Contract>> contract_;
  Result<fabric::Ask> fabric_;

  // Caches: one job is read on one thread, under the registry of its first
  // reading; a reading under another registry is kept apart, uncached.
  mutable const registry::Registry* registry_ = nullptr;
  mutable std::optional<Result<Noise>> noise_;
  mutable std::optional<Result<std::vector<Json>>> intents_;
  mutable std::array<std::optional<FormRead>, 2> forms_;
  mutable std::array<std::uint32_t, 2> form_reads_{};
  mutable std::uint32_t noise_reads_ = 0;
  mutable std::deque<Result<Noise>> other_noise_;
  mutable std::deque<FormRead> other_forms_;

  // Whether `registry` is the one the caches hold readings under.
  bool cached_under(const registry::Registry& registry) const;
  // Reads the copy's members into the views below.
  void read();
  // The views the constructor computes from the members.
  std::string_view question_asked() const;
  planner::FabricKind fabric_named() const;
  bool whole_allowed() const;
  bool method_reads_whole() const;
};

// Reads a job request into its form and its channel uses, or refuses it with
// a J code, as the JSON `read_form` does; the noise is the request's own
// cached reading.
FormRead read_form(const registry::Registry& registry, const JobRequest& request, bool whole);
// The same reading, refusing as `read_form` does, with the compile the
// request asks for read (its options and passes) but not run: a verifier's
// reading, which runs no work a request may ask for.
Status check_form(const registry::Registry& registry, const JobRequest& request, bool whole);
// Reads a request's "noise" against the registry's channels, as the JSON
// `noise_in` does.
Result<Noise> noise_in(const std::vector<registry::Entry>& channels, const JobRequest& request);

}  // namespace kiv_zuverur::engine::catalog
