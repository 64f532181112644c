// What every module of the provider library and every quantum-computer
// back-end share: the `Provider` interface each back-end implements, a
// provider's device and how it describes itself, what it says about prices and
// finished jobs, the answer to a status query, the library's error, the
// credential text with its redaction, and `QpuSampler`, a provider seen as one
// member the engine can name.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/provider/provider.hpp"
#include "redaction/redaction.hpp"
#include "result.hpp"
#include "zuverur_fabric/mod.hpp"
#include "zuverur_toolchain/coupling.hpp"
#include "zuverur_toolchain/device.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur_qpu {

namespace transport {
struct Response;
}

using Json = nlohmann::ordered_json;
using kiv_zuverur::Unit;
using kiv_zuverur::engine::provider::CountsSource;
using kiv_zuverur::zuverur_fabric::Provenance;
using kiv_zuverur::zuverur_toolchain::native::Coupling;
using kiv_zuverur::zuverur_toolchain::native::NativeError;
using kiv_zuverur::zuverur_toolchain::native::NativeProgram;

// The library's error. Every operation of a provider fails with one; its
// display text is `message()`.
struct QpuError {
  struct Configuration {
    std::string text;
    bool operator==(const Configuration&) const = default;
  };
  struct Transport {
    std::string text;
    bool operator==(const Transport&) const = default;
  };
  struct HttpStatus {
    std::uint16_t status = 0;
    std::string body;
    bool operator==(const HttpStatus&) const = default;
  };
  struct Unexpected {
    std::string text;
    bool operator==(const Unexpected&) const = default;
  };
  struct Compile {
    NativeError error;
    bool operator==(const Compile&) const = default;
  };
  struct Job {
    std::string id;
    std::string state;
    std::string reason;
    bool operator==(const Job&) const = default;
  };
  struct Timeout {
    std::string id;
    bool operator==(const Timeout&) const = default;
  };
  struct Counts {
    std::string text;
    bool operator==(const Counts&) const = default;
  };
  // The provider's own error code and message ("not_found": it no longer
  // knows the job).
  struct Answered {
    std::string code;
    std::string message;
    bool operator==(const Answered&) const = default;
  };
  struct Unsupported {
    std::string text;
    bool operator==(const Unsupported&) const = default;
  };

  std::variant<Configuration, Transport, HttpStatus, Unexpected, Compile, Job, Timeout, Counts, Answered, Unsupported>
      value;

  std::string message() const;
  bool operator==(const QpuError&) const = default;
};

template <class T>
using QpuResult = kiv_zuverur::Result<T, QpuError>;

// A provider's one device, as its back-end reads it.
struct Device {
  Provenance provenance = kiv_zuverur::zuverur_fabric::Silicon{};
  std::string name;
  Coupling coupling;
  std::uint8_t basis = 0;  // an index into the four native family names
};

// How a provider bills.
struct Billing {
  struct Free {
    bool operator==(const Free&) const = default;
  };
  struct PerUnit {
    std::string unit;
    std::string price;
    std::string currency;
    bool operator==(const PerUnit&) const = default;
  };
  struct NoPrice {
    bool operator==(const NoPrice&) const = default;
  };
  // No price is given here; the note says why.
  struct Unknown {
    std::string note;
    bool operator==(const Unknown&) const = default;
  };
  std::variant<Free, PerUnit, NoPrice, Unknown> value;
  bool operator==(const Billing&) const = default;
};

// What a provider answers about its device, for the person and for planning.
struct Details {
  std::string protocol;  // the back-end's kind word, or the open protocol's name
  std::optional<std::string> calibration;
  Billing billing;
  Json device;  // the description in the shape of an open provider's describe answer
  std::optional<Json> free_tier;
  // Further facts a back-end states about its device, for the person; a
  // member set twice keeps its first place.
  Json extra = Json::object();

