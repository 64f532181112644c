// Writes the engine's own answers to a table of command calls, for the page's
// tests: their stand-in for the shell's command bridge answers with these, so
// that the page is always tested against what the engine really says.
//
// Usage: velmora_page_answers REQUESTS.json ANSWERS.json
//
// REQUESTS.json is an object of named calls {"name": {"command", "args"}}.
// An argument may be built from an answer written before it in the table:
//   {"$answer": "name"}                 that call's answer;
//   {"$answer": "name", "member": "m"}  one member of it;
//   {"$answer": "name", "at": "/json/pointer"}
//                                       the value at that place of it;
//   either of these with "set": {"/json/pointer": value, ...}
//                                       that answer with the values put at
//                                       those places, as an edit of what the
//                                       page keeps would leave it;
//   either of these with "without": ["m", ...]
//                                       that answer without those members,
//                                       as the page keeps it;
//   either of these with "drop": ["/json/pointer", ...]
//                                       that answer without the members at
//                                       those places;
//   either of these with "reseal": ["/json/pointer", ...]
//                                       the sealed records {"request",
//                                       "result", "receipt"} at those places
//                                       given a new receipt over what they
//                                       hold, signed with the stranger's key
//                                       (below), as anyone who edits a kept
//                                       value and signs it anew leaves it, or
//                                       with the person's when "resealed_by"
//                                       is "person" (a value as an older
//                                       version of Velmora sealed it);
//   {"$json": value}                    the compact JSON text of the value.
// A call with "signer": "stranger" runs under a second fixed key, another
// person's Velmora, whose sealed values this one's must refuse.
// A call of the command "$providers" writes its argument "providers" as the provider list
// of the configuration folder, for the provider commands after it; in a provider's
// "command", "$fixtures" stands for the folder of REQUESTS.json and "$home" for the
// configuration folder.
// ANSWERS.json gets the same names, each {"command", "args", "answer"}: the
// answer decoded from its JSON text, or {"$reject": message} when the shell
// failed the call, the shape the stand-in bridge takes.
//
// Every call runs as the desktop application runs it, under a fixed signing
// key (so that the signer stays the same from one build to the next) and with
// a configuration folder of its own, so that nothing the person keeps on this
// computer finds its way into the answers. Jobs run in job processes started
// from this executable, which takes the job-process role when its first
// argument is `worker`.
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "engine/receipt.hpp"
#include "main/bodies/worker.hpp"
#include "main/commands/commands.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/state.hpp"

namespace {

using Json = nlohmann::ordered_json;
using kiv_zuverur_desktop::Velmora;

// The budget of a job when nothing is configured: what a fresh application has.
constexpr std::uint64_t kJobBytes = 16ull << 30;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "velmora_page_answers: %s\n", why.c_str());
  std::exit(1);
}

Json read_table(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) fail("cannot read " + path);
  std::stringstream text;
  text << file.rdbuf();
  Json table = Json::parse(text.str(), nullptr, false);
  if (!table.is_object()) fail(path + " is not a JSON object of calls");
  return table;
}

