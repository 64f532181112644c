// The page the window shows until the interface's own files are carried in
// the executable: the application's name and a line saying the interface is
// still to come. Served with a fresh style nonce each time, as the interface's
// page will be.
#pragma once

#include <string>
#include <string_view>

namespace kiv_zuverur_desktop {

struct ServedPage {
  std::string body;
  std::string content_type;
  std::string policy;  // the content security policy sent with the page
};

// The built-in page with every style nonce placeholder replaced by a fresh
// random number, a new one for each occurrence, and a policy allowing exactly
// those nonces for inline style.
ServedPage serve_builtin_page();

}  // namespace kiv_zuverur_desktop
