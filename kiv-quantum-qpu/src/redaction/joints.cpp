#include "joints.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "escapes.hpp"

namespace kiv_zuverur_qpu::redaction {

namespace {

// The content of one string (inside its quotes) and where it stands; a
// member's name is a string that names a place rather than a value in it.
struct Value {
  std::size_t from;
  std::size_t to;
  std::uint32_t place;
  bool name = false;
};

// What stands between two places' values when they are grouped: a
// character of no encoding, no escape and no string, which every layer
// keeps as it is.
constexpr std::string_view kApart = "|";

// Brackets nested deeper than this are counted, not followed.
constexpr std::size_t kMostNesting = 512;

// Names the places strings stand in: a place within a place by a member's
// name, or by "[]" for any element of an array.
class Places {
 public:
  std::uint32_t within(std::uint32_t parent, std::string_view step) {
    // Two steps whose names hash alike would share a place: the strings of
    // both are then joined together, which only reads more.
    const std::uint64_t key = (static_cast<std::uint64_t>(parent) << 32) ^ std::hash<std::string_view>{}(step);
    const auto [found, added] = ids_.try_emplace(key, static_cast<std::uint32_t>(ids_.size() + 1));
    return found->second;
  }

 private:
  std::unordered_map<std::uint64_t, std::uint32_t> ids_;
};

// Where a quoted string that begins at `at` ends (its closing quote), read
// as JSON reads one; none when no quote closes it on its line.
std::optional<std::size_t> string_end(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '"') {
      return i;
    } else if (c == '\n' || c == '\r') {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Every string of a text, with its place, read in one pass, member names
// marked as such; a text that is not JSON still has its quoted strings read
// as values at the places its brackets give.
std::vector<Value> values_of(std::string_view text, std::vector<Value>* names) {
  struct Frame {
    bool object;
    bool expecting_name;
    std::uint32_t place;  // the container's
    std::uint32_t inner;  // the current member's, or any element's
  };
  Places places;
  std::vector<Frame> frames;
  std::size_t unfollowed = 0;
  std::vector<Value> values;
  const auto here = [&]() -> std::uint32_t { return frames.empty() ? 0 : frames.back().inner; };
  for (std::size_t at = 0; at < text.size(); ++at) {
    switch (text[at]) {
      case '{':
      case '[': {
        if (frames.size() == kMostNesting) {
          ++unfollowed;
          break;
        }
        const std::uint32_t place = here();
        const bool object = text[at] == '{';
        frames.push_back(Frame{object, object, place, object ? place : places.within(place, "[]")});
        break;
      }
      case '}':
      case ']':
        if (unfollowed > 0) {
          --unfollowed;
        } else if (!frames.empty()) {
          frames.pop_back();
        }
        break;
      case ',':
        if (!frames.empty() && frames.back().object) frames.back().expecting_name = true;
        break;
      case ':':
        if (!frames.empty() && frames.back().object) frames.back().expecting_name = false;
        break;
      case '"': {
        const auto end = string_end(text, at);
        if (!end) break;
        if (!frames.empty() && frames.back().object && frames.back().expecting_name) {
          Frame& frame = frames.back();
          frame.inner = places.within(frame.place, text.substr(at + 1, *end - at - 1));
          frame.expecting_name = false;
          if (names != nullptr) names->push_back(Value{at + 1, *end, frame.place, true});
        } else {
          values.push_back(Value{at + 1, *end, here()});
        }
        at = *end;
        break;
      }
      default: break;
    }
  }
  return values;
}

// Whether each place's values stand together, one after another: grouping
// them by place then changes nothing.
bool places_together(const std::vector<Value>& values) {
  std::unordered_map<std::uint32_t, std::size_t> last;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto [found, added] = last.try_emplace(values[i].place, i);
    if (!added && found->second + 1 != i) return false;
    found->second = i;
  }
  return true;
}

// The texts of a stream's "data:" fields ([from, to) of each), when the
// text is a stream of events.
std::vector<std::pair<std::size_t, std::size_t>> data_fields(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> fields;
  for (std::size_t line = 0; line < text.size();) {
    std::size_t end = text.find('\n', line);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view row = text.substr(line, end - line);
    if (row.starts_with("data:")) {
      std::size_t from = line + 5;
      if (from < end && text[from] == ' ') ++from;
      std::size_t to = end;
      if (to > from && text[to - 1] == '\r') --to;
      fields.emplace_back(from, to);
    }
    line = end + 1;
  }
  return fields;
}

}  // namespace

JoinedStrings joined_strings(const View& view, const NameMayJoin* may_join) {
  const std::string_view text = view.bytes();
  JoinedStrings joined;
  std::vector<View>& layers = joined.layers;
  if (text.find('"') != std::string_view::npos) {
    std::vector<Value> names;
    const std::vector<Value> values = values_of(text, &names);
    const bool nested = std::any_of(values.begin(), values.end(), [&](const Value& v) {
      return text.substr(v.from, v.to - v.from).find("\\\"") != std::string_view::npos;
    });
    // Each string added to a layer, and where it stands there.
    const auto add = [&](ViewBuilder& into, const Value& v, bool apart, std::vector<Joined>& where) {
      const auto from = static_cast<std::uint32_t>(into.bytes().size());
      add_string_content(view, v.from, v.to, into);
      where.push_back(Joined{from, static_cast<std::uint32_t>(into.bytes().size()), apart});
    };
    if (values.size() >= 2 || nested) {
      ViewBuilder in_order(view);
      std::vector<Joined> where;
      for (const Value& v : values) add(in_order, v, false, where);
      layers.push_back(in_order.finish());
      joined.strings.push_back(std::move(where));
    }
    // A member's name joined to the strings on either side of it, in the
    // order they stand: a credential may be cut between a name and its
    // value. Only the names that may hold a piece of one are joined; the
    // strings next to none of them are left out, a character that stands
    // for nothing in their place.
    std::vector<bool> joining(names.size(), false);
    bool any = false;
    for (std::size_t n = 0; n < names.size(); ++n) {
      const Value& name = names[n];
      joining[n] = may_join == nullptr || (*may_join)(text.substr(name.from, name.to - name.from));
      any = any || joining[n];
    }
    if (any && values.size() + names.size() >= 2) {
      std::vector<std::pair<const Value*, bool>> strings;  // each string, and whether it is a joining name
      strings.reserve(values.size() + names.size());
      std::size_t v = 0;
      for (std::size_t n = 0; n < names.size(); ++n) {
        while (v < values.size() && values[v].from < names[n].from) strings.emplace_back(&values[v++], false);
        strings.emplace_back(&names[n], joining[n]);
      }
      while (v < values.size()) strings.emplace_back(&values[v++], false);
      std::vector<bool> kept(strings.size(), false);
      for (std::size_t i = 0; i < strings.size(); ++i) {
        if (!strings[i].second) continue;
        kept[i] = true;
        if (i > 0) kept[i - 1] = true;
        if (i + 1 < strings.size()) kept[i + 1] = true;
      }
      ViewBuilder joined_names(view);
      bool left_out = false;
      bool started = false;
      for (std::size_t i = 0; i < strings.size(); ++i) {
        if (!kept[i]) {
          left_out = true;
          continue;
        }
        const bool apart = left_out && started;
        if (apart) joined_names.put_apart(kApart);
        left_out = false;
        started = true;
        add(joined_names, *strings[i].first, apart, joined.names_strings);
      }
      joined.with_names = joined_names.finish();
    }
    if (values.size() >= 2 && !places_together(values)) {
      // Each place's values in the order they stand, the places in the
      // order they first appear.
      std::unordered_map<std::uint32_t, std::uint32_t> rank;
      std::vector<std::uint32_t> ranks(values.size());
      for (std::size_t i = 0; i < values.size(); ++i) {
        ranks[i] = rank.try_emplace(values[i].place, static_cast<std::uint32_t>(rank.size())).first->second;
      }
      // Counted into their places' groups, each group in the order its
      // values stand.
      std::vector<std::size_t> starts(rank.size() + 1, 0);
      for (const std::uint32_t r : ranks) ++starts[r + 1];
      for (std::size_t r = 1; r < starts.size(); ++r) starts[r] += starts[r - 1];
      std::vector<Value> grouped(values.size());
      std::vector<std::uint32_t> ranks_of_grouped(values.size());
      for (std::size_t i = 0; i < values.size(); ++i) {
        ranks_of_grouped[starts[ranks[i]]] = ranks[i];
        grouped[starts[ranks[i]]++] = values[i];
      }
      // Between two places' values stands a character that stands for
      // nothing in the text: a run goes on within one place's values only.
      ViewBuilder by_place(view);
      std::vector<Joined> where;
      for (std::size_t i = 0; i < grouped.size(); ++i) {
        const bool apart = i > 0 && ranks_of_grouped[i] != ranks_of_grouped[i - 1];
        if (apart) by_place.put_apart(kApart);
        add(by_place, grouped[i], apart, where);
      }
      layers.push_back(by_place.finish());
      joined.strings.push_back(std::move(where));
    }
  }
  const auto fields = data_fields(text);
  const bool plain = std::any_of(fields.begin(), fields.end(), [&](const auto& field) {
    return field.first < field.second && text[field.first] != '{' && text[field.first] != '[';
  });
  if (fields.size() >= 2 && plain) {
    ViewBuilder data(view);
    std::vector<Joined> where;
    for (const auto& [from, to] : fields) {
      const auto at = static_cast<std::uint32_t>(data.bytes().size());
      data.copy(from, to);
      where.push_back(Joined{at, static_cast<std::uint32_t>(data.bytes().size())});
    }
    layers.push_back(data.finish());
    joined.strings.push_back(std::move(where));
  }
  return joined;
}

}  // namespace kiv_zuverur_qpu::redaction
