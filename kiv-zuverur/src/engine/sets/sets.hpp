// Sets of jobs: one request that stands for at most 100 job requests, its
// items, either a list of programs or jobs ("programs") or one program run at
// every point of a grid of values for its inputs ("sweep"). This system runs
// no set; it derives a set request's items again to verify sealed sets that
// other hosts produced ("kiv.zuverur.set/1": the set request beside a result
// listing the items, a Merkle root over one leaf per item, and the set's own
// receipt over the request and the head).
//
// Throughout, a member that is missing, or looked up in a value that is not
// an object, reads as null; a null "programs", "sweep" or "contract" counts
// as absent.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "signing/merkle.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::sets {

using Json = nlohmann::ordered_json;

// The most items one set stands for.
inline constexpr std::size_t kMaxItems = 100;

// One derived item: its job request, and for a sweep its point (each swept
// name in axis order with its value there: an integer for an integer input, a
// double for a parameter).
struct Item {
  Json request;
  std::optional<Json> point;
};

// One swept name: an integer input or a float or angle parameter, with its
// values in the order given (only the list of its kind is filled).
struct Axis {
  enum class Kind : std::uint8_t { Input, Parameter };
  Kind kind = Kind::Input;
  std::string name;
  std::vector<std::int64_t> integers;
  std::vector<double> reals;

  std::size_t size() const { return kind == Kind::Input ? integers.size() : reals.size(); }
};

// The shared members of a set request: a copy without "programs", "sweep"
// and "dry_run"; an empty object when the request is not an object.
Json shared(const Json& request);

// The items of a "programs" set, in entry order, or the refusal [J007].
Result<std::vector<Item>> programs_of(const Json& request);

// The items of a "sweep" set, in point order (axes in byte order of their
// names, the last varying fastest), or the refusal [J007]; a program text
// that does not read, bind or write out is refused with that tool's own
// message. The bound of 100 items is applied as each axis is read, before
// any point is built.
Result<std::vector<Item>> sweep_of(const Json& request);

// The items of a set request: those of `programs_of` or `sweep_of`, refused
// [J007] when the request gives neither or both, and refused [J073] when any
// item's request carries a contract.
Result<std::vector<Item>> derive(const Json& request);

// A set result without "items" and "receipt": what the set's receipt binds
// beside the set request. A value that is not an object is copied whole.
Json head(const Json& result);

// What became of a stored item: the job result it ran to, or the message it
// failed with. Borrows from the item it was read from.
struct Outcome {
  const Json* result = nullptr;  // the item ran
  std::string_view error;        // the item failed (when `result` is null)
};

// The outcome of a stored item: its message when "error" is a string and it
// has no "result"; else its "result" when it has one; none when the item is
// not an object or meets neither.
std::optional<Outcome> outcome_of(const Json& item);

// The leaf of an item in its set's Merkle tree: the receipt digest of its
// request and its result without "receipt", or of its request and
// {"error": message} for an item that failed.
merkle::Hash leaf(const Json& request, const Outcome& outcome);

// A count: a number held as a non-negative integer (never a double, even a
// whole one).
std::optional<std::uint64_t> count_of(const Json& value);

// A digest text: exactly 64 lower-case hexadecimal digits, read as 32 bytes.
std::optional<merkle::Hash> digest_of(const Json& value);

}  // namespace kiv_zuverur::engine::sets
