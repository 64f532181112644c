/*
 * Checks region and bucket names, builds the service's addresses and turns a device's description
 * into the `Caps` behind `device`. `create` refuses bad names before an object is handed out.
 * `device` goes through `capabilities`, which calls `read_capabilities` until one reading succeeds
 * and then answers from `caps_`. A reading sends one signed request, picks a native family from
 * the gate names and turns the connectivity into places numbered from 0, with the device's own
 * qubit numbers beside them in `labels`. The public `basis` is applied during that reading, so it
 * has to be set before the first success.
 */
#include "cloud_tasks.hpp"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <limits>

#include "base/decimal.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

namespace native = kiv_zuverur::zuverur_toolchain::native;
using kiv_zuverur::json::member_or_null;

namespace {

// Bounds the work a stated count can cause, since the pair list of a fully connected device grows
// with the square of its qubits.
constexpr std::uint64_t kMostQubits = 1024;

bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of `text` between separators, empty ones included.
std::vector<std::string_view> parts_between(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  // n separators give n + 1 parts: "us--east-1" gives "us", "", "east" and "1", and an empty text
  // gives one empty part. After a trailing separator `start` equals the size, which `substr`
  // accepts and answers with an empty part.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool reads_as_region(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return is_lower_or_digit(c) || c == '-'; })) return false;
  // The character test lets hyphens stand anywhere; the split decides where they may. "useast1" is
  // one part and fails the count, "-us-east" begins with an empty part.
  const auto parts = parts_between(text, '-');
  return parts.size() >= 2 && std::none_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); });
}

// An unsigned decimal number from 0 to 255, leading zeros allowed.
bool is_octet(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return false;
  // For a text of zeros alone the search gives npos; `min` turns that into the size, so `substr`
  // stays in range and leaves nothing, which passes as 0.
  const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
  const std::string_view significant = text.substr(first);
  // Three-digit texts sort in the order of their numbers, so nothing is converted and a long run
  // of digits cannot overflow: "010" shortens to "10" and passes, "256" sorts after "255" and
  // fails.
  return significant.size() < 3 || (significant.size() == 3 && significant <= "255");
}

bool is_address(std::string_view text) {
  const auto parts = parts_between(text, '.');
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), is_octet);
}

bool reads_as_bucket(std::string_view text) {
  if (text.size() < 3 || text.size() > 63) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return is_lower_or_digit(c) || c == '.' || c == '-'; })) {
    return false;
  }
  const bool dot_beside_dot_or_hyphen = text.find("..") != std::string_view::npos ||
                                        text.find(".-") != std::string_view::npos ||
                                        text.find("-.") != std::string_view::npos;
  return is_lower_or_digit(text.front()) && is_lower_or_digit(text.back()) && !dot_beside_dot_or_hyphen &&
         !is_address(text);
}

QpuError answer_error(std::string text) { return QpuError{QpuError::Unexpected{std::move(text)}}; }

// The coupling error as its diagnostic form: Coupling("pair (3, 3) on 5 qubits").
std::string coupling_diagnostic(const NativeError& error) {
  if (const auto* coupling = std::get_if<NativeError::Coupling>(&error.value)) {
    return "Coupling(" + kiv_zuverur::text::quoted(coupling->text) + ")";
  }
  return error.message();
}

struct Gates {
  std::vector<std::string> names;  // lower-cased, in the device's order

  bool has(std::string_view name) const { return std::find(names.begin(), names.end(), name) != names.end(); }
  bool has_all(std::initializer_list<std::string_view> set) const {
    return std::all_of(set.begin(), set.end(), [&](std::string_view name) { return has(name); });
  }
};

// A missing list gives no gates rather than an error, and a processor then fails for want of a
// family. Entries that are not strings are passed over, and only A to Z are lowered, whatever the
// locale.
Gates native_gates(const Json& paradigm) {
  Gates gates;
  const Json& list = member_or_null(paradigm, "nativeGateSet");
  if (!list.is_array()) return gates;
  for (const Json& entry : list) {
    if (!entry.is_string()) continue;
    std::string name = entry.get<std::string>();
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    gates.names.push_back(std::move(name));
  }
  return gates;
}

// The native family a processor with these gates is compiled to, first
// match winning.
std::optional<std::uint8_t> family_of(const Gates& gates, bool rx_native) {
  // The order matters where sets overlap: prx, cz, rx and rz together match here, before the rules
  // on rz are reached.
  if (gates.has_all({"prx", "cz"})) return native::kPrxCz;
  if (gates.has_all({"gpi", "gpi2", "zz"})) return native::kGpiZz;
  if (gates.has_all({"prx", "xx"})) return native::kPrxRzXx;
  if (gates.has_all({"rz", "v", "x", "cz"})) return native::kRzSxXCz;
  if (gates.has_all({"rz", "sx", "x", "cz"}) || rx_native) return native::kRzSxXCz;
  return std::nullopt;
}

