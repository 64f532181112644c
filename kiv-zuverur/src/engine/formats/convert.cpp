#include "engine/formats/convert.hpp"

#include <array>
#include <limits>
#include <utility>

#include "engine/catalog/registry.hpp"
#include "engine/fields.hpp"
#include "engine/formats/base64.hpp"
#include "engine/formats/held.hpp"
#include "engine/formats/mod.hpp"
#include "engine/formats/qir.hpp"
#include "engine/members.hpp"
#include "engine/refusal.hpp"
#include "ijson.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/program.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::formats {

namespace {

using json::Json;
using Diagnostic = qasm::diag::Diagnostic;

constexpr std::string_view kConvertFormat = "kiv.zuverur.convert/1";

Error refused(std::string message) { return Error{refusal::tag(std::move(message), "J003")}; }
Error refused(Error inner) { return refusal::tag(std::move(inner), "J003"); }

std::vector<const registry::FrontEnd*> front_ends_of(const registry::Registry& registry) {
  std::vector<const registry::FrontEnd*> out;
  for (const registry::Entry& entry : registry.front_ends) out.push_back(entry.front_end());
  return out;
}

std::string all_names(const registry::Registry& registry) { return names(front_ends_of(registry)); }

// The format of a built-in front end; none for one registered from outside.
std::optional<Format> built_in_format(const registry::Registry& registry, const registry::FrontEnd& front_end) {
  const registry::Entry* entry = registry.identity(registry::ComponentKind::FrontEnd, front_end.name());
  if (entry == nullptr || entry->identity.origin != registry::Origin::BuiltIn) return std::nullopt;
  return parse_format(front_end.name());
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The program's bytes: its text, or its base64 decoded (each value null
// when the request gives none).
Result<std::string> program_bytes(const Json& text, const Json& base64) {
  const char* not_text = R"("program" is text and "program_base64" is base64 text)";
  if (!text.is_null()) {
    if (!base64.is_null()) return refused(R"(give the program as "program" (text) or "program_base64" (bytes), not both)");
    if (!text.is_string()) return refused(not_text);
    return text.get<std::string>();
  }
  if (base64.is_null()) return refused(R"(no program: give "program" (text) or "program_base64" (bytes, for jeff))");
  if (!base64.is_string()) return refused(not_text);
  auto decoded = decode_base64(base64.get_ref<const std::string&>());
  if (!decoded.ok()) return refused(Error::wrapped("program_base64: ", decoded.error()));
  return std::move(decoded).value();
}

// The profile's canonical name, or a name the target lists exactly.
Result<std::optional<std::string>> profile_of(const Json& value, const registry::FrontEnd& target) {
  if (value.is_null()) return std::optional<std::string>{};
  if (!value.is_string()) return refused("profile is base or adaptive");
  const std::string& name = value.get_ref<const std::string&>();
  if (const auto profile = qir::parse_profile(name)) {
    return std::optional<std::string>{*profile == qir::Profile::Base ? "base" : "adaptive"};
  }
  for (const std::string& listed : target.profiles()) {
    if (listed == name) return std::optional<std::string>{name};
  }
  return refused("profile: " + text::excerpt(name) + " is not a QIR profile; the profiles are base and adaptive");
}

Result<bool> check_of(const Json& value) {
  if (value.is_null()) return true;
  if (!value.is_boolean()) return refused("check is true or false");
  return value.get<bool>();
}

using text::joined;

// A profile only for a target that lists it.
std::optional<Diagnostic> refused_profile(const registry::Registry& registry, const registry::FrontEnd& target,
                                          const std::string& profile) {
  const std::vector<std::string> listed = target.profiles();
  if (!listed.empty()) {
    for (const std::string& name : listed) {
      if (name == profile) return std::nullopt;
    }
    return Diagnostic("profile: " + profile + " is not a " + target.title() + " profile; the profiles are " +
                          joined(listed, " and "),
                      "Q720");
  }
  std::vector<std::string> owners;
  for (const registry::FrontEnd* front_end : front_ends_of(registry)) {
    if (!front_end->profiles().empty()) owners.push_back(front_end->title());
  }
  return Diagnostic("a profile is " + joined(owners, " or ") + "'s; " + target.name() + " takes none", "Q720");
}

Result<qasm::Program, Diagnostic> program_of(std::string_view text) {
  auto reading = qasm::read_with(text, qasm::Inputs{});
  if (!reading.ok()) return std::move(reading).error();
  return std::move(reading->program);
}

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// The failure of a conversion its stop flag ended while it was checked: no
// code, since no reading or writing refused it.
Diagnostic cancelled() { return Diagnostic("cancelled", ""); }

Json unchecked(std::string what, std::string why) {
  return Json{{"what", std::move(what)},
              {"verdict", Json{{"verdict", "unchecked"}, {"how", "none"}, {"why", std::move(why)}}}};
}

// A read-back whose verdict is "different" refuses the conversion: what was
// written is not the program that was read.
std::optional<Diagnostic> differs(const Json& verdict, std::string_view what) {
  if (json::string_member(verdict, "verdict") != "different") return std::nullopt;
  return Diagnostic(std::string(what) + " reads back as a different program: " +
                        std::string(json::string_member(verdict, "why").value_or("")),
                    "Q720");
}

// The written bytes read back by the target's own reader, as a file from
// outside is read, and compared with the program read. What does not read
// back, or reads back as a different program, refuses the conversion.
Result<Json, Diagnostic> written_and_read_back(const registry::FrontEnd& target, std::string_view bytes,
                                               const Imported& first, const qasm::Program& program,
                                               const std::atomic<bool>* stop) {
  auto second = read_fe(target, bytes_of(bytes));
  if (!second.ok()) return std::move(second).error();
  auto reread = program_of(second->qasm);
  if (!reread.ok()) return std::move(reread).error();
  if (stopped(stop)) return cancelled();
  Json verdict = held(program, first.qasm, *reread, second->qasm, stop);
  if (stopped(stop)) return cancelled();
  if (auto refusal = differs(verdict, "the " + target.name() + " written")) return std::move(*refusal);
  return Json{{"what", "the " + target.name() + " written, read back, against the program read"},
              {"verdict", std::move(verdict)}};
}

// The source written back in its own format and read again, for a target
// of OpenQASM; a source that cannot do so leaves the check unchecked, and
// one that reads back as a different program refuses the conversion.
Result<Json, Diagnostic> written_back(const registry::FrontEnd& source, const Imported& first,
                                      const qasm::Program& program, const std::atomic<bool>* stop) {
  const std::string name = source.name();
  auto again = source.write(program, std::nullopt);
  auto reread = again.ok() ? read_fe(source, bytes_of(again->bytes)) : Result<Imported, Diagnostic>(again.error());
  if (!reread.ok()) return unchecked("the program read, written back as " + name, reread.error().to_string());
  auto second = qasm::read(reread->qasm);
  if (!second.ok()) return std::move(second).error();
  Json verdict = held(program, first.qasm, second->program, reread->qasm, stop);
  if (stopped(stop)) return cancelled();
  if (auto refusal = differs(verdict, "the program read, written back as " + name + ",")) return std::move(*refusal);
  return Json{{"what", "the program read, written back as " + name + " and read again, against the first reading"},
              {"verdict", std::move(verdict)}};
}

Json identity_check() {
  return Json{{"what", "OpenQASM to OpenQASM: the text is the program"},
              {"verdict", Json{{"verdict", "equivalent"},
                               {"how", "identity"},
                               {"why", "the program is passed through as it is"}}}};
}

// The identities of the two front ends, when either was registered from
// outside this build.
std::optional<Json> components_of(const registry::Registry& registry, const registry::FrontEnd& source,
                                  const registry::FrontEnd& target) {
  bool outside = false;
  Json identities = Json::array();
  for (const registry::FrontEnd* front_end : {&source, &target}) {
    const registry::Entry* entry = registry.identity(registry::ComponentKind::FrontEnd, front_end->name());
    if (entry == nullptr) continue;
    outside = outside || entry->identity.origin != registry::Origin::BuiltIn;
    identities.push_back(entry->identity.to_json());
  }
  if (!outside) return std::nullopt;
  return identities;
}

}  // namespace

Result<const registry::FrontEnd*> format_field(const registry::Registry& registry, const Json& value,
                                               std::string_view member) {
  if (value.is_null()) return static_cast<const registry::FrontEnd*>(nullptr);
  if (!value.is_string()) return refused(std::string(member) + " is a format's name: " + all_names(registry));
  const std::string& name = value.get_ref<const std::string&>();
  if (const registry::FrontEnd* found = registry.front_end(name)) return found;
  return refused(std::string(member) + ": " + text::excerpt(name) + " is not a format; the formats are " +
                 all_names(registry));
}

const registry::FrontEnd& detected(const registry::Registry& registry, std::string_view bytes) {
  const bool text = ijson::valid_utf8(bytes);
  Format format = Format::Jeff;
  if (text && bytes.find("__quantum__") != std::string_view::npos &&
      (bytes.find("define ") != std::string_view::npos || bytes.find("declare ") != std::string_view::npos)) {
    format = Format::Qir;
  } else if (text && bytes.find('\0') == std::string_view::npos) {
    format = Format::Qasm;
  }
  const registry::FrontEnd* found = registry.front_end(format_name(format));
  if (found == nullptr) internal_fault("every format has its built-in front end");
  return *found;
}

Result<Converted, Diagnostic> convert_fe(const registry::Registry& registry, const registry::FrontEnd& source,
                                         const registry::FrontEnd& target, std::string_view bytes,
                                         std::optional<std::string> profile, bool check,
                                         const std::atomic<bool>* stop) {
  if (profile) {
    if (auto refusal = refused_profile(registry, target, *profile)) return std::move(*refusal);
  }
  auto first = read_fe(source, bytes_of(bytes));
  if (!first.ok()) return std::move(first).error();
  auto program = program_of(first->qasm);
  if (!program.ok()) return std::move(program).error();
  if (stopped(stop)) return cancelled();

  Converted converted;
  converted.notes = first->notes;
  converted.check = nullptr;
  if (target.name() != format_name(Format::Qasm)) {
    auto written = target.write(*program, profile ? std::optional<std::string_view>(*profile) : std::nullopt);
    if (!written.ok()) return std::move(written).error();
    if (stopped(stop)) return cancelled();
    converted.notes.insert(converted.notes.end(), written->notes.begin(), written->notes.end());
    if (check) {
      auto back = written_and_read_back(target, written->bytes, *first, *program, stop);
      if (!back.ok()) return std::move(back).error();
      converted.check = std::move(back).value();
    }
    converted.bytes = std::move(written->bytes);
    converted.written = std::move(written->info);
  } else {
    converted.bytes = first->qasm;
    converted.written = Json{{"format", "qasm"}};
    if (check) {
      if (source.name() == format_name(Format::Qasm)) {
        converted.check = identity_check();
      } else {
        auto back = written_back(source, *first, *program, stop);
        if (!back.ok()) return std::move(back).error();
        converted.check = std::move(back).value();
      }
    }
  }
  converted.qasm = std::move(first->qasm);
  converted.read = std::move(first->info);
  return converted;
}

namespace {

// A conversion's members as they are read: each held until all are, and
// then read in the order of their table.
struct ConversionDraft {
  std::array<const Json*, 6> values{};
};

template <std::size_t Member>
Status hold_conversion(const Json& value, ConversionDraft& into) {
  into.values[Member] = &value;
  return success();
}

enum ConversionMember : std::size_t {
  kProgramMember,
  kBase64Member,
  kFromMember,
  kToMember,
  kProfileMember,
  kCheckMember
};
constexpr fields::Field<ConversionDraft> kConversionFields[] = {
    {{"program"}, hold_conversion<kProgramMember>}, {{"program_base64"}, hold_conversion<kBase64Member>},
    {{"from"}, hold_conversion<kFromMember>},       {{"to"}, hold_conversion<kToMember>},
    {{"profile"}, hold_conversion<kProfileMember>}, {{"check"}, hold_conversion<kCheckMember>},
};
constexpr auto kConversionMembers = fields::members_of(kConversionFields);
constexpr members::Table kConversion{"a conversion", kConversionMembers};

}  // namespace

Result<Request> read_request(const registry::Registry& registry, const Json& request) {
  if (!request.is_object()) {
    return refused(R"(a conversion is a JSON object: {"to", "program" or "program_base64", "from", "profile", "check"})");
  }
  // A misspelt member ("too", "chek") would convert as if it were absent.
  KIV_CHECK(members::check(request, {&kConversion}, "J003"));
  ConversionDraft draft;
  KIV_CHECK(fields::read<ConversionDraft>(request, kConversionFields, draft));
  static const Json kNone;
  const auto given = [&](ConversionMember member) -> const Json& {
    return draft.values[member] != nullptr ? *draft.values[member] : kNone;
  };
  const auto name = [](ConversionMember member) { return kConversionFields[member].member.name; };
  Request read;
  KIV_TRY(read.bytes, program_bytes(given(kProgramMember), given(kBase64Member)));
  KIV_TRY(const registry::FrontEnd* from, format_field(registry, given(kFromMember), name(kFromMember)));
  read.source = from != nullptr ? from : &detected(registry, read.bytes);
  KIV_TRY(read.target, format_field(registry, given(kToMember), name(kToMember)));
  if (read.target == nullptr) return refused(R"("to": the format to write, one of )" + all_names(registry));
  KIV_TRY(read.profile, profile_of(given(kProfileMember), *read.target));
  KIV_TRY(read.check, check_of(given(kCheckMember)));
  return read;
}

std::optional<std::uint64_t> request_work(const registry::Registry& registry, const Request& request,
                                          std::uint64_t most_steps) {
  const std::optional<Format> source = built_in_format(registry, *request.source);
  const std::optional<Format> target = built_in_format(registry, *request.target);
  if (!source || !target || *source == Format::Jeff) return std::nullopt;
  std::uint64_t work = 0;
  std::string read_from_qir;
  std::string_view text = request.bytes;
  if (*source == Format::Qir) {
    // QIR has no loops: its reading costs what its bytes do.
    work = request.bytes.size() * kQirByteWork;
    auto imported = request.source->read(bytes_of(request.bytes));
    if (!imported) return work;
    read_from_qir = std::move(imported->qasm);
    text = read_from_qir;
  }
  const qasm::ReadLimits limits{most_steps, most_steps * 10 + 10'000};
  auto reading = qasm::read_limited_with(text, qasm::Inputs{}, limits);
  if (!reading) {
    if (reading.error().code() == "Q323") return std::nullopt;
    return work;
  }
  const qasm::Program& program = reading->program;
  // A gate is written as up to as many as it reads back as.
  const std::uint64_t written = read_back_ops(program);
  const std::uint64_t measured = program.pairs.size() + (program.steps ? program.steps->size() : 0);
  work += (written + measured) * kConversionStepWork;
  if (!request.check || (*source == Format::Qasm && *target == Format::Qasm)) return work;
  if (*target == Format::Jeff) work += measured * program.bit_count * kJeffBitWork;
  const std::uint64_t check = held_work(program, written);
  return check > std::numeric_limits<std::uint64_t>::max() - work ? check : work + check;
}

Result<Json> convert_json_in(const registry::Registry& registry, const Json& request, const std::atomic<bool>* stop) {
  KIV_TRY(Request read, read_request(registry, request));
  return convert_read(registry, std::move(read), stop);
}

Result<Json> convert_read(const registry::Registry& registry, Request read, const std::atomic<bool>* stop) {
  const registry::FrontEnd& source = *read.source;
  const registry::FrontEnd& target = *read.target;
  auto converted = convert_fe(registry, source, target, read.bytes, std::move(read.profile), read.check, stop);
  if (stopped(stop)) return Error{"cancelled"};
  if (!converted.ok()) return converted.error().to_error();
  if (!target.binary() && !ijson::valid_utf8(converted->bytes)) {
    return Error{refusal::tag("the front end " + target.name() + " is text, and wrote bytes that are not UTF-8", "J064")};
  }

  Json record = Json::object();
  record["ok"] = true;
  record["format"] = std::string(kConvertFormat);
  record["from"] = source.name();
  record["to"] = target.name();
  record["qasm"] = converted->qasm;
  record["notes"] = notes_json(converted->notes);
  record["read"] = converted->read;
  record["written"] = converted->written;
  record["check"] = converted->check;
  if (target.binary()) {
    record["program_base64"] = encode_base64(converted->bytes);
  } else {
    record["program"] = converted->bytes;
  }
  if (auto components = components_of(registry, source, target)) record["components"] = std::move(*components);
  return record;
}

}  // namespace kiv_zuverur::engine::formats
