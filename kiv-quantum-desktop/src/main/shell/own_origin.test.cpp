/*
 * Checks is_own_address with addresses that resemble the origin without belonging to it.
 */
#include "main/shell/own_origin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_desktop {
namespace {

TEST(OwnOrigin, OnlyAddressesOfTheOwnOriginAreOwn) {
  struct Case {
    std::string address;
    bool own;
  };
  for (const Case& c : std::vector<Case>{
           {"velmora://app", true},
           {"velmora://app/", true},
           {"velmora://app/index.html", true},
           {"velmora://app?x=1", true},
           {"velmora://app.other/index.html", false},
           {"velmora://app@other/", false},
           {"velmora://application/", false},
           {"https://app/", false},
           {"data:text/html,velmora://app/", false},
           {"about:blank", false},
           {"", false},
       }) {
    EXPECT_EQ(own_origin::is_own_address(c.address), c.own) << c.address;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