// A configuration folder of its own, and none of the settings that would
// reach outside it; the folder is given back to be removed at the end.
std::filesystem::path isolate() {
  std::string folder = (std::filesystem::temp_directory_path() / "velmora-page-answers-XXXXXX").string();
  if (!::mkdtemp(folder.data())) fail("cannot make a configuration folder");
  ::setenv("HOME", folder.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  for (const char* name : {"KIV_ZUVERUR_KEY", "KIV_ZUVERUR_MEMORY_GB", "KIV_ZUVERUR_TARGETS", "KIV_ZUVERUR_PROVIDERS",
                           "KIV_ZUVERUR_PROVIDER_JOBS", "KIV_ZUVERUR_CREDENTIALS", "KIV_LANDSCAPE_DEMOTIONS"}) {
    ::unsetenv(name);
  }
  return folder;
}

// The stranger's key: another person's, fixed as the person's is.
kiv_zuverur::sig::SigningKey stranger_key() {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(0x5f);
  return kiv_zuverur::sig::SigningKey::from_seed(seed);
}

// The person's key: every call runs under it unless it names the stranger.
kiv_zuverur::sig::SigningKey person_key() {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(0x5e);
  return kiv_zuverur::sig::SigningKey::from_seed(seed);
}

// An argument with the answers it names put in.
Json resolve(const Json& value, const Json& answers) {
  if (value.is_object() && value.contains("$json")) return resolve(value["$json"], answers).dump();
  if (value.is_object() && value.contains("$answer")) {
    const std::string name = value["$answer"].get<std::string>();
    if (!answers.contains(name)) fail("\"" + name + "\" is used before it is answered");
    const Json& answer = answers[name]["answer"];
    Json out = answer;
    if (value.contains("member")) {
      const std::string member = value["member"].get<std::string>();
      if (!answer.is_object() || !answer.contains(member))
        fail("the answer \"" + name + "\" has no \"" + member + "\"");
      out = answer[member];
    }
    if (value.contains("at")) {
      const Json::json_pointer at(value["at"].get<std::string>());
      if (!out.contains(at)) fail("the answer \"" + name + "\" has nothing at " + value["at"].get<std::string>());
      out = Json(out[at]);
    }
    for (const Json& member : value.value("without", Json::array())) {
      if (!out.is_object() || !out.contains(member.get<std::string>()))
        fail("the answer \"" + name + "\" has no \"" + member.get<std::string>() + "\" to leave out");
      out.erase(member.get<std::string>());
    }
    const Json edits = value.value("set", Json::object());
    for (const auto& [place, put] : edits.items()) {
      const Json::json_pointer at(place);
      if (!out.contains(at)) fail("the answer \"" + name + "\" has nothing at " + place);
      out[at] = resolve(put, answers);
    }
    for (const Json& place : value.value("drop", Json::array())) {
      const Json::json_pointer at(place.get<std::string>());
      if (!out.contains(at)) fail("the answer \"" + name + "\" has nothing at " + place.get<std::string>());
      out[at.parent_pointer()].erase(at.back());
    }
    const bool by_person = value.value("resealed_by", std::string("stranger")) == "person";
    for (const Json& place : value.value("reseal", Json::array())) {
      const Json::json_pointer at(place.get<std::string>());
      if (!out.contains(at) || !out[at].contains("request") || !out[at].contains("result")) {
        fail("the answer \"" + name + "\" holds no sealed record at " + place.get<std::string>());
      }
      Json& sealed = out[at];
      sealed["receipt"] = kiv_zuverur::engine::receipt::seal(by_person ? person_key() : stranger_key(),
                                                             sealed["request"], sealed["result"]);
    }
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = resolve(it.value(), answers);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(resolve(item, answers));
    return out;
  }
  return value;
}

// One call as the shell makes it, background bodies run in place.
Json answer_of(const Velmora& state, const std::string& command, const Json& args) {
  std::optional<Json> answer;
  kiv_zuverur_desktop::call_command(
      kiv_zuverur_desktop::command_table(), state, command, args.dump(),
      kiv_zuverur_desktop::Reply{[&](std::string text) {
                                   Json decoded = Json::parse(text, nullptr, false);
                                   answer = decoded.is_discarded() ? Json(text) : decoded;
                                 },
                                 [&](std::string message) { answer = Json{{"$reject", message}}; }},
      [](std::function<void()> task) { task(); });
  if (!answer) fail("the command " + command + " was never answered");
  return *answer;
}

// The provider list of the configuration folder, from a "$providers" call's argument.
Json write_providers(const Json& args, const std::filesystem::path& fixtures, const std::filesystem::path& home) {
  if (!args.contains("providers") || !args["providers"].is_array()) fail("a \"$providers\" call names no \"providers\"");
  Json providers = args["providers"];
  auto put = [](std::string text, const std::string& name, const std::string& value) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
      text.replace(at, name.size(), value);
    }
    return text;
  };
  for (Json& provider : providers) {
    if (!provider.contains("command")) continue;
    for (Json& word : provider["command"]) {
      word = put(put(word.get<std::string>(), "$fixtures", fixtures.string()), "$home", home.string());
    }
  }
  const std::filesystem::path list = home / "config" / "kiv" / "zuverur-providers.json";
  std::filesystem::create_directories(list.parent_path());
  std::ofstream file(list, std::ios::binary | std::ios::trunc);
  file << Json{{"version", 1}, {"providers", providers}}.dump() << '\n';
  if (!file) fail("cannot write " + list.string());
  return Json{{"providers", providers.size()}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "worker") return kiv_zuverur_desktop::worker_main();
  if (argc != 3) fail("usage: velmora_page_answers REQUESTS.json ANSWERS.json");
  const Json table = read_table(argv[1]);
  const std::filesystem::path folder = isolate();

  const Velmora state = Velmora::make(person_key(), kJobBytes);
  const Velmora stranger = Velmora::make(stranger_key(), kJobBytes);

  Json answers = Json::object();
  for (auto it = table.begin(); it != table.end(); ++it) {
    const Json& call = it.value();
    if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
      fail("\"" + it.key() + "\" names no command");
    }
    const std::string command = call["command"].get<std::string>();
    const Json args = resolve(call.value("args", Json::object()), answers);
    const std::string signer = call.value("signer", std::string("person"));
    if (signer != "person" && signer != "stranger") fail("\"" + it.key() + "\" names the signer " + signer);
    Json answer = command == "$providers"
                      ? write_providers(args, std::filesystem::absolute(argv[1]).parent_path(), folder)
                      : answer_of(signer == "stranger" ? stranger : state, command, args);
    answers[it.key()] = Json{{"command", command}, {"args", args}, {"answer", std::move(answer)}};
  }

  const std::string out = argv[2];
  const std::string partial = out + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    if (!file) fail("cannot write " + partial);
    file << answers.dump(2) << '\n';
    if (!file) fail("cannot write " + partial);
  }
  std::error_code moved;
  std::filesystem::rename(partial, out, moved);
  if (moved) fail("cannot write " + out + ": " + moved.message());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