// The index of a label in `labels`, which is sorted and without repeats, is that qubit's place;
// `pairs` holds places, not labels.
struct Places {
  std::vector<std::uint64_t> labels;
  std::vector<native::PlacePair> pairs;
};

// Labels equal places here, and each pair is listed once, smaller place first: 3 qubits give (0,
// 1), (0, 2) and (1, 2).
Places fully_connected(std::uint64_t qubits) {
  Places places;
  for (std::uint64_t q = 0; q < qubits; ++q) places.labels.push_back(q);
  places.pairs.reserve(qubits * (qubits - 1) / 2);
  for (std::uint64_t i = 0; i < qubits; ++i) {
    for (std::uint64_t j = i + 1; j < qubits; ++j) {
      places.pairs.emplace_back(static_cast<native::Place>(i), static_cast<native::Place>(j));
    }
  }
  return places;
}

// The device's own qubit numbers and the pairs between them, as positions
// among the numbers sorted.
QpuResult<Places> graph_places(const Json& graph) {
  const auto label = [](const std::string& text) -> QpuResult<std::uint64_t> {
    const auto number = plus_decimal(text);
    if (!number) return answer_error("qubit label " + kiv_zuverur::text::quoted(text));
    return *number;
  };
  // Edges stay in the device's numbers until all labels are known, because a label read later
  // could still shift the places.
  std::vector<std::pair<std::uint64_t, std::vector<std::uint64_t>>> edges;
  Places places;
  for (const auto& [name, neighbours] : graph.items()) {
    KIV_TRY(const std::uint64_t from, label(name));
    places.labels.push_back(from);
    std::vector<std::uint64_t> to;
    if (neighbours.is_array()) {
      for (const Json& entry : neighbours) {
        if (!entry.is_string()) continue;
        KIV_TRY(const std::uint64_t other, label(entry.get<std::string>()));
        // A neighbour gets a place even when the graph has no entry of its own for it, as 10 in
        // {"7": ["8"], "8": ["7", "10"]}.
        places.labels.push_back(other);
        to.push_back(other);
      }
    }
    edges.emplace_back(from, std::move(to));
  }
  // `unique` removes adjacent repeats only, so the sort comes first. The graph {"7": ["8"], "8":
  // ["7", "10"]} collects 7, 8, 8, 7, 10, which becomes 7, 8, 10, and its pairs become (0, 1), (1,
  // 0) and (1, 2).
  std::sort(places.labels.begin(), places.labels.end());
  places.labels.erase(std::unique(places.labels.begin(), places.labels.end()), places.labels.end());
  // Tested before an index or the size is cast to `Place`, where a larger value would be cut.
  if (places.labels.size() > std::numeric_limits<native::Place>::max()) {
    return answer_error("connectivity: more qubits than " + std::to_string(std::numeric_limits<native::Place>::max()));
  }
  const auto place = [&](std::uint64_t number) {
    // Each number looked up was also put in `labels`, so the lower bound is an exact match.
    return static_cast<native::Place>(std::lower_bound(places.labels.begin(), places.labels.end(), number) -
                                      places.labels.begin());
  };
  for (const auto& [from, to] : edges) {
    for (const std::uint64_t other : to) places.pairs.emplace_back(place(from), place(other));
  }
  return places;
}

// 2.0 is held as a floating-point number and "3" as a string, so both give none, as does -1. The
// second branch takes a non-negative value held in signed form.
std::optional<std::uint64_t> unsigned_integer(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

std::optional<DeviceCost> stated_cost(const Json& service) {
  const Json& cost = member_or_null(service, "deviceCost");
  const Json& price = member_or_null(cost, "price");
  const Json& unit = member_or_null(cost, "unit");
  if (!unit.is_string()) return std::nullopt;
  // A price given as text is kept as it stands; a number is read as a double and written out
  // again.
  if (price.is_string()) return DeviceCost{price.get<std::string>(), unit.get<std::string>()};
  if (price.is_number()) return DeviceCost{kiv_zuverur::text::display(price.get<double>()), unit.get<std::string>()};
  return std::nullopt;
}

std::optional<std::uint64_t> most_shots(const Json& service) {
  const Json& range = member_or_null(service, "shotsRange");
  // The size is tested first because indexing a constant array past its end is undefined. [1,
  // 100000] gives 100000.
  if (!range.is_array() || range.size() < 2) return std::nullopt;
  return unsigned_integer(range[1]);
}

}  // namespace

