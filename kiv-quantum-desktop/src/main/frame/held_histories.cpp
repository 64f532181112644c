/*
 * Keeps a short list of shared, immutable histories, ordered by use, behind one mutex. Storing an
 * entry or finding it by its digest puts it at the front, and an overfull list drops its back.
 * Callers get shared ownership, so a history they received outlives its eviction or replacement
 * here.
 */
#include "main/frame/held_histories.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace kiv_zuverur_desktop {

using kiv_zuverur::json::Json;

std::optional<std::string> history_digest(const Json& history) {
  const Json* versions = kiv_zuverur::json::member(history, "versions");
  if (versions == nullptr || !versions->is_array() || versions->empty() || !versions->back().is_object()) {
    return std::nullopt;
  }
  const auto digest = kiv_zuverur::json::string_member(versions->back(), "digest");
  if (!digest) return std::nullopt;
  return std::string(*digest);
}

void HeldHistories::hold(const Json& history) {
  auto digest = history_digest(history);
  if (!digest) return;
  // Copied before the lock is taken, so that a long history keeps no other thread waiting.
  auto held = std::make_shared<const Json>(history);
  std::lock_guard lock(mutex_);
  // Removing an equal digest first keeps digests unique and lets the list grow by at most one, so
  // one pop below is enough.
  std::erase_if(held_, [&](const auto& entry) { return entry.first == *digest; });
  held_.emplace_front(std::move(*digest), std::move(held));
  if (held_.size() > kMost) held_.pop_back();
}

std::shared_ptr<const Json> HeldHistories::find(std::string_view digest) {
  std::lock_guard lock(mutex_);
  for (auto entry = held_.begin(); entry != held_.end(); ++entry) {
    if (entry->first != digest) continue;
    // Copied out first, since erasing invalidates the iterator.
    auto found = *entry;
    held_.erase(entry);
    held_.push_front(found);
    return found.second;
  }
  return nullptr;
}

std::shared_ptr<const Json> HeldHistories::holding(std::string_view version_digest) {
  const auto holds = [&](const Json& history) {
    const Json* versions = kiv_zuverur::json::member(history, "versions");
    if (versions == nullptr || !versions->is_array()) return false;
    for (const Json& version : *versions) {
      if (version.is_object() && kiv_zuverur::json::string_member(version, "digest") == version_digest) return true;
    }
    return false;
  };
  std::lock_guard lock(mutex_);
  // Leaves the order as it is: unlike in find, a match here does not keep a history from being
  // dropped.
  for (const auto& [digest, history] : held_) {
    if (holds(*history)) return history;
  }
  return nullptr;
}

}  // namespace kiv_zuverur_desktop
