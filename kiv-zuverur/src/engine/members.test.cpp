#include "engine/members.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::members {
namespace {

constexpr Member kInnerMembers[] = {{"count", {}, Fate::Read, {}, Kind::Count}};
constexpr Table kInner{"an inner part", kInnerMembers};
constexpr Shape kEachInner{&kInner};
constexpr Member kOuterMembers[] = {{"text", {}, Fate::Read, {}, Kind::Text},
                                    {"number", {}, Fate::Read, {}, Kind::Number},
                                    {"flag", {}, Fate::Read, {}, Kind::Flag},
                                    {"object", {&kInner}, Fate::Read, {}, Kind::Object},
                                    {"list", {nullptr, &kEachInner}, Fate::Read, {}, Kind::List},
                                    {"any"}};
constexpr Table kOuter{"a request", kOuterMembers};

// A value of the kind its table gives passes; another kind is refused
// naming the member's whole path and the value, with the request's code;
// null is absent whatever the kind.
TEST(MemberKinds, AValueOfAnotherKindIsRefusedNamingItsPath) {
  struct Case {
    const char* request;
    std::string refusal;  // empty: it passes
  };
  for (
      const Case& c : std::vector<Case>{
          {R"({"text": "t", "number": 1.5, "flag": false, "object": {"count": 3}, "list": [{"count": 0}], "any": [1]})",
           ""},
          {R"({"text": null, "number": null, "object": {"count": null}})", ""},
          {R"({"object": {"count": 1000.0}, "list": [{"count": 9007199254740991}]})", ""},
          {R"({"text": 5})", "`text` is a string, not 5 [J009]"},
          {R"({"number": "0.01"})", "`number` is a number, not \"0.01\" [J009]"},
          {R"({"flag": "true"})", "`flag` is true or false, not \"true\" [J009]"},
          {R"({"object": [1]})", "`object` is an object, not [1] [J009]"},
          {R"({"list": {}})", "`list` is a list, not {} [J009]"},
          {R"({"object": {"count": -1}})", "`object.count` is a whole number from 0, not -1 [J009]"},
          {R"({"object": {"count": 1.5}})", "`object.count` is a whole number from 0, not 1.5 [J009]"},
          {R"({"list": [{"count": 0}, {"count": 9007199254740992}]})",
           "`list[1].count` is a whole number from 0, not 9007199254740992 [J009]"},
          {R"({"list": [{"count": "2"}]})", "`list[0].count` is a whole number from 0, not \"2\" [J009]"},
      }) {
    SCOPED_TRACE(c.request);
    const auto checked = check(Json::parse(c.request), {&kOuter}, "J009");
    if (c.refusal.empty()) {
      EXPECT_TRUE(checked.ok()) << checked.error().message;
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().message, c.refusal);
    }
  }
}

// The kind is judged where the member stands, before what it holds: an
// unknown member inside a value of the wrong kind is never reached.
TEST(MemberKinds, AnUnknownMemberIsStillRefusedFirstInTheOrderWritten) {
  const auto checked = check(Json::parse(R"({"objct": {}, "text": 5})"), {&kOuter}, "J003");
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().message.rfind("`objct` is no member of a request", 0), 0u) << checked.error().message;
}

}  // namespace
}  // namespace kiv_zuverur::engine::members