std::optional<std::string> check_region(std::string_view text) {
  if (reads_as_region(text)) return std::nullopt;
  return kiv_zuverur::text::quoted(text) +
         " is not a region: it reads like us-east-1, in lower-case letters, digits and hyphens";
}

std::optional<std::string> check_bucket(std::string_view text) {
  if (reads_as_bucket(text)) return std::nullopt;
  return kiv_zuverur::text::quoted(text) +
         " is not a bucket's name: 3 to 63 of lower-case letters, digits, dots and hyphens, starting and ending with "
         "a letter or a digit, with no two dots together, and not an address";
}

// Cuts at no more than five colons. An ARN without its account field, such as
// arn:aws:braket:us-east-1:quantum-task/abc, has four, ends with five parts and is refused. The
// result is a view, so the caller's text must outlive it.
std::optional<std::string_view> region_of(std::string_view arn) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (parts.size() < 5) {
    const std::size_t colon = arn.find(':', start);
    if (colon == std::string_view::npos) break;
    parts.push_back(arn.substr(start, colon - start));
    start = colon + 1;
  }
  parts.push_back(arn.substr(start));  // the sixth keeps any further ":"
  if (parts.size() != 6 || parts[0] != "arn" || parts[2] != "braket") return std::nullopt;
  // `check_region` answers with a refusal, so a value here means that the part is no region.
  if (!parts[5].starts_with(std::string(kTaskSegment) + "/") || check_region(parts[3])) return std::nullopt;
  return parts[3];
}

std::string Hosts::api_base(std::string_view region) const {
  if (!stand_in.empty()) return stand_in;
  return "https://braket." + std::string(region) + ".amazonaws.com";
}

std::string Hosts::results_url(std::string_view region, std::string_view bucket, std::string_view key) const {
  const std::string path = encode_segments(key) + "/results.json";
  if (!stand_in.empty()) return stand_in + "/" + std::string(bucket) + "/" + path;
  const std::string store = "s3." + std::string(region) + ".amazonaws.com";
  // A dot in the name would add a level to the host name, and a wildcard certificate covers one
  // level only, so my.results goes in the path while my-results goes in front of the host.
  if (bucket.find('.') == std::string_view::npos) return "https://" + std::string(bucket) + "." + store + "/" + path;
  return "https://" + store + "/" + std::string(bucket) + "/" + path;
}

QpuResult<CloudTasks> CloudTasks::create(std::unique_ptr<transport::Transport> transport, Keys keys, std::string region,
                                         std::string device_arn, std::string bucket, Hosts hosts) {
  // The order in this list decides which refusal is reported when both names are wrong. The
  // arguments are moved from only after both have passed.
  for (const auto& refusal : {check_region(region), check_bucket(bucket)}) {
    if (refusal) return QpuError{QpuError::Configuration{*refusal}};
  }
  CloudTasks tasks;
  tasks.transport_ = std::move(transport);
  tasks.keys_ = std::move(keys);
  tasks.region_ = std::move(region);
  tasks.device_arn_ = std::move(device_arn);
  tasks.bucket_ = std::move(bucket);
  tasks.hosts_ = std::move(hosts);
  return tasks;
}

// The time stamp is taken here and the service accepts a signature for a limited time, so sign
// shortly before sending.
transport::Request CloudTasks::store_signed(transport::Request request, std::string_view region) const {
  return sign_with(std::move(request), "s3", region, keys_, now_stamp(std::chrono::system_clock::now()), true);
}

QpuResult<Caps> CloudTasks::capabilities() {
  if (caps_) return *caps_;
  KIV_TRY(Caps caps, read_capabilities());
  caps_ = caps;  // only a reading that succeeded is kept
  return caps;
}

