// The person's provider list "zuverur-providers.json": where it is, its
// entries read and checked, where each entry's credential is kept, and the
// owner-only writing of a file that the ledger and the credential file store
// share. The list is only read here.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/qpu.hpp"
#include "result.hpp"

namespace kiv_zuverur_qpu::registry {

// The person's configuration directory: XDG_CONFIG_HOME when set and not
// empty, else HOME/.config when HOME is set and not empty, else APPDATA when
// set; else none.
std::optional<std::filesystem::path> config_dir();

// None for a name the provider list allows (1 to 63 of a-z, 0-9, ".", "_"
// and "-", starting with a letter or digit); else its refusal, the name
// quoted.
std::optional<std::string> check_provider_name(std::string_view name);

struct Kind {
  enum class Value { SamplerV2, PrxCircuits, NativeTurns, CloudTasks, Http, Process };
  Value value;

  // The kind whose word is exactly `text`.
  static std::optional<Kind> parse(std::string_view text);
  std::string_view word() const;
  bool operator==(const Kind&) const = default;
};

// The six kind words in their order.
inline constexpr std::array<std::string_view, 6> kKindWords = {"sampler-v2", "prx-circuits", "native-turns",
                                                               "cloud-tasks", "http",       "process"};

// Where an entry's credential is kept.
struct Credential {
  struct None {
    bool operator==(const None&) const = default;
  };
  struct Keychain {
    bool operator==(const Keychain&) const = default;
  };
  struct File {
    bool operator==(const File&) const = default;
  };
  struct Env {
    std::string name;
    bool operator==(const Env&) const = default;
  };
  std::variant<None, Keychain, File, Env> value;

  // "none", "keychain", "file (readable by you only; there is no keychain
  // here)", "environment ($NAME)".
  std::string describe() const;
  bool operator==(const Credential&) const = default;
};

struct Entry {
  std::string name;
  Kind kind;
  Credential credential;
  std::optional<std::string> endpoint;
  std::vector<std::string> command;
  Json settings = Json::object();  // in the list's order

  // One entry of the list, checked; the refusal is one message.
  static kiv_zuverur::Result<Entry> from_json(const Json& value);
};

// A listed entry that cannot be used: it stays in the list, named, with
// why, and is refused only when it is opened.
struct Unusable {
  std::string name;            // as written; empty when the entry has no text name
  std::string problem;         // names the entry; without the list's path
  std::size_t usable_before;   // how many usable entries precede it in the file
  Json listed;                 // the entry as the list holds it
};

struct Registry {
  std::filesystem::path path;  // where the list was read from, or would be
  std::vector<Entry> entries;         // the usable entries, in file order
  std::vector<Unusable> unusable;     // the refused entries, in file order
  std::vector<Json> unknown;          // entries of kinds this build does not know, as they are
  std::vector<std::string> problems;  // one sentence per unknown entry
  // Where each unknown entry stands: how many usable and how many refused
  // entries precede it in the file.
  struct Place {
    std::size_t usable_before;
    std::size_t unusable_before;
  };
  std::vector<Place> unknown_places;
  // Every variable the list names as a credential ({"env": NAME}), of any
  // entry, usable, refused or of an unknown kind, once each in file order: a
  // provider program is given none of them but its own.
  std::vector<std::string> credential_variables;

  // KIV_ZUVERUR_PROVIDERS when set and not empty, else kiv/zuverur-providers.json
  // in the configuration directory. No file gives an empty registry. Only
  // a list that does not read as a whole (the file, its JSON, its version)
  // is refused; each entry is read on its own, so one bad entry spoils no
  // other.
  static kiv_zuverur::Result<Registry> load_default();
  // The list at `path`.
  static kiv_zuverur::Result<Registry> load(const std::filesystem::path& path);

  // The refused entry listed under `name`, if there is one.
  const Unusable* unusable_named(std::string_view name) const;
  // Why the entry listed under `name` cannot be opened, the list's path
  // first: its refusal, or that its kind is one this build does not know;
  // none when no such entry is listed.
  std::optional<std::string> refusal_named(std::string_view name) const;
  // An unusable entry's refusal as the person sees it: the list's path first.
  std::string refusal(const Unusable& entry) const;
};

// Writes `bytes` as the whole of the file at `path`, readable by its owner
// alone: missing folders are made (0700), the bytes go to a temporary
// sibling of a name no other writer uses, created exclusively with mode
// 0600, synced, then renamed over the file, and the folder synced. Readers
// see the old file or the new one, never a part.
kiv_zuverur::Status write_private(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kiv_zuverur_qpu::registry
