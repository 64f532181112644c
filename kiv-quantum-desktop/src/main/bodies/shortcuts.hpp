// The background command shortcuts: the engine's report of what each exact
// classical route to a program's results would cost, carried as it is.
#pragma once

#include <string>
#include <string_view>

namespace kiv_zuverur_desktop {

// The report as compact JSON text; a program that does not read gives the
// report's own {"ok": false, "error": message}.
std::string shortcuts(std::string_view qasm, bool thorough);

}  // namespace kiv_zuverur_desktop
