#include "zuverur_landscape/demotions.hpp"

#include <iostream>

#include "unicode.hpp"
#include "zuverur_landscape/member.hpp"

namespace kiv_zuverur::zuverur_landscape::member {
namespace {

// The longest prefix of at most `most` bytes that ends on a character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t end = most;
  while (end > 0 && unicode::is_continuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

}  // namespace

json::Json entry_of(std::string_view reason, const Certified& member) {
  return json::Json{{"why", std::string(cut_at_character(reason, kMostReasonBytes))}, {"capacity", member.capacity().json()}};
}

Demotions::Demotions() = default;

std::string Demotions::fail(const std::string& message) {
  const std::lock_guard<std::mutex> hold(failure_lock_);
  if (!failure_) {
    std::cerr << "kiv-quantum landscape: the host cannot keep its demotions, and grades no kernel bit-exact: " << message
              << '\n';
    failure_ = message;
  }
  return message;
}

Status Demotions::record(const std::string& key, std::string_view reason, const Certified& member) {
  {
    const std::lock_guard<std::mutex> hold(entries_lock_);
    entries_.try_emplace(key, entry_of(reason, member));
  }
  {
    const std::lock_guard<std::mutex> hold(failure_lock_);
    if (failure_) return Error{*failure_};
  }
  return success();
}

std::map<std::string, json::Json> Demotions::entries() const {
  const std::lock_guard<std::mutex> hold(entries_lock_);
  return entries_;
}

}  // namespace kiv_zuverur::zuverur_landscape::member
