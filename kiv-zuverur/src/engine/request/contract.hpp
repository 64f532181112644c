// What a request asks of the route planner: its "contract" (every member
// optional), how accuracy classes meet the class a job wants, and where the
// request places the job on the compute fabric.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::planner {

using Json = nlohmann::ordered_json;

// What a job's "contract" requires; every member optional.
struct Contract {
  enum class Providers : std::uint8_t { Never = 0, Allowed = 1 };
  struct Cost {
    std::string amount;  // decimal digits, as written
    std::string currency;
    bool operator==(const Cost&) const = default;
  };
  std::optional<std::string> exactness;  // one of the nine exactness words
  std::optional<Cost> max_cost;
  std::optional<double> deadline_seconds;
  std::optional<double> max_joules;
  std::optional<Providers> providers;

  bool operator==(const Contract&) const = default;

  // The request's contract: none when the request is not an object or its
  // "contract" is absent or null; refused J070 when it does not read.
  static Result<std::optional<Contract>> read(const Json& request);
  // The same reading of the "contract" member itself (null when absent).
  static Result<std::optional<Contract>> of(const Json* value);
};

// Whether a result of class `got` satisfies a job that wants `wanted`.
bool meets(std::string_view wanted, std::string_view got);
// The rank of an accuracy class, 0 strongest; 6 for any other text.
std::uint32_t strength(std::string_view accuracy);
// The contract's deadline in milliseconds; none when the contract does not
// read, is absent or gives no deadline.
std::optional<double> deadline_ms(const Json& request);

// A text of 1 to 64 bytes: ASCII digits, then optionally one full stop and
// one or more digits ("0.50", "12", "007"; not ".5", "5.", "-1" or "1e3").
bool well_formed_amount(std::string_view text);

// Where the request places the job on the compute fabric.
enum class FabricKind : std::uint8_t {
  Automatic = 0,  // "fabric" absent, null or "auto"
  Processor = 1,  // "cpu"
  Other = 2,      // any other value
};

}  // namespace kiv_zuverur::engine::planner
