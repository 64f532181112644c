#include "registry_open.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "backends/cloud_tasks.hpp"
#include "backends/native_turns.hpp"
#include "backends/open_protocol.hpp"
#include "backends/prx_circuits.hpp"
#include "backends/sampler_v2.hpp"
#include "base/credential_endpoint.hpp"
#include "base/overloaded.hpp"
#include "base/transport.hpp"
#include "json.hpp"
#include "os.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::registry {

namespace {

using kiv_zuverur::Error;
using kiv_zuverur::Result;
using Fetched = std::optional<std::string>;

constexpr std::uint32_t kTransportSeconds = 120;
// The variables the cloud kinds read their credentials from.
constexpr std::string_view kKindCredentialVariables[] = {"KIV_QPU_SAMPLER_API_KEY", "KIV_QPU_PRX_TOKEN",
                                                         "KIV_QPU_TURNS_KEY",       "AWS_ACCESS_KEY_ID",
                                                         "AWS_SECRET_ACCESS_KEY",   "AWS_SESSION_TOKEN"};
constexpr std::chrono::seconds kProcessAnswerTime{120};

// The back-end of an entry and the credential texts it was given, in the
// order they are removed from messages.
struct Opened {
  std::unique_ptr<Provider> provider;
  std::vector<Secret> secrets;
};

Error configuration(std::string text) { return Error{QpuError{QpuError::Configuration{std::move(text)}}.message()}; }

std::unique_ptr<transport::Transport> curl() {
  return std::make_unique<transport::Curl>("curl", kTransportSeconds);
}

// A variable's trimmed value when it is set, UTF-8 and not blank.
Fetched variable(std::string_view name) {
  auto secret = Secret::from_env(name);
  if (!secret.ok()) return std::nullopt;
  return std::move(secret).value().text;
}

Result<Fetched> fetch_credential(const Entry& entry, const Stores& stores) {
  return std::visit(
      Overloaded{
          [](const Credential::None&) -> Result<Fetched> { return Fetched{}; },
          [&](const Credential::Keychain&) -> Result<Fetched> {
            if (!stores.keychain) {
              return Error{entry.name + "'s credential is in the keychain, which this system's build does not reach"};
            }
            return stores.keychain->get(entry.name);
          },
          [&](const Credential::File&) -> Result<Fetched> { return stores.file.get(entry.name); },
          [](const Credential::Env& env) -> Result<Fetched> { return variable(env.name); },
      },
      entry.credential.value);
}

// The refusal names the entry: the list loads whole without this rule, and
// only the entry that breaks it is refused, when it is opened.
kiv_zuverur::Status credential_may_go_to(const Entry& entry, std::string_view endpoint) {
  if (auto refused = refuse_credential_endpoint(endpoint)) return Error{entry.name + ": " + refused->message()};
  return kiv_zuverur::success();
}

Result<Opened> open_sampler(const Entry& entry, const Fetched& credential) {
  KIV_TRY(std::string key, need(credential ? credential : variable("KIV_QPU_SAMPLER_API_KEY"),
                                "sampler-v2 needs its API key: --credential-stdin, or KIV_QPU_SAMPLER_API_KEY"));
  KIV_TRY(std::string crn, need(setting(entry, "crn", "KIV_QPU_SAMPLER_CRN"),
                                "sampler-v2 needs the setting crn (or KIV_QPU_SAMPLER_CRN)"));
  KIV_TRY(std::string backend, need(setting(entry, "backend", "KIV_QPU_SAMPLER_BACKEND"),
                                    "sampler-v2 needs the setting backend (or KIV_QPU_SAMPLER_BACKEND)"));
  std::string api = entry.endpoint.value_or(std::string(sampler_v2::kApiEndpoint));
  std::string iam = setting(entry, "iam", "KIV_QPU_SAMPLER_IAM").value_or(std::string(sampler_v2::kIamEndpoint));
  // The key goes to both: the token service to trade it, the API with the token.
  KIV_CHECK(credential_may_go_to(entry, api));
  KIV_CHECK(credential_may_go_to(entry, iam));
  auto sampler = sampler_v2::SamplerV2::with_endpoints(
      sampler_v2::SamplerV2::create(curl(), key, std::move(crn), std::move(backend)), std::move(api), std::move(iam));
  return Opened{std::make_unique<sampler_v2::SamplerV2>(std::move(sampler)), {Secret{std::move(key)}}};
}

Result<Opened> open_prx(const Entry& entry, const Fetched& credential) {
  KIV_TRY(std::string token, need(credential ? credential : variable("KIV_QPU_PRX_TOKEN"),
                                  "prx-circuits needs its token: --credential-stdin, or KIV_QPU_PRX_TOKEN"));
  KIV_TRY(std::string qc,
          need(setting(entry, "qc", "KIV_QPU_PRX_QC"), "prx-circuits needs the setting qc (or KIV_QPU_PRX_QC)"));
  std::string endpoint = entry.endpoint.value_or(std::string(prx_circuits::kApiEndpoint));
  KIV_CHECK(credential_may_go_to(entry, endpoint));
  return Opened{std::make_unique<prx_circuits::PrxCircuits>(curl(), token, std::move(qc), std::move(endpoint)),
                {Secret{token}}};
}

Result<Opened> open_turns(const Entry& entry, const Fetched& credential) {
  KIV_TRY(std::string key, need(credential ? credential : variable("KIV_QPU_TURNS_KEY"),
                                "native-turns needs its key: --credential-stdin, or KIV_QPU_TURNS_KEY"));
  std::string backend = setting(entry, "backend", "KIV_QPU_TURNS_BACKEND").value_or("simulator");
  Fetched noise = setting(entry, "noise", "KIV_QPU_TURNS_NOISE");
  std::string endpoint = entry.endpoint.value_or(std::string(native_turns::kApiEndpoint));
  KIV_CHECK(credential_may_go_to(entry, endpoint));
  return Opened{std::make_unique<native_turns::NativeTurns>(curl(), key, std::move(backend), std::move(endpoint),
                                                            std::move(noise)),
                {Secret{key}}};
}

// id:secret or id:secret:token; the token is everything after the second
// colon, colons included, and an empty one is none.
Result<cloud_tasks::Keys> keys_of_credential(std::string_view text) {
  const auto refused = [] { return configuration("cloud-tasks takes its credential as id:secret or id:secret:token"); };
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos || first == 0) return refused();
  const std::string_view rest = text.substr(first + 1);
  const std::size_t second = rest.find(':');
  const std::string_view secret = rest.substr(0, second);
  if (secret.empty()) return refused();
  cloud_tasks::Keys keys{std::string(text.substr(0, first)), std::string(secret), std::nullopt};
  if (second != std::string_view::npos && second + 1 < rest.size()) keys.session_token = std::string(rest.substr(second + 1));
  return keys;
}

