// The window's own origin: the custom scheme the shell serves the interface
// under. Only addresses of this origin may be shown in the view or call
// commands.
#pragma once

#include <string>
#include <string_view>

namespace kiv_zuverur_desktop::own_origin {

inline constexpr std::string_view kScheme = "velmora";
inline constexpr std::string_view kOrigin = "velmora://app";
inline constexpr std::string_view kStartPage = "velmora://app/index.html";

// Whether `address` lies in the own origin: the origin itself, or the origin
// followed by a path, query or fragment (so "velmora://app.other/" and
// "velmora://app@other/" do not).
bool is_own_address(std::string_view address);

// A path of the own origin as written in its address, with every "%" and two
// hexadecimal digits turned into that byte; anything else stays as it is.
std::string decoded_path(std::string_view path);

}  // namespace kiv_zuverur_desktop::own_origin
