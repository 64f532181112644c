#include "main/frame/dispatch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ijson.hpp"
#include "json.hpp"
#include "main/frame/calls.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using desktop_testing::call_through_shell;
using desktop_testing::CallOutcome;

Velmora dispatch_test_state() {
  return Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{7}), 1ull << 30);
}

TEST(Dispatch, ReadsArgumentsInOrderAndRunsTheBodyOnlyWhenAllRead) {
  int runs = 0;
  Arguments seen;
  std::vector<Command> table;
  table.push_back({"probe",
                   {{"a", ArgKind::Text}, {"b", ArgKind::OptionalText}, {"c", ArgKind::Count64}, {"d", ArgKind::Flag}},
                   false,
                   Runs::Quick,
                   [&](const Velmora&, const Arguments& arguments) {
                     ++runs;
                     seen = arguments;
                     return std::string("{}");
                   }});
  const Velmora state = dispatch_test_state();
  const CallOutcome missing_d = call_through_shell(table, state, "probe", R"({"a":"x","c":1})");
  EXPECT_EQ(missing_d.rejected, "command probe: missing argument \"d\" [J001]");
  const CallOutcome bad_a = call_through_shell(table, state, "probe", R"({"a":1,"c":-1})");
  EXPECT_EQ(bad_a.rejected, "command probe: argument \"a\" must be a string [J003]");
  // A member that names no argument is refused naming it, never passed over.
  const CallOutcome unknown = call_through_shell(table, state, "probe", R"({"d":true,"c":1e3,"a":"x","z":{}})");
  EXPECT_EQ(unknown.rejected, "command probe: `z` is not one of its arguments; they are a, b, c, d [J003]");
  // A member written twice is named by its path, never run as either value.
  for (const auto& [arguments, path] : std::vector<std::pair<std::string, std::string>>{
           {R"({"a":"x","a":"y","c":1,"d":true})", "a"},
           {R"({"d":true,"c":1,"a":"x","d":false})", "d"},
           {R"({"a":"x","c":1,"d":true,"z":{"k":1,"k":2}})", "z.k"},
       }) {
    EXPECT_EQ(call_through_shell(table, state, "probe", arguments).rejected,
              "command probe: `" + path +
                  "` is written twice: each member is named once, since JSON readers differ on which of the two "
                  "they keep [J003]")
        << arguments;
  }
  EXPECT_EQ(runs, 0);

  const CallOutcome read = call_through_shell(table, state, "probe", R"({"d":true,"c":1e3,"a":"x"})");
  EXPECT_EQ(read.answer, "{}");
  ASSERT_EQ(runs, 1);
  EXPECT_EQ(seen.text(0), "x");
  EXPECT_EQ(seen.optional_text(1), nullptr);
  EXPECT_EQ(seen.count(2), 1000u);
  EXPECT_TRUE(seen.flag(3));
}


// A quick call whose measure finds it above its bound is refused without its
// body, or handed over as a dear call (with its own copy of the state), never
// to the background commands' start; within it, or without a measure, it
// answers on this thread.
TEST(Dispatch, AQuickCallRunsWhereItsMeasureSendsIt) {
  const Velmora state = dispatch_test_state();
  int runs = 0;
  const Velmora* seen_state = nullptr;
  std::vector<Command> table;
  table.push_back({"probe", {{"size", ArgKind::Text}}, true, Runs::Quick,
                   [&](const Velmora& given, const Arguments& arguments) {
                     ++runs;
                     seen_state = &given;
                     return "{\"ran\":\"" + arguments.text(0) + "\"}";
                   },
                   Unfinished::FailsCall, nullptr, [](const Arguments& arguments) -> Routing {
                     const std::string& size = arguments.text(0);
                     if (size == "large") return AsBlockingTask{};
                     if (size == "refused") return Refused{error_json("at most small")};
                     if (size == "fault") throw std::runtime_error("no measure");
                     return AtOnce{};
                   }});
  struct Case {
    std::string size;
    bool handed_over;
    CallOutcome outcome;
    int runs;
  };
  for (const Case& c : std::vector<Case>{
           {"small", false, {R"({"ran":"small"})", std::nullopt}, 1},
           {"large", true, {R"({"ran":"large"})", std::nullopt}, 1},
           {"refused", false, {error_json("at most small"), std::nullopt}, 0},
           {"fault", false, {std::nullopt, "internal: the probe command stopped: no measure"}, 0},
       }) {
    runs = 0;
    seen_state = nullptr;
    CallOutcome outcome;
    int dear = 0;
    int background = 0;
    Reply reply{[&](std::string text) { outcome.answer = std::move(text); },
                [&](std::string message) { outcome.rejected = std::move(message); }};
    const Starts starts([&](std::function<void()> task) { ++background, task(); },
                        [&](std::function<void()> task) {
                          ++dear;
                          EXPECT_EQ(runs, 0) << "a call handed over runs only in its task";
                          EXPECT_FALSE(outcome.answer) << "a call handed over answers only from its task";
                          task();
                        });
    call_command(table, state, "probe", R"({"size":")" + c.size + "\"}", reply, starts);
    EXPECT_EQ(dear, c.handed_over ? 1 : 0) << c.size;
    EXPECT_EQ(background, 0) << c.size;
    EXPECT_EQ(outcome.answer, c.outcome.answer) << c.size;
    EXPECT_EQ(outcome.rejected, c.outcome.rejected) << c.size;
    EXPECT_EQ(runs, c.runs) << c.size;
    if (c.runs > 0) {
      EXPECT_EQ(seen_state == &state, !c.handed_over) << c.size;
    }
  }
}

