// A provider program for tests: a shell script that speaks one line of JSON
// per request, its behaviour chosen by its first argument. In the mode
// "table" it is an open provider answering from a table per operation, and
// `http_answer` serves the same table to a loopback server, so that one job
// can be run over the process channel and over HTTP alike. Tests of other
// folders run it as a "process" provider through `program`.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/fake_program.test.hpp"
#include "base/loopback_server.test.hpp"
#include "open_provider.hpp"

namespace kiv_zuverur_qpu::testing {

// Every start is counted in "starts" and the process id kept in "pid".
// Modes: "answer" (numbered answers with blanks and a carriage return
// around them), "two" (two lines per request), "exit" (ends after one
// request), "hang" (never answers), "word" (a first answer that is no JSON),
// "env" (keeps its environment in "env"), and "table": each request is kept
// as a line of "requests"; the k-th request of an operation is answered by
// the k-th line of "answers.OP" (the last line once they run out), and an
// operation without answers gets the code "unsupported". The mode "echo" is
// "table" played by a hostile provider: in each answer line it writes the
// credential it was given (KIV_PROVIDER_CREDENTIAL) in place of @CREDENTIAL@
// as it is, @UPPER@ in capitals, @PERCENT@ with every byte percent-encoded,
// @PLUS@ with its blanks as "+", @JSON@ with every byte as a JSON escape,
// @BASE64@ (padded), @BASE64URL@ (unpadded), @BASIC@ as the Basic header of
// "u:" and the credential, and @ARGUMENT@ is its second argument.
class FakeProvider {
 public:
  FakeProvider() {
    const std::string dir = folder.path().string();
    program = folder.script("provider", "dir='" + dir + R"sh('
echo start >> "$dir/starts"
echo $$ > "$dir/pid"
n=0
case "$1" in
  answer) while IFS= read -r line; do n=$((n+1)); printf '  {"n":%d,"pid":%d} \r\n' $n $$; done ;;
  two) while IFS= read -r line; do n=$((n+2)); printf '{"line":%d}\n{"line":%d}\n' $((n-1)) $n; done ;;
  exit) IFS= read -r line ;;
  hang) IFS= read -r line; exec sleep 30 ;;
  word) while IFS= read -r line; do n=$((n+1)); if [ $n = 1 ]; then echo bare; else printf '{"n":%d,"pid":%d}\n' $n $$; fi; done ;;
  env) while IFS= read -r line; do env > "$dir/env"; echo '{}'; done ;;
  table|echo)
    if [ "$1" = echo ]; then
      cred=$KIV_PROVIDER_CREDENTIAL
      hexes=$(printf '%s' "$cred" | od -An -v -tx1 | tr -d ' \n')
      export F_CREDENTIAL="$cred" F_ARGUMENT="$2"
      export F_UPPER="$(printf '%s' "$cred" | tr 'a-z' 'A-Z')"
      export F_PERCENT="$(printf '%s' "$hexes" | sed 's/../%&/g')"
      export F_PLUS="$(printf '%s' "$cred" | tr ' ' '+')"
      export F_JSON="$(printf '%s' "$hexes" | sed 's/../\\u00&/g')"
      export F_BASE64="$(printf '%s' "$cred" | base64 -w0)"
      export F_BASE64URL="$(printf '%s' "$F_BASE64" | tr '+/' '-_' | tr -d '=')"
      export F_BASIC="Basic $(printf 'u:%s' "$cred" | base64 -w0)"
      forms='CREDENTIAL UPPER PERCENT PLUS JSON BASE64URL BASE64 BASIC ARGUMENT'
    fi
    while IFS= read -r line; do
      printf '%s\n' "$line" >> "$dir/requests"
      op=$(printf '%s\n' "$line" | sed -n 's/^{"protocol":"[^"]*","op":"\([a-z_]*\)".*/\1/p')
      k=$(( $(cat "$dir/seen.$op" 2>/dev/null || echo 0) + 1 ))
      echo $k > "$dir/seen.$op"
      if [ -s "$dir/answers.$op" ]; then
        lines=$(wc -l < "$dir/answers.$op")
        [ $k -gt $lines ] && k=$lines
        sed -n "${k}p" "$dir/answers.$op" | FORMS="$forms" awk '{
          s = $0; n = split(ENVIRON["FORMS"], names, " ")
          for (f = 1; f <= n; f++) {
            mark = "@" names[f] "@"; form = ENVIRON["F_" names[f]]; out = ""
            while ((i = index(s, mark)) > 0) { out = out substr(s, 1, i - 1) form; s = substr(s, i + length(mark)) }
            s = out s
          }
          print s }'
      else
        printf '{"ok":false,"error":{"code":"unsupported","message":"no answer for %s"}}\n' "$op"
      fi
    done ;;
esac
)sh");
  }

  open_provider::Process channel(std::string mode, std::optional<Secret> credential = std::nullopt,
                                 std::chrono::nanoseconds timeout = std::chrono::seconds(1)) const {
    return open_provider::Process({program.string(), std::move(mode)}, std::move(credential), timeout);
  }
  std::unique_ptr<open_provider::Process> table_channel() const {
    return std::make_unique<open_provider::Process>(std::vector<std::string>{program.string(), "table"}, std::nullopt,
                                                    std::chrono::seconds(10));
  }

  // The answers to an operation in turn, each a compact JSON line.
  void answers(const std::string& op, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    folder.write("answers." + op, text);
    std::lock_guard lock(mutex_);
    table_[op] = lines;
  }

  // The requests the "table" mode received, in order.
  std::vector<nlohmann::ordered_json> requests() const {
    std::vector<nlohmann::ordered_json> out;
    std::istringstream lines(folder.read("requests"));
    for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::ordered_json::parse(line));
    return out;
  }

  // The same table served over HTTP: the answer to a request posted to a
  // loopback server.
  LoopbackServer::Answer http_answer(const LoopbackServer::Received& received) {
    const auto request = nlohmann::ordered_json::parse(received.body, nullptr, false);
    const std::string op = request.is_object() && request.contains("op") ? request["op"].get<std::string>() : "";
    std::lock_guard lock(mutex_);
    const auto found = table_.find(op);
    if (found == table_.end() || found->second.empty()) {
      return {200, R"({"ok":false,"error":{"code":"unsupported","message":"no answer for )" + op + R"("}})"};
    }
    const std::size_t k = std::min(seen_[op]++, found->second.size() - 1);
    return {200, found->second[k]};
  }

  std::size_t starts() const {
    const std::string text = folder.read("starts");
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  pid_t pid() const { return static_cast<pid_t>(std::stol(folder.read("pid"))); }

  TempFolder folder;
  std::filesystem::path program;

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> table_;
  std::map<std::string, std::size_t> seen_;
};

}  // namespace kiv_zuverur_qpu::testing