Result<cloud_tasks::Keys> keys_of_environment() {
  // The access key id is taken as it is, untrimmed.
  const char* id = std::getenv("AWS_ACCESS_KEY_ID");
  if (id == nullptr || *id == '\0' || !kiv_zuverur_cli::os::valid_utf8(id)) {
    return configuration("cloud-tasks needs its keys: --credential-stdin, or AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY");
  }
  Fetched token = variable("AWS_SESSION_TOKEN");
  auto secret = Secret::from_env("AWS_SECRET_ACCESS_KEY");
  if (!secret.ok()) return Error{secret.error().message()};
  return cloud_tasks::Keys{id, std::move(secret).value().text, std::move(token)};
}

Result<Opened> open_tasks(const Entry& entry, const Fetched& credential) {
  KIV_TRY(cloud_tasks::Keys keys, credential ? keys_of_credential(*credential) : keys_of_environment());
  KIV_TRY(std::string region, need(setting(entry, "region", "KIV_QPU_TASKS_REGION"),
                                   "cloud-tasks needs the setting region (or KIV_QPU_TASKS_REGION)"));
  KIV_TRY(std::string device, need(setting(entry, "device", "KIV_QPU_TASKS_DEVICE"),
                                   "cloud-tasks needs the setting device, the device's ARN (or KIV_QPU_TASKS_DEVICE)"));
  KIV_TRY(std::string bucket,
          need(setting(entry, "bucket", "KIV_QPU_TASKS_BUCKET"),
               "cloud-tasks needs the setting bucket, your own results bucket (or KIV_QPU_TASKS_BUCKET)"));
  // The whole credential text comes first, so that a message holding it is
  // cleared of it whole before its parts are looked for.
  std::vector<Secret> secrets;
  if (credential) secrets.push_back(Secret{*credential});
  for (Secret& part : keys.parts()) secrets.push_back(std::move(part));
  auto created = cloud_tasks::CloudTasks::create(curl(), std::move(keys), std::move(region), std::move(device),
                                                 std::move(bucket));
  if (!created.ok()) return Error{created.error().message()};
  auto tasks = std::make_unique<cloud_tasks::CloudTasks>(std::move(created).value());
  if (Fetched prefix = setting(entry, "prefix", "KIV_QPU_TASKS_PREFIX")) tasks->prefix = std::move(*prefix);
  if (Fetched basis = setting(entry, "basis", "KIV_QPU_TASKS_BASIS")) {
    tasks->basis = open_provider::basis_named(*basis);
    if (!tasks->basis) {
      return Error{"no basis " + kiv_zuverur::text::quoted(*basis) + ": rzsxxcz, prxcz, gpizz or prxrzxx"};
    }
  }
  return Opened{std::move(tasks), std::move(secrets)};
}

