// The processors this process may use, and where its helper threads stand
// beside its own first thread when they share them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kiv_zuverur {

// The count of this process's affinity mask, read once; 1 when the platform
// cannot tell.
std::size_t available_processors();

// Lowers the calling thread's priority to `steps` nice steps below the
// process's own (its first thread's), at most to the lowest there is (19).
// A thread already that low or lower is left as it is, so that a thread
// started by a lowered one is never lowered twice. Nothing on success, else
// the system's words for why it could not.
std::optional<std::string> lower_this_thread(int steps);

}  // namespace kiv_zuverur