  // The details of a cloud back-end, which states no calibration and no
  // prices through its interface.
  static Details of(std::string_view protocol, const Device& device);
};

// A provider's price estimate before a run. The amount and its currency are
// present or absent together; the amount is a decimal number kept as text.
struct Estimate {
  std::optional<double> seconds;
  std::optional<std::string> amount;
  std::optional<std::string> currency;
  std::optional<std::string> unit;
  std::optional<std::string> note;
  bool free = false;
  bool at_least = false;  // the amount is a lower bound
  bool operator==(const Estimate&) const = default;
};

// A charge a provider states for a finished job.
struct Cost {
  std::string amount;
  std::string currency;
  bool operator==(const Cost&) const = default;
};

// What a provider states about a finished job.
struct JobInfo {
  std::optional<double> service_kwh;
  std::optional<std::string> calibration;
  std::optional<Cost> charge;
  bool operator==(const JobInfo&) const = default;
};

// The answer to a status query.
struct JobStatus {
  struct Pending {
    bool operator==(const Pending&) const = default;
  };
  struct Done {
    bool operator==(const Done&) const = default;
  };
  // Ended without results: the provider's state word ("failed",
  // "cancelled") and its reason.
  struct Ended {
    std::string state;
    std::string reason;
    bool operator==(const Ended&) const = default;
  };
  std::variant<Pending, Done, Ended> value;
  bool operator==(const JobStatus&) const = default;
};

// A finished job's counts: outcome (bit i is classical bit i) to count,
// ascending by outcome, outcomes never seen left out.
using Counts = kiv_zuverur::zuverur_toolchain::device::SparseCounts;

// A provider's name for each physical qubit a program uses.
using QubitNames = std::map<std::uint16_t, std::string>;

// The answer of `counts_stated`.
struct StatedCounts {
  JobInfo info;
  Counts counts;
  std::optional<Json> execution;  // the execution record the provider states
  std::optional<CountsSource> source;
};

// A quantum-computer provider as the job layer calls it. The library holds
// providers as owned objects; callers borrow them. An operation may reach the
// network or a process and blocks until it answers. The operations that are
// not pure virtual answer what a provider that does not supply them answers.
class Provider {
 public:
  virtual ~Provider() = default;

  virtual QpuResult<Device> device() = 0;
  virtual QpuResult<std::string> submit(const NativeProgram& program, std::uint64_t shots) = 0;
  virtual QpuResult<JobStatus> status(std::string_view id) = 0;
  virtual QpuResult<Counts> counts(std::string_view id, const NativeProgram& program) = 0;
  virtual QpuResult<Details> details() = 0;
  // No estimate.
  virtual QpuResult<std::optional<Estimate>> estimate(const NativeProgram& program, std::uint64_t shots);
  // `submit`, the seed ignored.
  virtual QpuResult<std::string> submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                               std::optional<std::uint64_t> seed);
  // Unsupported: "this client cannot cancel a job".
  virtual QpuResult<Unit> cancel(std::string_view id);
  virtual bool can_cancel();
  // The execution record of what this client sends; none.
  virtual QpuResult<std::optional<Json>> execution(const NativeProgram& program);
  // No names and no error.
  virtual QpuResult<std::optional<QubitNames>> qubit_names(const NativeProgram& program);
  virtual QpuResult<StatedCounts> counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t shots,
                                                const std::optional<QubitNames>& names) = 0;
  // Only an open provider answers, with its describe answer or its error.
  virtual std::optional<QpuResult<Json>> open_describe();
  // Unsupported: "this client speaks no open-protocol message".
  virtual QpuResult<Json> open_call(std::string_view message, Json body);
};

// What stands in a text where a credential was removed: "…" (U+2026).
inline constexpr std::string_view kRedacted = redaction::kRedacted;

// One credential. A provider target keeps the credentials it was opened with
// to remove them from every message it shows.
struct Secret {
  std::string text;

