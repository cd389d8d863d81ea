/*
 * Exercises the access check, the parsing of access words and the life of tokens. The first two
 * tests use plain tables of cases and need no tokens. The others share a fixture that makes tokens
 * for a calling container and checks calls which the member flags alone would refuse, so an S_OK
 * there can come only from a token. Because the token table is shared by the whole process, the
 * fixture frees what each test made.
 */
#include "ui/container_access.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr WORD kMethod = DISPATCH_METHOD;
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;

TEST(ContainerAccessTest, MemberFlagsDecideWithoutTokens) {
  struct Case {
    DWORD flags;
    bool trusted;
    WORD call;
    HRESULT answer;
  } cases[] = {
      {kAccessTrusted, true, kMethod, S_OK},
      {kAccessTrusted, false, kMethod, DISP_E_UNKNOWNINTERFACE},
      {kAccessOthers, false, kGet, S_OK},
      {kAccessOthers, true, kGet, DISP_E_UNKNOWNINTERFACE},  // trusted callers need the trusted flag
      {kAccessTrusted | kAccessTrustedReadOnly, true, kGet, S_OK},
      {kAccessTrusted | kAccessTrustedReadOnly, true, kPut, DISP_E_TYPEMISMATCH},
      {kAccessTrusted | kAccessTrustedReadOnly, true, DISPATCH_PROPERTYPUTREF, DISP_E_TYPEMISMATCH},
      {kAccessOthers | kAccessOthersReadOnly, false, kPut, DISP_E_TYPEMISMATCH},
      {kAccessOthers | kAccessTrustedReadOnly, false, kPut, S_OK},  // the other caller's read-only mark
      {0, true, kMethod, DISP_E_UNKNOWNINTERFACE},
  };
  for (const Case& c : cases) {
    // useTokens stays false here, so the answer comes from the member flags alone and tokens left
    // in the table could not change it.
    ContainerAccessCall call;
    call.memberFlags = c.flags;
    call.trusted = c.trusted;
    call.callFlags = c.call;
    EXPECT_EQ(VYNCheckContainerAccess(call), c.answer) << std::hex << c.flags << " " << c.trusted << " " << c.call;
  }
}

TEST(ContainerAccessTest, AccessWordsParse) {
  struct Case {
    const char* text;
    DWORD flags;
  } cases[] = {
      {"public", kAccessOthers},
      {"private", kAccessTrusted},
      {"public:r", kAccessOthers | kAccessOthersReadOnly},
      {"private r, public", kAccessTrusted | kAccessTrustedReadOnly | kAccessOthers},
      {"public:rw", kAccessOthers},
      {"Public", 0},
      {"republican", 0},
      {"", 0},
      {nullptr, 0},
  };
  // The null case needs its own label, since streaming a null char pointer is undefined.
  for (const Case& c : cases) EXPECT_EQ(VYNParseAccessWords(c.text), c.flags) << (c.text ? c.text : "(null)");
}

class AccessTokenTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT as well. Ids a test has already freed are harmless, because freeing
  // an unknown id just returns false.
  void TearDown() override {
    for (DWORD token : tokens_) VYNFreeAccessToken(token);
    VYNDropAcceptedTokens(kTarget);
  }
  DWORD Make(const char* options, LONG uses, DWORD owner = kCaller, const char* target = "agenda") {
    DWORD token = VYNCreateAccessToken(options, uses, owner, target);
    tokens_.push_back(token);
    return token;
  }
  // trusted keeps its default of false while the member admits only trusted callers, so each call
  // built here is refused with DISP_E_UNKNOWNINTERFACE unless a token lifts it.
  static ContainerAccessCall Refused(WORD callFlags = kMethod) {
    ContainerAccessCall call;
    call.memberFlags = kAccessTrusted;  // only trusted callers
    call.callFlags = callFlags;
    call.callerId = kCaller;
    call.targetId = kTarget;
    call.useTokens = true;
    return call;
  }
  // Arbitrary ids: no container objects exist in these tests, and the table only compares the
  // numbers.
  static constexpr DWORD kCaller = 71, kTarget = 72;
  std::vector<DWORD> tokens_;
};

