// Which of the application's own installer packages installed this copy. The
// package build fixes it (VELMORA_INSTALLER_KIND); every other build, from
// source or unpacked by a package manager, has none.
#pragma once

#include <optional>
#include <string_view>

namespace kiv_zuverur_desktop {

// "deb", "rpm", "appimage", "msi", "nsis", or none.
std::optional<std::string_view> installer_kind();

}  // namespace kiv_zuverur_desktop