std::optional<Secret> secret_of(const Fetched& credential) {
  if (!credential) return std::nullopt;
  return Secret{*credential};
}

std::vector<Secret> secrets_of(const Fetched& credential) {
  if (!credential) return {};
  return {Secret{*credential}};
}

Result<Opened> open_http(const Entry& entry, const Fetched& credential) {
  std::string endpoint = entry.endpoint.value_or("");
  if (!endpoint.starts_with("https://") && !endpoint.starts_with("http://")) {
    return configuration(shown_endpoint(endpoint) + ": a provider's endpoint starts with https:// or http://");
  }
  // A user name and password in the address travel as a credential too.
  if (credential || userinfo_of(endpoint)) KIV_CHECK(credential_may_go_to(entry, endpoint));
  auto channel = std::make_unique<open_provider::Http>(curl(), std::move(endpoint), secret_of(credential));
  return Opened{std::make_unique<open_provider::OpenProvider>(std::move(channel), entry.settings),
                secrets_of(credential)};
}

// The listed credential variables that are not the entry's own.
std::vector<std::string> others_of(const Entry& entry, const std::vector<std::string>& listed_credentials) {
  const auto* own = std::get_if<Credential::Env>(&entry.credential.value);
  std::vector<std::string> others;
  for (const std::string& name : listed_credentials) {
    if (own == nullptr || name != own->name) others.push_back(name);
  }
  return others;
}

Result<Opened> open_process(const Entry& entry, const Fetched& credential,
                            const std::vector<std::string>& listed_credentials) {
  if (entry.command.empty() || entry.command.front().empty()) {
    return configuration("a process provider names its program");
  }
  auto channel = std::make_unique<open_provider::Process>(entry.command, secret_of(credential), kProcessAnswerTime,
                                                          transport::kMostAnswerBytes,
                                                          others_of(entry, listed_credentials));
  return Opened{std::make_unique<open_provider::OpenProvider>(std::move(channel), entry.settings),
                secrets_of(credential)};
}

Result<Opened> open_backend(const Entry& entry, const Fetched& credential,
                            const std::vector<std::string>& listed_credentials) {
  switch (entry.kind.value) {
    case Kind::Value::SamplerV2:
      return open_sampler(entry, credential);
    case Kind::Value::PrxCircuits:
      return open_prx(entry, credential);
    case Kind::Value::NativeTurns:
      return open_turns(entry, credential);
    case Kind::Value::CloudTasks:
      return open_tasks(entry, credential);
    case Kind::Value::Http:
      return open_http(entry, credential);
    case Kind::Value::Process:
      return open_process(entry, credential, listed_credentials);
  }
  return Error::internal("a provider kind without a back-end");
}

std::string description_of(const Entry& entry) {
  Json description = Json::object();
  description["kind"] = std::string(entry.kind.word());
  description["endpoint"] = entry.endpoint ? Json(shown_endpoint(*entry.endpoint)) : Json(nullptr);
  description["command"] = shown_value(Json(entry.command));
  description["settings"] = shown_value(entry.settings);
  description["credential"] = entry.credential.describe();
  return kiv_zuverur::json::dump(description);
}

bool runs_without_credential(Kind kind) {
  return kind.value == Kind::Value::Http || kind.value == Kind::Value::Process;
}

// Adds `secret` unless the list already holds the same text.
void add_once(std::vector<Secret>& secrets, std::string text) {
  const bool known = std::any_of(secrets.begin(), secrets.end(), [&](const Secret& held) { return held.text == text; });
  if (!known) secrets.push_back(Secret{std::move(text)});
}

// What an entry writes of a credential beside its store: the user name and
// password of any address in it, whole and the password alone; a query
// parameter named like a credential or a session (?token=…, ?sid=…); a
// credential written into the command or a setting, however it is written
// there (--token=…, "Bearer …", -pVALUE, user:VALUE@host). Never shown,
// wherever a server repeats them.
void add_written_secrets(const Entry& entry, std::vector<Secret>& secrets) {
  if (entry.endpoint) {
    for (Secret& secret : address_secrets(*entry.endpoint)) secrets.push_back(std::move(secret));
  }
  for (const Json& listed : {Json(entry.command), entry.settings}) {
    for (std::string& value : credential_values(listed)) secrets.push_back(Secret{std::move(value)});
  }
}