TEST_F(AccessTokenTest, AnAcceptedTokenLiftsARefusalAsOftenAsItsUses) {
  DWORD token = Make("public", 2);
  ASSERT_TRUE(VYNIsAccessToken(token));
  EXPECT_EQ(VYNCheckContainerAccess(Refused()), DISP_E_UNKNOWNINTERFACE);  // not accepted yet
  EXPECT_EQ(VYNAcceptAccessToken(kTarget, "agenda", token, true), 0);
  EXPECT_EQ(VYNCheckContainerAccess(Refused()), S_OK);
  EXPECT_EQ(VYNCheckContainerAccess(Refused()), S_OK);
  // The two lifted calls took both uses; 0 rather than -1 shows that a spent token stays in the
  // table until it is freed.
  EXPECT_EQ(VYNAccessTokenUses(token), 0);
  EXPECT_EQ(VYNCheckContainerAccess(Refused()), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(AccessTokenTest, TokensServeOnlyTheirOwnerTheirTargetAndTheirRights) {
  // Owned by 171 while the calls come from 71, so it must never pay even though it is accepted and
  // has the lower id, which is tried first.
  DWORD other = Make("public", 5, kCaller + 100);
  DWORD readOnly = Make("public r", 5);
  DWORD misnamed = Make("public", 5, kCaller, "someone-else");
  EXPECT_EQ(VYNAcceptAccessToken(kTarget, "agenda", misnamed, true), 2);
  EXPECT_EQ(VYNAcceptAccessToken(kTarget, "Agenda", other, true), 2);  // names compare exactly
  EXPECT_EQ(VYNAcceptAccessToken(kTarget, "agenda", other, true), 0);
  EXPECT_EQ(VYNAcceptAccessToken(kTarget, "agenda", readOnly, true), 0);
  // Another caller's token does not serve; the read-only one serves reads only.
  EXPECT_EQ(VYNCheckContainerAccess(Refused(kPut)), DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(VYNCheckContainerAccess(Refused(kGet)), S_OK);
  // One use for the read: 5 - 1 = 4. The refused assignment before it took nothing.
  EXPECT_EQ(VYNAccessTokenUses(readOnly), 4);
  EXPECT_EQ(VYNAccessTokenUses(other), 5);
  // A call without rights never uses tokens.
  ContainerAccessCall plain = Refused(kGet);
  plain.useTokens = false;
  EXPECT_EQ(VYNCheckContainerAccess(plain), DISP_E_UNKNOWNINTERFACE);
  // Still 4: with useTokens off the check returns before it looks at the table.
  EXPECT_EQ(VYNAccessTokenUses(readOnly), 4);
}

TEST_F(AccessTokenTest, LettingGoAndFreeingEndATokensUse) {
  DWORD token = Make("public", 9);
  EXPECT_EQ(VYNAcceptAccessToken(kTarget, "agenda", token, false), 2);  // not held
  ASSERT_EQ(VYNAcceptAccessToken(kTarget, "agenda", token, true), 0);
  EXPECT_EQ(VYNAcceptAccessToken(kTarget, "agenda", token, false), 0);
  EXPECT_EQ(VYNCheckContainerAccess(Refused()), DISP_E_UNKNOWNINTERFACE);
  // Accepting again succeeds because letting go removes only the container's hold; the token
  // itself stays alive.
  ASSERT_EQ(VYNAcceptAccessToken(kTarget, "agenda", token, true), 0);
  EXPECT_TRUE(VYNFreeAccessToken(token));
  EXPECT_FALSE(VYNIsAccessToken(token));
  EXPECT_FALSE(VYNFreeAccessToken(token));
  EXPECT_EQ(VYNAccessTokenUses(token), -1);
  EXPECT_EQ(VYNCheckContainerAccess(Refused()), DISP_E_UNKNOWNINTERFACE);
  // A freed id is refused even under the right container name, since the token is looked up before
  // the name is compared.
  EXPECT_EQ(VYNAcceptAccessToken(kTarget, "agenda", token, true), 2);
  EXPECT_FALSE(VYNIsAccessToken(0));
  EXPECT_EQ(VYNCreateAccessToken("public", 1, kCaller, nullptr), 0u);
}

// Tokens made by a container that ends serve no one and are freed; what a
// container that ends accepted is let go.
TEST_F(AccessTokenTest, AContainerThatEndsTakesItsTokensWithIt) {
  // Owned by 71, the container that ends first; the next token belongs to 171 and has to outlive
  // it.
  DWORD made = Make("public", 3);
  DWORD another = Make("public", 3, kCaller + 100);
  ASSERT_EQ(VYNAcceptAccessToken(kTarget, "agenda", made, true), 0);
  ASSERT_EQ(VYNAcceptAccessToken(kTarget, "agenda", another, true), 0);
  VYNContainerAccessEnds(kCaller);
  EXPECT_FALSE(VYNIsAccessToken(made));
  EXPECT_TRUE(VYNIsAccessToken(another));
  // The target still holds the token of 171, but the caller is 71, so the owner test refuses it.
  EXPECT_EQ(VYNCheckContainerAccess(Refused()), DISP_E_UNKNOWNINTERFACE);
  VYNContainerAccessEnds(kTarget);
  EXPECT_EQ(VYNAcceptAccessToken(kTarget, "agenda", another, false), 2) << "no longer held";
  EXPECT_TRUE(VYNIsAccessToken(another)) << "made by a container still there";
}

TEST_F(AccessTokenTest, AThreadTokenServesOnlyItsThread) {
  DWORD token = Make("public relatetothread", 3);
  ASSERT_EQ(VYNAcceptAccessToken(kTarget, "agenda", token, true), 0);
  // Starts as S_OK so that the expectation below fails if the other thread never stores an answer.
  HRESULT elsewhere = S_OK;
  std::thread other([&] { elsewhere = VYNCheckContainerAccess(Refused()); });
  // The join must come before elsewhere is read, or the two threads would race on it.
  other.join();
  EXPECT_EQ(elsewhere, DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(VYNCheckContainerAccess(Refused()), S_OK);
  // 3 - 1 = 2: only the call on the creating thread took a use.
  EXPECT_EQ(VYNAccessTokenUses(token), 2);
}

}  // namespace
