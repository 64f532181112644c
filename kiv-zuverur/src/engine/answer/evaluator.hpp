// The evaluator of a read answer: gives each statement its value (a
// program's text and digest, an engine call's answer, a view's data, a
// literal) by building the engine's own requests from the answer alone and
// calling the engine in this process. Each statement is computed at most
// once per evaluator, and chains of statements naming one another are
// limited, so nothing a model writes can recurse without bound.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/answer/resolve.hpp"
#include "json.hpp"
#include "result.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::answer::eval {

using json::Json;

// The most statements an evaluation passes through, each naming the next.
inline constexpr std::uint32_t CHAIN_LIMIT = 32;

// What an evaluation may spend and sign with, borrowed for one call.
struct Host {
  std::uint64_t job_bytes = 0;
  const sig::SigningKey* key = nullptr;  // absent while verifying
};

// One job planned and run: the plan's method and reason and the result.
struct Job {
  std::string method;
  std::string why;
  Json result;
};

// The engine services the evaluator calls, each in place. A test gives a
// stand-in that counts or fakes some of them.
class Engine {
 public:
  virtual ~Engine() = default;
  virtual Result<Job> run(const Json& request, std::uint64_t job_bytes) const;
  virtual Result<Json> plan(const Json& request, std::uint64_t job_bytes) const;
  virtual Result<Json> step(const Json& request) const;
  virtual Result<Json> compile(const Json& request) const;
  virtual Result<Json> estimate(const Json& request) const;
  virtual Json critique(std::string_view text) const;
  virtual Json drawing(std::string_view text) const;
  virtual Result<Json> equivalent(std::string_view first, std::string_view second, std::uint64_t job_bytes) const;

  // The engine as it is built.
  static const Engine& built();
};

class Ev {
 public:
  Ev(const Answer& answer, Host host, const Engine& engine = Engine::built());

  Result<Json> stmt(std::string_view name);
  Result<Json> call(std::string_view name, const std::vector<syntax::Expr>& args);
  Result<std::string> program(const syntax::Expr* expr) const;
  std::optional<Json> lit(const syntax::Expr& expr);
  std::optional<Json> arg(const std::vector<syntax::Expr>& args, std::size_t position);
  Result<Json> intent(const syntax::Expr* expr);
  // The request and result a seal covers (the names the items refer to).
  Result<std::pair<Json, Json>> sealed(const std::vector<syntax::Expr>& items);

  const Answer& answer() const { return answer_; }

 private:
  Result<Json> body(const Checked& statement);
  Result<Json> view(const syntax::Expr& expr);
  Result<Json> job(const Json& request);
  Result<Json> state(const std::string& text, const std::vector<syntax::Expr>& args);
  Result<Json> seal(const std::vector<syntax::Expr>& args);

  const Answer& answer_;
  Host host_;
  const Engine& engine_;
  std::map<std::string, std::pair<Result<Json>, std::uint32_t>, std::less<>> settled_;
  std::map<std::string, std::pair<Result<Json>, std::uint32_t>, std::less<>> cut_;
  std::uint32_t depth_ = 0;
  std::uint32_t deepest_ = 0;
  bool cut_seen_ = false;
};

// An argument read as a list of strings: one string becomes a list of it,
// nothing an empty list, anything else is taken as it is.
Json strings(const std::optional<Json>& value);

// {"ok": true, "value"} or the refusal record of the message followed by
// "ok": false and "error".
Json outcome(const Result<Json>& result);

// The named statement's value from a fresh evaluator.
Result<Json> value(const Answer& answer, std::string_view name, Host host, const Engine& engine = Engine::built());

}  // namespace kiv_zuverur::engine::answer::eval