  // The variable's value trimmed of white space at both ends; unset, blank
  // or not UTF-8 is the configuration error "NAME is not set".
  static QpuResult<Secret> from_env(std::string_view name);

  // `message` with every trace of `credential` replaced by "…": the
  // credential, or a cut-off head of 16 bytes or more, in any layer the
  // message carries, however deep (`redaction`). A credential under 4 bytes
  // is left alone.
  static std::string redact(std::string_view credential, std::string_view message);
};

// `text` without a trace of any of `secrets` (`redaction::redacted`).
std::string redact_all(std::string_view text, const std::vector<Secret>& secrets);
// Whether `text` holds a trace of one of `secrets`.
bool holds_secret(std::string_view text, const std::vector<Secret>& secrets);
// A JSON value without a trace of any of `secrets`, read as one text (so a
// credential cut over two strings is found), member names included; the
// value itself when it holds none.
Json redact_json(const Json& value, const std::vector<Secret>& secrets);
// Every text of an error so redacted; a compile error holds none of a
// provider's words and stays as it is.
QpuError redact_error(QpuError error, const std::vector<Secret>& secrets);

// One job run through a sampler.
struct JobRecord {
  std::string id;
  std::string method;
  std::string state;
  std::optional<std::string> calibration;
  std::optional<Cost> charge;
  std::uint64_t shots = 0;
  std::uint64_t polls = 0;
};

// A provider seen as one member the engine can name, built for one provider
// command and dropped at its end. It is used on one thread.
struct QpuSampler {
  Device device;
  std::string method;  // "remote/qpu-{slug}-{12 hex}"
  std::chrono::seconds poll{5};
  std::uint32_t polls = 1440;
  Provider* provider = nullptr;  // borrowed
  std::function<void(std::chrono::nanoseconds)> sleep;
  std::vector<JobRecord> jobs;

  // Reads the provider's device once; its failure is answered unchanged.
  static QpuResult<QpuSampler> create(Provider& provider);
};

// Texts a service or provider sends back are shown cut to this many
// characters, once their credentials are taken out: cut first, a
// credential's spelling could be left too short to be known as one and
// still show part of it.
inline constexpr std::size_t kMostAnswerCharacters = 400;

// The first `most` characters (code points of UTF-8) of a text; a shorter
// text whole.
std::string first_characters(std::string_view text, std::size_t most = kMostAnswerCharacters);

// An HTTP answer as JSON: a status outside 200 to 299 is the HTTP error with
// the body (its message shows the first 400 characters); a body that is not one JSON value (only
// white space may follow it) is "not JSON: ..." with the reader's words.
QpuResult<Json> json_ok(const transport::Response& response);

// The member `name` of an object; "no `name`" for anything else.
QpuResult<const Json*> field(const Json& value, std::string_view name);

// The text of the string member `name`; "`name` is not a string" when it is
// there but not a string.
QpuResult<std::string_view> field_str(const Json& value, std::string_view name);

// Whole counts adding up to `shots` from outcome probabilities (not
// necessarily normalised), by largest remainder: the whole parts first, then
// one more for each of the largest fractions, ties to the lower index. All
// zero when the probabilities add up to nothing.
std::vector<std::uint64_t> counts_from_probabilities(const std::vector<double>& probabilities, std::uint64_t shots);

// The physical qubits a program touches: its layout, the qubits measured
// into its classical bits (each logical qubit where it ends) and every
// gate's operands (a move's resonator among them), ascending.
std::set<std::uint16_t> program_qubits(const NativeProgram& program);

// The member label of a device: "remote/qpu-", the slug of its name, "-" and
// the first 6 bytes of the BLAKE3 of its identity bytes in hexadecimal.
std::string member_label(const Device& device);

// The provenance as descriptions write it: "silicon", "emulator:NAME",
// "simulator:NAME".
std::string provenance_text(const Provenance& provenance);

}  // namespace kiv_zuverur_qpu
