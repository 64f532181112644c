/*
 * Runs a table of endpoints through the credential rule and checks both the verdict and, for
 * refusals, the full message with the endpoint repeated as written.
 */
#include "credential_endpoint.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::registry {
namespace {

TEST(CredentialEndpoint, HttpsAnywherePlainHttpOnlyToThisMachine) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.com/v1", true},
      {"http://localhost", true},
      {"http://LOCALHOST:8080", true},
      {"http://LocalHost/path?q#f", true},
      {"http://127.0.0.1", true},
      {"http://127.255.3.9:99/x", true},
      {"http://[::1]", true},
      {"http://[::1]:8080/v1", true},
      {"http://[0:0:0:0:0:0:0:1]/", true},
      {"http://[::0001]", true},
      {"http://example.com", false},
      {"http://user@127.0.0.1", false},
      {"http://127.0.0.1@example.com", false},
      {"http://127.0.0.01", false},
      {"http://0127.0.0.1", false},
      {"http://127.0.0.256", false},
      {"http://127.0.0", false},
      {"http://127.0.0.1.5", false},
      {"http://127.0.0.1.example.com", false},
      {"http://128.0.0.1", false},
      {"http://localhost.example.com", false},
      {"http://[::1%eth0]", false},
      {"http://[::2]", false},
      {"http://::1", false},
      {"http://", false},
      {"HTTP://127.0.0.1", false},
      {"HTTPS://example.com", false},
      {"ftp://127.0.0.1", false},
  };
  for (const auto& [endpoint, accepted] : cases) {
    const auto refused = refuse_credential_endpoint(endpoint);
    EXPECT_EQ(!refused.has_value(), accepted) << endpoint;
    // An accepted endpoint yields no error, so there is a message to compare only on refusal.
    if (refused) {
      EXPECT_EQ(refused->message(), "configuration: " + endpoint +
                                        ": a credential is sent only over https, or over http to this machine "
                                        "(localhost, 127.0.0.1, ::1)");
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur_qpu::registry
