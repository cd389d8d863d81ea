/*
 * Checks that the messages already have numbers when a test runs, and that the table, the
 * variables and the lookup from number to name agree. The first test walks the whole table; the
 * second pins chosen positions, so a reordered table or an entry tied to the wrong variable shows
 * up.
 */
#include "runtime/window_messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(WindowMessagesTest, EveryMessageIsRegisteredBeforeTheEntryWithItsOwnNumber) {
  size_t count = 0;
  const RegisteredWindowMessage* messages = RegisteredWindowMessages(&count);
  ASSERT_EQ(46u, count);
  std::set<UINT> numbers;
  std::set<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(messages[i].name);
    UINT value = *messages[i].value;
    // Registered numbers live in the system's range for them.
    EXPECT_GE(value, 0xC000u);
    EXPECT_LE(value, 0xFFFFu);
    numbers.insert(value);
    names.insert(messages[i].name);
    // Registration is by name: the same name gives the same number again,
    // which is what lets another instance recognise our messages.
    EXPECT_EQ(value, RegisterWindowMessageA(messages[i].name));
    EXPECT_STREQ(messages[i].name, RegisteredWindowMessageName(value));
  }
  // A set drops duplicates, so two messages sharing a number or a name would leave fewer than 46
  // elements.
  EXPECT_EQ(count, numbers.size());
  EXPECT_EQ(count, names.size());
}

TEST(WindowMessagesTest, NamesAndOrder) {
  size_t count = 0;
  const RegisteredWindowMessage* messages = RegisteredWindowMessages(&count);
  struct Case {
    size_t index;
    const char* name;
    const UINT* value;
  } cases[] = {
      {0, "CMSG_VYNCCNOTIFY_SYSTEMBROADCAST", &CMSG_VYNCCNOTIFY_SYSTEMBROADCAST},
      {3, "CMSG_VYNTIMER", &CMSG_VYNTIMER},
      {5, "CMSG_VYNTIMERTHREADMSG", &CMSG_VYNTIMERTHREADMSG},
      {6, "CMSG_VYNDESTROYTIMER", &CMSG_VYNDESTROYTIMER},
      {32, "CMSG_VYNCCNOTIFY", &CMSG_VYNCCNOTIFY},
      {42, "VYNCC Helper Message", &VYNCCHelperMessage},
      {43, "CIPCMsgBaseOnCommand", &CIPCMsgBaseOnCommand},
      {45, "CMSG_APPBARSETPOSITION", &CMSG_APPBARSETPOSITION},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.index, count);
    EXPECT_STREQ(c.name, messages[c.index].name);
    // Compares addresses, not numbers: the entry must point at this very variable.
    EXPECT_EQ(c.value, messages[c.index].value);
  }
  EXPECT_EQ(nullptr, RegisteredWindowMessageName(0));
  // WM_USER is 0x0400, far below the 0xC000 where registered numbers begin, so it cannot be in the
  // table.
  EXPECT_EQ(nullptr, RegisteredWindowMessageName(WM_USER));
}

}  // namespace
