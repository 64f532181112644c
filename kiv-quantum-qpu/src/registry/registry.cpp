#include "registry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "backends/cloud_tasks.hpp"
#include "base/credential_endpoint.hpp"
#include "base/overloaded.hpp"
#include "json.hpp"
#include "os.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::registry {

namespace os = kiv_zuverur_cli::os;
using kiv_zuverur::Error;
using kiv_zuverur::Result;
using kiv_zuverur::text::shown_name;

namespace {

constexpr std::size_t kMostNameCharacters = 63;
// A list is a small document; anything far larger is not one.
constexpr std::size_t kMostListBytes = 16 << 20;

const char* set_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

bool is_provider_name(std::string_view name) {
  if (name.empty() || name.size() > kMostNameCharacters) return false;
  const char first = name.front();
  if (!((first >= 'a' && first <= 'z') || (first >= '0' && first <= '9'))) return false;
  return std::all_of(name.begin(), name.end(), is_name_character);
}

using kiv_zuverur::text::joined;

// The settings each cloud kind accepts, in their order; none for the open
// provider's kinds, which take any name.
std::optional<std::vector<std::string_view>> accepted_settings(Kind kind) {
  switch (kind.value) {
    case Kind::Value::SamplerV2:
      return std::vector<std::string_view>{"crn", "backend", "iam"};
    case Kind::Value::PrxCircuits:
      return std::vector<std::string_view>{"qc"};
    case Kind::Value::NativeTurns:
      return std::vector<std::string_view>{"backend", "noise"};
    case Kind::Value::CloudTasks:
      return std::vector<std::string_view>{"region", "device", "bucket", "prefix", "basis"};
    case Kind::Value::Http:
    case Kind::Value::Process:
      return std::nullopt;
  }
  return std::nullopt;
}

Result<Credential> credential_of(const Json& value, const std::string& name) {
  if (value.is_null()) return Credential{Credential::None{}};
  if (value == "keychain") return Credential{Credential::Keychain{}};
  if (value == "file") return Credential{Credential::File{}};
  if (value.is_object()) {
    if (const Json* env = kiv_zuverur::json::member(value, "env"); env != nullptr && env->is_string()) {
      return Credential{Credential::Env{env->get<std::string>()}};
    }
  }
  return Error{shown_name(name) + R"(: its credential is null, "keychain", "file" or {"env": NAME})"};
}

// A cloud-tasks setting that must be a name and pass its check.
kiv_zuverur::Status checked_setting(const Json& settings, std::string_view name,
                                    const std::function<std::optional<std::string>(std::string_view)>& check) {
  const Json* value = kiv_zuverur::json::member(settings, name);
  if (value == nullptr) return kiv_zuverur::success();
  if (!value->is_string()) return Error{"the setting " + std::string(name) + " is a name"};
  if (auto refused = check(value->get_ref<const std::string&>())) {
    return Error{"the setting " + std::string(name) + ": " + *refused};
  }
  return kiv_zuverur::success();
}

kiv_zuverur::Status check_endpoint(const Entry& entry) {
  const bool has_endpoint = entry.endpoint.has_value();
  switch (entry.kind.value) {
    case Kind::Value::CloudTasks:
      if (has_endpoint) {
        return Error{"cloud-tasks takes no --endpoint: it reaches the service's own hosts for the region and the bucket"};
      }
      KIV_CHECK(checked_setting(entry.settings, "region", cloud_tasks::check_region));
      return checked_setting(entry.settings, "bucket", cloud_tasks::check_bucket);
    case Kind::Value::Process:
      if (entry.command.empty() || entry.command.front().empty()) {
        return Error{"a process provider has a command: the program and its arguments"};
      }
      return kiv_zuverur::success();
    case Kind::Value::Http:
      if (!has_endpoint) return Error{"an http provider has an --endpoint"};
      break;
    default:
      break;
  }
  if (!has_endpoint) return kiv_zuverur::success();
  const std::string& endpoint = *entry.endpoint;
  if (!endpoint.starts_with("https://") && !endpoint.starts_with("http://")) {
    return Error{shown_endpoint(endpoint) + ": an endpoint starts with https:// or http://"};
  }
  // Where its credential may go is the rule of opening the entry, so that one
  // entry refused for it leaves the others usable.
  return kiv_zuverur::success();
}

kiv_zuverur::Status check_settings(const Entry& entry) {
  for (const auto& [name, value] : entry.settings.items()) {
    if (names_a_credential(name)) {
      return Error{"setting " + kiv_zuverur::text::quoted_name(name) +
                   " looks like a credential; a credential goes in the keychain (--credential-stdin) or an "
                   "environment variable (--credential-env), never in the list"};
    }
  }
  const auto accepted = accepted_settings(entry.kind);
  if (!accepted) return kiv_zuverur::success();
  for (const auto& [name, value] : entry.settings.items()) {
    if (std::find(accepted->begin(), accepted->end(), name) == accepted->end()) {
      return Error{std::string(entry.kind.word()) + " takes the settings " + joined(*accepted) + ", not " +
                   kiv_zuverur::text::quoted_name(name)};
    }
  }
  return kiv_zuverur::success();
}

// The file's text; none when there is no file.
Result<std::optional<std::string>> read_list(const std::filesystem::path& path) {
  const std::string shown = os::path_text(path);
  auto read = os::read_regular(path, os::BoundedRead{kMostListBytes, true});
  if (!read.ok()) {
    const os::FileRefusal& refusal = read.error();
    if (refusal.kind == os::FileRefusal::Kind::Unreachable && refusal.error.not_found()) {
      return std::optional<std::string>{};
    }
    if (refusal.kind == os::FileRefusal::Kind::TooLarge) {
      return Error{shown + ": more than " + std::to_string(kMostListBytes) + " bytes; a providers list is smaller"};
    }
    return Error{shown + ": " + (refusal.error.text.empty() ? std::string("not a regular file") : refusal.error.text)};
  }
  std::string bytes = std::move(read.value().bytes);
  if (!os::valid_utf8(bytes)) return Error{shown + ": stream did not contain valid UTF-8"};
  return std::optional<std::string>(std::move(bytes));
}

std::atomic<std::uint64_t> next_temporary{0};

// A name for the temporary sibling that no other writer, in this process or
// another, is using.
std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
  const auto thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
  std::filesystem::path temporary = path;
  temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(thread) + "-" +
               std::to_string(next_temporary.fetch_add(1));
  return temporary;
}