// A call whose route priced its answer: made at once, it first waits for
// room for that answer where it is made and holds it until it has answered
// (the answer is counted by then); made as a dear call, its task is started
// with the price, and nothing waits where it arrived.
TEST(Dispatch, APricedCallTakesRoomForItsAnswer) {
  const Velmora state = dispatch_test_state();
  std::vector<std::string> order;
  std::vector<Command> table;
  table.push_back({"probe",
                   {{"where", ArgKind::Text}},
                   false,
                   Runs::Quick,
                   [&](const Velmora&, const Arguments&) {
                     order.push_back("body");
                     return std::string("{}");
                   },
                   Unfinished::FailsCall,
                   nullptr,
                   [](const Arguments& arguments) -> Routing {
                     if (arguments.text(0) == "task") return AsBlockingTask{456};
                     return AtOnce{123};
                   }});
  struct Case {
    std::string where;
    std::vector<std::string> order;
  };
  for (const Case& c : std::vector<Case>{{"now", {"room for 123", "body", "answered", "room let go"}},
                                         {"task", {"dear call priced at 456", "body", "answered"}}}) {
    order.clear();
    Reply reply{[&](std::string) { order.push_back("answered"); },
                [&](std::string message) { ADD_FAILURE() << message; }};
    Starts starts([&](std::function<void()>) { ADD_FAILURE() << "no background command here"; },
                  [&](std::function<void()> task, std::size_t price) {
                    order.push_back("dear call priced at " + std::to_string(price));
                    task();
                  });
    starts.room = [&](std::size_t price) -> std::shared_ptr<const void> {
      order.push_back("room for " + std::to_string(price));
      return std::shared_ptr<const void>(nullptr, [&](const void*) { order.push_back("room let go"); });
    };
    call_command(table, state, "probe", R"({"where":")" + c.where + "\"}", reply, starts);
    EXPECT_EQ(order, c.order) << c.where;
  }
}

// Arguments too long to read where a call arrives are read in a dear task;
// a background command among them then goes on to the background start,
// where it may run for hours without keeping a dear call's place.
TEST(Dispatch, LongArgumentsAreReadInADearTaskAndABackgroundBodyGoesOnToThePool) {
  const Velmora state = dispatch_test_state();
  std::vector<Command> table;
  for (const auto& [name, runs] : {std::pair{"quick", Runs::Quick}, std::pair{"job", Runs::Background}}) {
    table.push_back({name, {{"pad", ArgKind::OptionalText}}, false, runs, [name](const Velmora&, const Arguments&) {
                       return "{\"ran\":\"" + std::string(name) + "\"}";
                     }});
  }
  const std::string long_arguments = R"({"pad":")" + std::string(kDocumentBytesAtOnce + 1, 'x') + "\"}";
  struct Case {
    std::string name;
    std::vector<std::string> order;
  };
  for (const Case& c : std::vector<Case>{{"quick", {"dear", "answered"}},
                                         {"job", {"dear", "background", "answered"}}}) {
    std::vector<std::string> order;
    Reply reply{[&](std::string text) {
                  EXPECT_EQ(text, "{\"ran\":\"" + c.name + "\"}");
                  order.push_back("answered");
                },
                [&](std::string message) { ADD_FAILURE() << message; }};
    const Starts starts([&](std::function<void()> task) { order.push_back("background"), task(); },
                        [&](std::function<void()> task) { order.push_back("dear"), task(); });
    call_command(table, state, c.name, long_arguments, reply, starts);
    EXPECT_EQ(order, c.order) << c.name;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