// The same of an entry the list sets aside (refused, or of a kind this build
// does not know), read from it as written: every credential-like value
// anywhere in it, and the credential its store keeps under its name.
void add_set_aside_secrets(const Json& listed, const Stores& stores, std::vector<Secret>& secrets) {
  // "credential" names where the credential is kept ("file", "keychain",
  // {"env": NAME}), not the credential; anything else written there (the
  // credential itself, as a text or in an object of a form this build does
  // not read) is one.
  Json written = listed;
  if (written.is_object()) written.erase("credential");
  for (std::string& value : credential_values(written)) add_once(secrets, std::move(value));
  const Json& name = kiv_zuverur::json::member_or_null(listed, "name");
  const Json& credential = kiv_zuverur::json::member_or_null(listed, "credential");
  const bool names_a_store = credential.is_null() || credential == "file" || credential == "keychain";
  if (!names_a_store) {
    Json inline_written = credential;
    if (inline_written.is_object() && inline_written.size() == 1) inline_written.erase("env");
    if (!inline_written.empty()) {
      for (std::string& value : credential_values(Json{{"credential", inline_written}}))
        add_once(secrets, std::move(value));
    }
  }
  if (!name.is_string() || check_provider_name(name.get_ref<const std::string&>())) return;
  Result<Fetched> stored = Fetched{};
  if (credential == "file") stored = stores.file.get(name.get_ref<const std::string&>());
  if (credential == "keychain" && stores.keychain) stored = stores.keychain->get(name.get_ref<const std::string&>());
  if (stored.ok() && stored.value()) {
    add_once(secrets, *stored.value());
    if (auto keys = keys_of_credential(*stored.value()); keys.ok()) {
      for (Secret& part : keys.value().parts()) add_once(secrets, std::move(part.text));
    }
  }
}

// Every credential the application holds in its environment (the cloud
// kinds' variables, those the list names), so that a server that has learnt
// another provider's still shows none of it.
void add_held_variables(const std::vector<std::string>& listed_credentials, std::vector<Secret>& secrets) {
  const auto held = [&](std::string_view name) {
    if (Fetched value = variable(name)) add_once(secrets, std::move(*value));
  };
  for (const std::string_view name : kKindCredentialVariables) held(name);
  for (const std::string& name : listed_credentials) held(name);
}

}  // namespace

std::optional<std::string> setting(const Entry& entry, std::string_view name, std::string_view variable_name) {
  if (const Json* value = kiv_zuverur::json::member(entry.settings, name); value != nullptr && value->is_string()) {
    return value->get<std::string>();
  }
  return variable(variable_name);
}

kiv_zuverur::Result<std::string> need(std::optional<std::string> value, std::string_view message) {
  if (!value) return Error{std::string(message)};
  return std::move(*value);
}

kiv_zuverur::Result<job::Target> open(const Entry& entry, const Stores& stores,
                                      const std::vector<std::string>& listed_credentials) {
  KIV_TRY(Fetched credential, fetch_credential(entry, stores));
  const bool named = !std::holds_alternative<Credential::None>(entry.credential.value);
  if (named && !credential && !runs_without_credential(entry.kind)) {
    return Error{entry.name + "'s credential, kept in " + entry.credential.describe() +
                 ", gives nothing: keep it again, or set what it names"};
  }
  KIV_TRY(Opened opened, open_backend(entry, credential, listed_credentials));
  add_written_secrets(entry, opened.secrets);
  add_held_variables(listed_credentials, opened.secrets);
  return job::Target::opened(entry.name, entry.kind, std::move(opened.provider), std::move(opened.secrets),
                             description_of(entry));
}

std::vector<Secret> held_secrets(const Registry& list, const Stores& stores) {
  std::vector<Secret> secrets;
  for (const Entry& entry : list.entries) {
    // A store that cannot be read holds nothing this could remove; opening
    // the entry says why.
    auto fetched = fetch_credential(entry, stores);
    if (fetched.ok() && fetched.value()) {
      const std::string& credential = *fetched.value();
      add_once(secrets, credential);
      if (entry.kind.value == Kind::Value::CloudTasks) {
        if (auto keys = keys_of_credential(credential); keys.ok()) {
          for (Secret& part : keys.value().parts()) add_once(secrets, std::move(part.text));
        }
      }
    }
    add_written_secrets(entry, secrets);
  }
  for (const Unusable& refused : list.unusable) add_set_aside_secrets(refused.listed, stores, secrets);
  for (const Json& unknown : list.unknown) add_set_aside_secrets(unknown, stores, secrets);
  add_held_variables(list.credential_variables, secrets);
  // A credential that holds another goes first, so that it goes whole.
  std::stable_sort(secrets.begin(), secrets.end(),
                   [](const Secret& a, const Secret& b) { return a.text.size() > b.text.size(); });
  return secrets;
}

}  // namespace kiv_zuverur_qpu::registry
