// The rules that decide among the routes a job could take: the gate that
// holds one route quote to the job's contract (no code, or the first
// rejection code that applies, with its sentence), the route order and the
// choice over it, the digit-by-digit comparison of money amounts, and the
// check made before a job that names a provider is planned.
//
// Quotes are read as the planner statement holds them (JSON objects); a
// member that is missing or of the wrong JSON type reads as absent. Every
// operation here is a pure function of its arguments, so the statement
// check can run them again over a sealed statement.
#pragma once

#include <nlohmann/json.hpp>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/planner/planner.hpp"
#include "engine/request/contract.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::planner {

// The request's kind of placement.
FabricKind fab_of(const Json& request);

// What every route of one job is held to; built once per job.
struct GateContext {
  std::optional<std::string> named;   // the route the job itself names
  std::optional<std::string> wanted;  // the accuracy class the job wants
  double job_bytes = 0.0;             // the memory one job may take here
  Contract contract;
  FabricKind fabric = FabricKind::Automatic;
  bool wanted_from_contract = false;  // `wanted` is the contract's exactness
};

// The rejection codes, in the order the gate tries them.
namespace code {
inline constexpr std::string_view kNotNamed = "not_named";
inline constexpr std::string_view kFabric = "fabric";
inline constexpr std::string_view kCannot = "cannot";
inline constexpr std::string_view kClass = "class";
inline constexpr std::string_view kMemory = "memory";
inline constexpr std::string_view kProviders = "providers";
inline constexpr std::string_view kDeadlineUnknown = "deadline_unknown";
inline constexpr std::string_view kDeadline = "deadline";
inline constexpr std::string_view kCostUnknown = "cost_unknown";
inline constexpr std::string_view kCostCurrency = "cost_currency";
inline constexpr std::string_view kCost = "cost";
inline constexpr std::string_view kCostAtLeast = "cost_at_least";
inline constexpr std::string_view kCostNoCeiling = "cost_no_ceiling";
inline constexpr std::string_view kEnergyUnwatched = "energy_unwatched";
inline constexpr std::string_view kEnergy = "energy";
}  // namespace code

// The first rejection code that applies to `quote`, or none when it passes.
std::optional<std::string_view> gate(const Json& quote, const GateContext& context);

// The sentence written beside a rejection `code` of `quote`, built from the
// route's stated values. `recorded` is the reason the planner recorded for
// the route when it listed the routes; the "cannot" sentence is that reason,
// or a fixed one when none was recorded.
std::string why(std::string_view code, const Json& quote, const GateContext& context,
                std::optional<std::string_view> recorded = std::nullopt);

// A rejection as the statement writes it: {"code", "why"}.
struct Rejection {
  std::string code;
  std::string why;
  bool operator==(const Rejection&) const = default;
};

// `gate` and `why` together: none when the quote passes.
std::optional<Rejection> reject(const Json& quote, const GateContext& context,
                                std::optional<std::string_view> recorded = std::nullopt);

// How a money object reads in a sentence: "free", "{amount} {currency}",
// "at least {amount} {currency}", its "unknown" text, or "its cost is
// unknown". A value that is not an object reads as the last.
std::string money_said(const Json& money);

// The numeric ordering of two well-formed amounts, compared digit by digit
// without converting either to a number: "0.5", "0.50" and "00.5" are equal.
std::strong_ordering decimal_cmp(std::string_view a, std::string_view b);

// A quote's money rank: 0 free, 1 a well-formed stated amount (given in
// `amount`, a view into the quote), 2 a cost that is not known.
struct MoneyRank {
  unsigned rank = 2;
  std::string_view amount;
};
MoneyRank money_rank(const Json& quote);

// The route order: less when `a` comes before `b` (cheaper in money, then
// time in whole milliseconds, then local before provider, then memory, then
// the route texts byte by byte), equivalent when no key tells them apart.
std::weak_ordering cheaper(const Json& a, const Json& b);

// The index of the quote the planner chooses from `quotes` (a JSON array;
// anything else holds no quotes), or none when no quote passes the gate. A
// `preferred` route (the one method "auto" would take) is kept when it
// passes and the contract states no exactness; otherwise the cheapest
// passing quote, the earlier of equals.
std::optional<std::size_t> pick(const Json& quotes, std::optional<std::string_view> preferred,
                                const GateContext& context);

// Whether a job that names a provider may be planned under its contract:
// the contract's own refusal [J070], a contract that does not allow
// providers [J070], or one wanting a class no provider's counts have [J071].
// A request without a contract or without a provider is allowed.
Status provider_allowed(const Json& request);

}  // namespace kiv_zuverur::engine::planner
