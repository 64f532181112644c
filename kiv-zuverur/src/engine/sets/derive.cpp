// The derivation of a set request's items. The verifier compares derived and
// stored requests as canonical text, so every sweep item's program is exactly
// what `qasm::bind` and `qasm::instantiate` write for its point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "engine/refusal.hpp"
#include "engine/sets/sets.hpp"
#include "json.hpp"
#include "qasm/read/binding.hpp"
#include "qasm/read/instantiation.hpp"

namespace kiv_zuverur::engine::sets {

namespace {

Error refused(std::string message) { return Error{refusal::tag(std::move(message), "J007")}; }

// Missing members and members of non-objects read as null.
bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool whole_64(const Json& value) {
  if (value.is_number_unsigned()) {
    return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  }
  return value.is_number_integer();
}

const char* const kNeither =
    "a set gives \"programs\" (a list of programs or jobs) or a \"sweep\" (values for the program's inputs)";

// Reads one swept name's values, in list order; the first that fails refuses.
Result<Axis> read_axis(const std::string& name, const Json& values, const std::vector<std::string>& ints,
                       const std::vector<std::string>& params) {
  Axis axis;
  axis.name = name;
  if (contains(ints, name)) {
    axis.kind = Axis::Kind::Input;
    for (const Json& v : values) {
      if (!whole_64(v)) {
        return refused("sweep " + name + ": `" + name + "` is an integer input; " + json::dump(v) +
                       " is not a whole number");
      }
      axis.integers.push_back(v.get<std::int64_t>());
    }
    return axis;
  }
  if (contains(params, name)) {
    axis.kind = Axis::Kind::Parameter;
    for (const Json& v : values) {
      const double d = v.is_number() ? v.get<double>() : std::numeric_limits<double>::quiet_NaN();
      if (!std::isfinite(d)) return refused("sweep " + name + ": " + json::dump(v) + " is not a number");
      axis.reals.push_back(d);
    }
    return axis;
  }
  return refused("sweep " + name + ": the program declares no `input " + name +
                 "` (an integer, float or angle input)");
}

// Reads the axes in ascending byte order of their names, refusing as soon as
// the running product of their lengths passes the bound.
Result<std::vector<Axis>> read_axes(const Json& sweep, const std::vector<std::string>& ints,
                                    const std::vector<std::string>& params) {
  std::vector<std::string> names;
  for (auto it = sweep.begin(); it != sweep.end(); ++it) names.push_back(it.key());
  std::sort(names.begin(), names.end());
  std::vector<Axis> axes;
  std::size_t points = 1;
  for (const std::string& name : names) {
    const Json& values = sweep[name];
    if (!values.is_array() || values.empty()) return refused("sweep " + name + ": a list of values, at least one");
    // points * size > bound, without overflow: points is at most the bound.
    if (values.size() > kMaxItems / points) {
      return refused("the sweep has more points than a set holds (" + std::to_string(kMaxItems) + ")");
    }
    points *= values.size();
    KIV_TRY(Axis axis, read_axis(name, values, ints, params));
    axes.push_back(std::move(axis));
  }
  return axes;
}

// The names of the program's float and angle parameters, in order.
Result<std::vector<std::string>> parameter_names(std::string_view text) {
  KIV_TRY(const auto declared, qasm::parameters(text));
  std::vector<std::string> names;
  for (const auto& [name, type] : declared) names.push_back(name);
  return names;
}

// The program text at one point: parameters bound first, then the program
// written out at the integer inputs. Either tool's message is passed on.
Result<std::string> program_at(const std::string& text, const std::vector<Axis>& axes,
                               const std::vector<std::size_t>& index) {
  qasm::binding::Values reals;
  qasm::unroll::Inputs integers;
  for (std::size_t a = 0; a < axes.size(); ++a) {
    const Axis& axis = axes[a];
    if (axis.kind == Axis::Kind::Parameter) {
      reals[axis.name] = axis.reals[index[a]];
    } else {
      integers[axis.name] = axis.integers[index[a]];
    }
  }
  std::string program = text;
  if (!reals.empty()) {
    KIV_TRY(program, qasm::bind(program, reals));
  }
  if (!integers.empty()) {
    KIV_TRY(program, qasm::instantiate(program, integers));
  }
  return program;
}

}  // namespace

Result<std::vector<Item>> programs_of(const Json& request) {
  const Json& programs = json::member_or_null(request, "programs");
  if (!programs.is_array()) return refused("\"programs\" is a list, each a program's text or a job");
  if (programs.empty()) return refused("\"programs\" lists no program");
  if (programs.size() > kMaxItems) {
    return refused(std::to_string(programs.size()) + " programs; a set holds at most " + std::to_string(kMaxItems));
  }
  if (!json::member_or_null(request, "qasm").is_null()) {
    return refused("a set of programs gives each item's \"qasm\" in \"programs\", not one at the top");
  }
  const Json base = shared(request);
  std::vector<Item> items;
  items.reserve(programs.size());
  for (std::size_t k = 0; k < programs.size(); ++k) {
    const Json& entry = programs[k];
    const std::string item = "item " + std::to_string(k) + ": ";
    Json job = base;
    if (entry.is_string()) {
      job["qasm"] = entry;
    } else if (entry.is_object()) {
      if (!json::member_or_null(entry, "programs").is_null() || !json::member_or_null(entry, "sweep").is_null()) {
        return refused(item + "a set's item is one job, not a set");
      }
      if (!json::member_or_null(entry, "qasm").is_string()) return refused(item + "a job needs \"qasm\": an OpenQASM program");
      for (auto it = entry.begin(); it != entry.end(); ++it) job[it.key()] = it.value();
    } else {
      return refused(item + "a program's text or a job ({\"qasm\", \xE2\x80\xA6})");
    }
    items.push_back(Item{std::move(job), std::nullopt});
  }
  return items;
}

Result<std::vector<Item>> sweep_of(const Json& request) {
  const Json& qasm = json::member_or_null(request, "qasm");
  if (!qasm.is_string()) return refused("a sweep runs the request's \"qasm\" at each point: give it");
  const std::string& text = qasm.get_ref<const std::string&>();
  const Json& sweep = json::member_or_null(request, "sweep");
  if (!sweep.is_object()) return refused("\"sweep\" is an object: each input's name and its list of values");
  if (sweep.empty()) return refused("\"sweep\" names no input");

  KIV_TRY(const std::vector<std::string> ints, qasm::inputs(text));
  KIV_TRY(const std::vector<std::string> params, parameter_names(text));

  const Json& fixed = json::member_or_null(request, "params");
  if (fixed.is_object()) {
    for (auto it = fixed.begin(); it != fixed.end(); ++it) {
      if (sweep.contains(it.key())) {
        return refused("`" + it.key() + "` is both swept and fixed in \"params\": give it in one of them");
      }
    }
  }
  for (const std::vector<std::string>* names : {&ints, &params}) {
    for (const std::string& name : *names) {
      if (!sweep.contains(name) && !(fixed.is_object() && fixed.contains(name))) {
        return refused("the program takes `input " + name +
                       "`; the sweep gives it no values (a list of one fixes it, or \"params\" fixes a parameter)");
      }
    }
  }

  KIV_TRY(const std::vector<Axis> axes, read_axes(sweep, ints, params));
  std::size_t points = 1;
  for (const Axis& axis : axes) points *= axis.size();

  const Json base = shared(request);
  std::vector<Item> items;
  items.reserve(points);
  std::vector<std::size_t> index(axes.size());
  for (std::size_t p = 0; p < points; ++p) {
    // The last axis varies fastest, as the last digit of a number.
    std::size_t rest = p;
    for (std::size_t a = axes.size(); a-- > 0;) {
      index[a] = rest % axes[a].size();
      rest /= axes[a].size();
    }
    KIV_TRY(std::string program, program_at(text, axes, index));
    Json job = base;
    job["qasm"] = std::move(program);
    Json point = Json::object();
    for (std::size_t a = 0; a < axes.size(); ++a) {
      const Axis& axis = axes[a];
      if (axis.kind == Axis::Kind::Input) {
        point[axis.name] = axis.integers[index[a]];
      } else {
        point[axis.name] = axis.reals[index[a]];
      }
    }
    items.push_back(Item{std::move(job), std::move(point)});
  }
  return items;
}

Result<std::vector<Item>> derive(const Json& request) {
  if (!request.is_object()) return refused(kNeither);
  const bool programs = !json::member_or_null(request, "programs").is_null();
  const bool sweep = !json::member_or_null(request, "sweep").is_null();
  if (programs && sweep) return refused("a set gives \"programs\" or a \"sweep\", not both");
  if (!programs && !sweep) return refused(kNeither);
  KIV_TRY(std::vector<Item> items, programs ? programs_of(request) : sweep_of(request));
  for (const Item& item : items) {
    if (!json::member_or_null(item.request, "contract").is_null()) {
      return Error{refusal::tag("a contract is one job's: send each program alone under its own, since a set's "
                                "receipt binds no planner's reasoning",
                                "J073")};
    }
  }
  return items;
}

}  // namespace kiv_zuverur::engine::sets