QpuResult<Caps> CloudTasks::read_capabilities() const {
  transport::Request request;
  request.method = transport::Method::Get;
  request.url = api_base(region_) + "/device/" + encode(device_arn_);
  request.headers.emplace_back("Accept", "application/json");
  // Signed last, once the method, address and headers are set, since the signature is computed
  // from the request.
  request = sign_with(std::move(request), "braket", region_, keys_, now_stamp(std::chrono::system_clock::now()), false);
  KIV_TRY(const transport::Response response, transport_->send(request));
  KIV_TRY(const Json answer, json_ok(response));

  KIV_TRY(const std::string_view capabilities_text, field_str(answer, "deviceCapabilities"));
  // The description is JSON carried as a string inside the JSON answer, so it takes a second parse
  // with an error of its own.
  auto read = kiv_zuverur::json::read(capabilities_text);
  if (!read.ok()) return answer_error("deviceCapabilities: " + read.error().message);
  const Json& document = read.value();

  Caps caps;
  const Json& type = member_or_null(answer, "deviceType");
  // The match is exact: a missing type or "simulator" in lower case is handled as a processor,
  // which must then state its gates and connectivity.
  caps.simulator = type.is_string() && type.get_ref<const std::string&>() == "SIMULATOR";
  KIV_TRY(const std::string_view name, field_str(answer, "deviceName"));
  caps.name = std::string(name);
  KIV_TRY(const Json* paradigm, field(document, "paradigm"));
  KIV_TRY(const Json* qubit_count, field(*paradigm, "qubitCount"));
  const auto qubits = unsigned_integer(*qubit_count);
  // With a connectivity graph this count is checked but not used further: the graph's labels
  // decide how many places there are.
  if (!qubits || *qubits < 1 || *qubits > kMostQubits) return answer_error("qubitCount");

  if (!caps.simulator) {
    const Gates gates = native_gates(*paradigm);
    // An x beside rz, rx and cz clears the flag, and as the rules with x also ask for v or sx,
    // that set is refused.
    caps.rx_native = gates.has_all({"rz", "rx", "cz"}) && !gates.has("prx") && !gates.has("x");
    const auto family = family_of(gates, caps.rx_native);
    if (!family) {
      std::string listed;
      for (const std::string& gate : gates.names) listed += (listed.empty() ? "" : ", ") + gate;
      return QpuError{QpuError::Unsupported{
          caps.name + " runs " + listed + " as its native gates, and none of the bases this client compiles to"}};
    }
    caps.basis = *family;
  } else {
    caps.basis = native::kRzSxXCz;
  }

  Places places;
  if (caps.simulator) {
    places = fully_connected(*qubits);
  } else {
    const Json* connectivity = kiv_zuverur::json::member(*paradigm, "connectivity");
    if (connectivity == nullptr) return answer_error("no connectivityGraph");
    // Only the JSON value true counts; false, a missing member or the string "true" leads on to
    // the graph.
    if (member_or_null(*connectivity, "fullyConnected") == Json(true)) {
      places = fully_connected(*qubits);
    } else {
      const Json& graph = member_or_null(*connectivity, "connectivityGraph");
      if (!graph.is_object()) return answer_error("no connectivityGraph");
      KIV_TRY(places, graph_places(graph));
    }
  }
  // Comes before `labels` is moved away below, as its size is the number of places. Errors speak
  // in places: a lone qubit 5 paired with itself is reported as pair (0, 0).
  auto coupling = Coupling::create(static_cast<native::Place>(places.labels.size()), places.pairs);
  if (!coupling.ok()) return answer_error("connectivity: " + coupling_diagnostic(coupling.error()));
  caps.coupling = std::move(coupling).value();
  caps.labels = std::move(places.labels);

  const Json& service = member_or_null(document, "service");
  caps.cost = stated_cost(service);
  caps.provider = std::string(kiv_zuverur::json::string_member(answer, "providerName").value_or(""));
  caps.status = std::string(kiv_zuverur::json::string_member(answer, "deviceStatus").value_or(""));
  if (const auto updated = kiv_zuverur::json::string_member(service, "updatedAt")) caps.updated_at = std::string(*updated);
  caps.max_shots = most_shots(service);

  // Replaces the simulator's default from above. On a processor the error means nothing is kept,
  // so each later call asks the service again while `basis` stays set.
  if (basis) {
    if (!caps.simulator) {
      return QpuError{QpuError::Configuration{
          caps.name + " is a processor and runs its own native gates: the setting basis is for a simulator"}};
    }
    caps.basis = *basis;
  }
  return caps;
}

QpuResult<Device> CloudTasks::device() {
  KIV_TRY(Caps caps, capabilities());
  Device device;
  if (caps.simulator) {
    device.provenance = kiv_zuverur::zuverur_fabric::Simulator{"the service's " + caps.name + " simulator"};
  } else {
    device.provenance = kiv_zuverur::zuverur_fabric::Silicon{};
  }
  device.name = "cloud-tasks:" + caps.name;
  // `caps` is this call's own copy, so moving the coupling out leaves the kept description whole.
  device.coupling = std::move(caps.coupling);
  device.basis = caps.basis;
  return device;
}

}  // namespace kiv_zuverur_qpu::cloud_tasks
