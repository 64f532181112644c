// The emulator's number texts and the price of a run: whole numbers grouped
// with commas as every landscape sentence shows them, counts with their
// word, energies with two figures and a unit, and the modelled price
// document a run's answer carries.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv_zuverur::zuverur_landscape::price {

// The decimal text with a comma before each group of three digits from the
// right: 1234567 is "1,234,567"; below 1000 unchanged.
std::string group(std::uint64_t n);

// "1 sweep", "0 sweeps", "1,000 accumulates".
std::string plural(std::uint64_t count, std::string_view word);

// Two significant figures in fixed notation, trailing zeros kept: 1 is
// "1.0", 0.004 is "0.0040", 1234 is "1200", 12.5 is "13".
std::string two_figures(double x);

// Picojoules in the first unit they reach (kJ, J, mJ, µJ, nJ, pJ), two
// figures: 5061.45 is "5.1 nJ", 0.004 is "0.0040 pJ".
std::string joules(double picojoules);

// The modelled price of a run: its accumulates at the deterministic or the
// sampling rate, a published add for scale, and the board power the rates
// leave out, from its sweeps.
nlohmann::ordered_json priced(std::uint64_t accumulates, bool sampling, std::uint64_t sweeps);

}  // namespace kiv_zuverur::zuverur_landscape::price
