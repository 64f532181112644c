/*
 * Turns the build's VELMORA_INSTALLER_KIND string into an optional view, and checks it against the
 * five known kinds while compiling, so that a misspelt kind stops the build.
 */
#include "main/updater/installer_kind.hpp"

#ifndef VELMORA_INSTALLER_KIND
#define VELMORA_INSTALLER_KIND ""
#endif

namespace kiv_zuverur_desktop {

std::optional<std::string_view> installer_kind() {
  constexpr std::string_view kind = VELMORA_INSTALLER_KIND;
  static_assert(kind.empty() || kind == "deb" || kind == "rpm" || kind == "appimage" || kind == "msi" || kind == "nsis",
                "VELMORA_INSTALLER_KIND names one of the installer packages, or is empty");
  if (kind.empty()) return std::nullopt;
  return kind;
}

}  // namespace kiv_zuverur_desktop