Error os_error(int number) { return Error{os::Error::from_errno(number).text}; }

// The variable an entry names as its credential, added once.
void note_credential_variable(std::vector<std::string>& names, const Json& element) {
  const Json& credential = kiv_zuverur::json::member_or_null(element, "credential");
  const Json& variable = kiv_zuverur::json::member_or_null(credential, "env");
  if (!variable.is_string()) return;
  const std::string& name = variable.get_ref<const std::string&>();
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

std::optional<std::filesystem::path> config_dir() {
  if (const char* xdg = set_value("XDG_CONFIG_HOME")) return std::filesystem::path(xdg);
  if (const char* home = set_value("HOME")) return std::filesystem::path(home) / ".config";
  if (const char* appdata = std::getenv("APPDATA")) return std::filesystem::path(appdata);
  return std::nullopt;
}

std::optional<std::string> check_provider_name(std::string_view name) {
  if (is_provider_name(name)) return std::nullopt;
  return kiv_zuverur::text::quoted_name(name) +
         ": a provider's name is 1 to 63 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit";
}

std::optional<Kind> Kind::parse(std::string_view text) {
  for (std::size_t i = 0; i < kKindWords.size(); ++i) {
    if (kKindWords[i] == text) return Kind{static_cast<Value>(i)};
  }
  return std::nullopt;
}

std::string_view Kind::word() const { return kKindWords[static_cast<std::size_t>(value)]; }

std::string Credential::describe() const {
  return std::visit(Overloaded{
                        [](const None&) { return std::string("none"); },
                        [](const Keychain&) { return std::string("keychain"); },
                        [](const File&) { return std::string("file (readable by you only; there is no keychain here)"); },
                        [](const Env& e) { return "environment ($" + shown_name(e.name) + ")"; },
                    },
                    value);
}

Result<Entry> Entry::from_json(const Json& value) {
  using kiv_zuverur::json::member_or_null;
  const Json& name_value = member_or_null(value, "name");
  if (!name_value.is_string()) return Error{"an entry has a name"};
  Entry entry;
  entry.name = name_value.get<std::string>();

  const Json& kind_value = member_or_null(value, "kind");
  const auto kind = kind_value.is_string() ? Kind::parse(kind_value.get_ref<const std::string&>()) : std::nullopt;
  if (!kind) {
    return Error{shown_name(entry.name) + ": its kind is one of " +
                 joined(std::vector<std::string_view>(kKindWords.begin(), kKindWords.end()))};
  }
  entry.kind = *kind;
  KIV_TRY(entry.credential, credential_of(member_or_null(value, "credential"), entry.name));
  if (const Json& endpoint = member_or_null(value, "endpoint"); endpoint.is_string()) {
    entry.endpoint = endpoint.get<std::string>();
  }
  if (const Json& command = member_or_null(value, "command"); command.is_array()) {
    for (const Json& word : command) {
      if (word.is_string()) entry.command.push_back(word.get<std::string>());
    }
  }
  if (const Json& settings = member_or_null(value, "settings"); settings.is_object()) entry.settings = settings;

  if (auto refused = check_provider_name(entry.name)) return Error{*refused};
  // These refusals say what is wrong with a setting or an address; the
  // entry's name in front says which entry it is.
  const auto named = [&](const Error& refused) { return Error::wrapped(shown_name(entry.name) + ": ", refused); };
  if (auto checked = check_endpoint(entry); !checked.ok()) return named(checked.error());
  if (auto checked = check_settings(entry); !checked.ok()) return named(checked.error());
  return entry;
}

Result<Registry> Registry::load_default() {
  std::filesystem::path path;
  if (const char* listed = set_value("KIV_ZUVERUR_PROVIDERS")) {
    path = listed;
  } else if (const auto dir = config_dir()) {
    path = *dir / "kiv" / "zuverur-providers.json";
  } else {
    return Error{"no configuration directory: set XDG_CONFIG_HOME or HOME, or KIV_ZUVERUR_PROVIDERS to the list's path"};
  }
  return load(path);
}

Result<Registry> Registry::load(const std::filesystem::path& path) {
  Registry registry;
  registry.path = path;
  const std::string shown = os::path_text(path);
  KIV_TRY(const std::optional<std::string> text, read_list(path));
  if (!text) return registry;
  auto document = kiv_zuverur::json::read(*text);
  if (!document.ok()) return Error::wrapped(shown + ": not JSON: ", document.error());
  const Json& list = document.value();
  const Json& version = kiv_zuverur::json::member_or_null(list, "version");
  if (!list.is_object() || !version.is_number_unsigned() || version.get<std::uint64_t>() != 1) {
    return Error{shown + ": a providers list of version 1"};
  }
  const Json& providers = kiv_zuverur::json::member_or_null(list, "providers");
  if (!providers.is_array()) return registry;

  // A name listed twice cannot say which entry it opens, so neither is used.
  std::map<std::string, std::size_t> listed;
  for (const Json& element : providers) {
    const Json& name = kiv_zuverur::json::member_or_null(element, "name");
    if (name.is_string()) ++listed[name.get<std::string>()];
  }
  std::size_t number = 0;
  for (const Json& element : providers) {
    ++number;
    const auto refuse = [&](std::string name, std::string problem) {
      registry.unusable.push_back(Unusable{std::move(name), std::move(problem), registry.entries.size(), element});
    };
    note_credential_variable(registry.credential_variables, element);
    const Json& name = kiv_zuverur::json::member_or_null(element, "name");
    if (!name.is_string()) {
      refuse("", "entry " + std::to_string(number) + " has no name: each entry is an object with a text \"name\"");
      continue;
    }
    const std::string& entry_name = name.get_ref<const std::string&>();
    const Json& kind = kiv_zuverur::json::member_or_null(element, "kind");
    if (kind.is_string() && !Kind::parse(kind.get_ref<const std::string&>())) {
      registry.unknown.push_back(element);
      registry.unknown_places.push_back(Registry::Place{registry.entries.size(), registry.unusable.size()});
      registry.problems.push_back(shown_name(entry_name) + ": its kind " +
                                  kiv_zuverur::text::quoted_name(kind.get_ref<const std::string&>()) +
                                  " is not one this build knows; it is left as it is, and not used here");
      continue;
    }
    if (listed[entry_name] > 1) {
      refuse(entry_name, shown_name(entry_name) + " is listed twice");
      continue;
    }
    auto entry = Entry::from_json(element);
    if (!entry.ok()) {
      refuse(entry_name, entry.error().message);
      continue;
    }
    registry.entries.push_back(std::move(entry).value());
  }
  return registry;
}

const Unusable* Registry::unusable_named(std::string_view name) const {
  const auto found = std::find_if(unusable.begin(), unusable.end(),
                                  [&](const Unusable& entry) { return !entry.name.empty() && entry.name == name; });
  return found == unusable.end() ? nullptr : &*found;
}

std::string Registry::refusal(const Unusable& entry) const { return os::path_text(path) + ": " + entry.problem; }

std::optional<std::string> Registry::refusal_named(std::string_view name) const {
  if (const Unusable* refused = unusable_named(name)) return refusal(*refused);
  for (std::size_t i = 0; i < unknown.size(); ++i) {
    const Json& listed = kiv_zuverur::json::member_or_null(unknown[i], "name");
    if (listed.is_string() && listed.get_ref<const std::string&>() == name) {
      return os::path_text(path) + ": " + problems[i];
    }
  }
  return std::nullopt;
}

kiv_zuverur::Status write_private(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) {
    // Missing folders are made owner-only; existing ones are left as they are.
    std::filesystem::path made;
    for (const auto& part : folder) {
      made /= part;
      if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return os_error(errno);
    }
  }
  const std::filesystem::path temporary = temporary_sibling(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return os_error(errno);
  {
    os::Descriptor file(fd);
    auto wrote = os::write_all(file.get(), bytes);
    const auto give_up = [&](Error error) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return error;
    };
    if (!wrote.ok()) return give_up(Error{wrote.error().text});
    while (::fsync(file.get()) != 0) {
      if (errno != EINTR) return give_up(os_error(errno));
    }
    if (file.close() != 0) return give_up(os_error(errno));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int number = errno;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return os_error(number);
  }
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return kiv_zuverur::success();
}

}  // namespace kiv_zuverur_qpu::registry
