// The order in which the proxy hosts of SRV answers are tried.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sip/sip_dns.h"

namespace {

// The empty target is dropped and the second "a.example.com" equals the first but for case, so
// three of five answers remain. The two of priority 10 come before the one of 20, and "A" sorts
// before "z".
TEST(SIPDnsTest, AnswersAreTriedByPriorityThenText) {
  std::vector<SIPSRVAnswer> answers = {
      {20, "b.example.com", 5060}, {10, "z.example.com", 5080}, {10, "A.example.com", 5060},
      {10, "a.example.com", 5060},  // the same answer again, other letters
      {5, "", 5060},                // no target: left out
  };
  std::vector<std::string> hosts = SIPOrderSRVAnswers(answers);
  ASSERT_EQ(3u, hosts.size());
  EXPECT_EQ("A.example.com:5060", hosts[0]);
  EXPECT_EQ("z.example.com:5080", hosts[1]);
  EXPECT_EQ("b.example.com:5060", hosts[2]);
}

// Twenty answers with distinct priorities and targets leave sixteen. The "stale" entry shows that
// the list is emptied even when a dotted address is refused before any query.
TEST(SIPDnsTest, AtMostSixteenHostsAndNoLookupOfAddresses) {
  std::vector<SIPSRVAnswer> answers;
  for (int i = 0; i < 20; ++i) answers.push_back({i, "h" + std::to_string(i) + ".example.com", 5060});
  EXPECT_EQ(16u, SIPOrderSRVAnswers(answers).size());
  std::vector<std::string> hosts = {"stale"};
  EXPECT_FALSE(SIPLookupProxySRV("127.0.0.1", &hosts));
  EXPECT_TRUE(hosts.empty());
}

}  // namespace

namespace {

// A stand-in resolver: answers for one name.
struct FakeResolver {
  std::string name;
  std::vector<SIPSRVAnswer> answers;
  std::vector<std::string> asked;
  // Static, so that it fits the hook's plain function pointer; the object arrives through the
  // context.
  static bool Query(void* context, const std::string& name, std::vector<SIPSRVAnswer>* out) {
    auto* self = static_cast<FakeResolver*>(context);
    // Recorded before the name is compared, so a refused name counts as asked too.
    self->asked.push_back(name);
    if (name != self->name) return false;
    *out = self->answers;
    return true;
  }
};

TEST(SIPDnsTest, TheInstalledResolverAnswersInTheOrderHostsAreTried) {
  FakeResolver resolver{"_sip._udp.voip.example.com", {{20, "b.example.com", 5070}, {10, "a.example.com", 5080}}};
  SIPSetSRVQueryHooks({&resolver, &FakeResolver::Query});
  std::vector<std::string> hosts;
  EXPECT_TRUE(SIPLookupProxySRV("voip.example.com", &hosts));
  EXPECT_EQ((std::vector<std::string>{"a.example.com:5080", "b.example.com:5070"}), hosts);
  EXPECT_FALSE(SIPLookupProxySRV("other.example.com", &hosts));
  EXPECT_TRUE(hosts.empty());
  EXPECT_FALSE(SIPLookupProxySRV("10.0.0.1", &hosts));  // never asked
  EXPECT_EQ(2u, resolver.asked.size());
  // The hooks are global and point at this test's local resolver, so they must be taken out before
  // it goes.
  SIPSetSRVQueryHooks(SIPSRVQueryHooks());
}

}  // namespace
