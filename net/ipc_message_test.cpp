/*
 * Checks the message layer from three sides: JSON text parsed into an IPCMessage, a record
 * formatted as text, and a command or event raised into a page. The parse and format tests use
 * local records only. The dispatch test needs a FakeIpcPage alive first, because its constructor
 * installs the page delivery and the main container that IPCDispatchToPage reaches. Formatted
 * commands carry %id% where the pipe name belongs, so the round-trip tests put a name there before
 * they parse the text again.
 */
#include "net/ipc_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ipc_test_support.h"

namespace {

// A text yields one type at the most, in these rows from its first type letter: "rc" is a reply
// and "cae" a command with the async bit. "a" alone sets its bit and leaves the type 0.
TEST(IpcMessageParse, TypeLettersTable) {
  struct Case {
    const char* text;
    // Compared with the whole flags word, so a stray modifier bit fails the row too.
    DWORD flags;
  } cases[] = {
      {R"({"t":"rc"})", kIpcReply},
      {R"({"t":"cae"})", kIpcCommand | kIpcAsync},
      {R"({"t":"a"})", kIpcAsync},
      {R"({"t":"e a"})", kIpcEvent | kIpcAsync},
      {R"({"t":"r u"})", kIpcReply | kIpcUnanswered},
      {R"({"t":"g"})", kIpcGet},
      {R"({"t":"s"})", kIpcSet},
      {R"({"t":"x"})", 0},
      {R"({"t":5})", 0},
      {R"({"c":"Message"})", 0},
      // JSON that is not an object carries no members (and must not throw).
      {R"([1,2,3])", 0},
      {R"("c")", 0},
      {R"(17)", 0},
      {"/* comment */ {\"t\":\"c\"}", kIpcCommand},
  };
  for (const Case& c : cases) {
    IPCMessage message;
    // Leftover bits, so the rows expecting 0 pass only if a successful parse overwrites the flags
    // even when it finds no type.
    message.flags = 0x1234;
    EXPECT_TRUE(IPCParseMessage(c.text, &message)) << c.text;
    EXPECT_EQ(c.flags, message.flags) << c.text;
  }
}

TEST(IpcMessageParse, NotJsonLeavesMessageUntouched) {
  // Covers empty text, objects cut off midway, bare words, characters after the closing brace and
  // control bytes.
  for (const char* text : {"", "{", "{\"t\":", "not json", "{\"t\":\"c\",}x", "\x01\x02"}) {
    IPCMessage message;
    message.flags = 7;
    message.content = "keep";
    EXPECT_FALSE(IPCParseMessage(text, &message)) << text;
    EXPECT_EQ(7u, message.flags);
    EXPECT_EQ("keep", message.content);
  }
}

TEST(IpcMessageParse, DeepNestingIsRefusedNotCrashing) {
  // A parser that recursed for each bracket would be 20000 calls deep here. The answer of the
  // parse is not checked, only that it returns and leaves the type 0.
  std::string text(20000, '[');
  IPCMessage message;
  IPCParseMessage(text, &message);
  EXPECT_EQ(0u, message.Type());
}

TEST(IpcMessageParse, CallbackParts) {
  IPCMessage reply;
  ASSERT_TRUE(IPCParseMessage(R"({"t":"r","cb":"7:1a0000f00b2","p":[]})", &reply));
  EXPECT_EQ("7", reply.callbackName);
  // The id is hexadecimal and wider than 32 bits: the high half is 0x1A0 (the page function
  // number), the low half 0x000F00B2 (the window).
  EXPECT_EQ(0x1A0000F00B2ull, reply.callbackId);
  EXPECT_EQ("", reply.replyPipe);

  IPCMessage command;
  ASSERT_TRUE(IPCParseMessage(R"({"t":"c","c":"Message","cb":"svc.service:7:10"})", &command));
  EXPECT_EQ("svc.service", command.replyPipe);
  EXPECT_EQ("7", command.callbackName);
  // "10" is read as hexadecimal too, hence 16.
  EXPECT_EQ(16u, command.callbackId);
  EXPECT_EQ("Message", command.content);

  IPCMessage bare;
  ASSERT_TRUE(IPCParseMessage(R"({"t":"c","cb":"only"})", &bare));
  // Without a colon the whole text is the name, and the pipe stays empty.
  EXPECT_EQ("only", bare.callbackName);
  EXPECT_EQ("", bare.replyPipe);

  // A callback that is an object or array is ignored rather than thrown on.
  IPCMessage odd;
  ASSERT_TRUE(IPCParseMessage(R"({"t":"c","cb":{"a":1}})", &odd));
  EXPECT_EQ("", odd.callbackName);
}

TEST(IpcMessageParse, EntriesAndScriptArgs) {
  IPCMessage message;
  ASSERT_TRUE(IPCParseMessage(
      R"({"t":"e","c":"OnReady","p":["aGk=",5,2.5,true,null,{"t":"x","v":"y"},{"t":"n","v":[1,2]},{"t":"z"},[1]]})",
      &message));
  // Nine values give six entries: null, the object without "v" and the bare array are dropped.
  // Strings stay in Base64, doubles get six decimals, and an array under "v" is kept as JSON text.
  KeyValueList expected = {{L"s", L"aGk="}, {L"i", L"5"},     {L"d", L"2.500000"},
                           {L"b", L"true"}, {L"x", L"y"},     {L"n", L"[1,2]"}};
  EXPECT_EQ(expected, message.entries);
  EXPECT_EQ("hi", message.GetText());

  std::vector<VARIANT> args;
  KeyValueListToScriptArgs(message.entries, &args);
  // The "x" and "n" entries give no argument, so argument positions need not match entry
  // positions.
  ASSERT_EQ(4u, args.size());
  EXPECT_EQ(VT_BSTR, args[0].vt);
  EXPECT_STREQ(L"hi", args[0].bstrVal);
  EXPECT_EQ(VT_I4, args[1].vt);
  EXPECT_EQ(5, args[1].lVal);
  EXPECT_EQ(VT_R8, args[2].vt);
  EXPECT_DOUBLE_EQ(2.5, args[2].dblVal);
  EXPECT_EQ(VT_BOOL, args[3].vt);
  EXPECT_EQ(VARIANT_TRUE, args[3].boolVal);
  // Frees the string that args[0] holds, so it has to follow the last look at bstrVal.
  ClearScriptArgs(&args);

  KeyValueList none;
  EXPECT_TRUE(JSONToKeyValueList(R"({"p":{"a":1}})", &none));
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(JSONToKeyValueList("{", &none));
}

TEST(IpcMessageFormat, TextsTable) {
  IPCMessage command;
  command.flags = kIpcCommand | kIpcAsync;
  command.content = "Message";
  IPCMessageAddText(&command, "it's");
  KeyValueListAddInt64(&command.entries, -3);
  KeyValueListAddBool(&command.entries, false);
  // Single-quoted JSON is accepted as a value and comes out with double quotes.
  KeyValueListAdd(&command.entries, L"x", L"{'k':1}");
  EXPECT_EQ(R"({"t":"c a","c":"Message","p":["aXQncw==",-3,false,{"t":"x","v":{"k":1}}]})",
            IPCFormatJSONMessage(command));

  command.callbackName = "7";
  command.callbackId = 0x1A0000F00B2ull;
  // A callback name is what brings in "cb"; the id is written in lower-case hexadecimal without
  // leading zeros.
  EXPECT_EQ(R"({"t":"c a","c":"Message","cb":"%id%:7:1a0000f00b2","p":["aXQncw==",-3,false,{"t":"x","v":{"k":1}}]})",
            IPCFormatJSONMessage(command));

  IPCMessage reply;
  reply.flags = kIpcReply | kIpcUnanswered;
  reply.callbackName = "7";
  reply.callbackId = 16;
  // A reply's callback has no pipe part. Empty content leaves out "c", while "p" is written even
  // when empty.
  EXPECT_EQ(R"({"t":"r u","cb":"7:10","p":[]})", IPCFormatJSONMessage(reply));

  IPCMessage event;
  event.flags = kIpcEvent;
  event.content = "On'Ready";
  EXPECT_EQ(R"({"t":"e","c":"On'Ready","p":[]})", IPCFormatJSONMessage(event));
}

// Texts that would end a string early or add members of their own go in
// escaped and come back as they were.
TEST(IpcMessageFormat, TextsAreEscaped) {
  IPCMessage message;
  message.flags = kIpcCommand;
  // Unescaped, this would close the content string and add a second "t" that turns the command
  // into a reply; the flags check below would show it.
  message.content = "Message\",\"t\":\"r";
  message.callbackName = "7}";
  message.callbackId = 5;
  KeyValueListAddString(&message.entries, "a\"b\\c\n");
  KeyValueListAdd(&message.entries, L"i", L"1],\"x\":[2");  // not a number: goes as a string
  KeyValueListAdd(&message.entries, L"x", L"1] , {\"t\":\"r\"}");  // no JSON value: a string
  KeyValueListAdd(&message.entries, L"y", L"[1, 2]");
  std::string text = IPCFormatJSONMessage(message);
  size_t at = text.find("%id%");
  ASSERT_NE(std::string::npos, at);
  text.replace(at, 4, "me.service");
  IPCMessage back;
  ASSERT_TRUE(IPCParseMessage(text, &back)) << text;
  EXPECT_EQ(kIpcCommand, back.flags);
  EXPECT_EQ(message.content, back.content);
  EXPECT_EQ("me.service", back.replyPipe);
  EXPECT_EQ(5u, back.callbackId);
  ASSERT_EQ(4u, back.entries.size()) << text;
  EXPECT_EQ("a\"b\\c\n", KeyValueListGetString(back.entries, 0));
  EXPECT_EQ("1],\"x\":[2", KeyValueListGetString(back.entries, 1));
  // The entry keeps its type "x" although its value had to travel as a string.
  EXPECT_EQ(L"x", back.entries[2].first);
  EXPECT_EQ("1] , {\"t\":\"r\"}", KeyValueListGetString(back.entries, 2));
  // The space is gone: JSON values come back in compact form, not as the text that was added.
  EXPECT_EQ(L"[1,2]", back.entries[3].second);
}

TEST(IpcMessageFormat, JsonEscapes) {
  EXPECT_EQ(R"(a\"b\\c)", IPCJsonEscape(R"(a"b\c)"));
  EXPECT_EQ(R"(\u0001x\t\r\n)", IPCJsonEscape("\x01x\t\r\n"));
  // UTF-8 bytes pass unchanged. They are negative where char is signed, so a bare "less than 0x20"
  // test would wrongly escape them.
  EXPECT_EQ("ol\xC3\xA1", IPCJsonEscape("ol\xC3\xA1"));
}

TEST(IpcMessageFormat, RoundTripKeepsApostropheInEntries) {
  IPCMessage message;
  message.flags = kIpcCommand;
  message.content = "Message";
  message.callbackName = "12";
  // Too large for a signed 64-bit number, so the id must be written and read as unsigned to
  // survive.
  message.callbackId = 0xFFFFFFFF00000001ull;
  IPCMessageAddText(&message, "l'eau");
  KeyValueListAddDouble(&message.entries, 0.25);
  std::string text = IPCFormatJSONMessage(message);
  size_t at = text.find("%id%");
  ASSERT_NE(std::string::npos, at);
  text.replace(at, 4, "me.service");
  IPCMessage back;
  ASSERT_TRUE(IPCParseMessage(text, &back));
  EXPECT_EQ(kIpcCommand, back.flags);
  EXPECT_EQ("me.service", back.replyPipe);
  EXPECT_EQ("12", back.callbackName);
  EXPECT_EQ(message.callbackId, back.callbackId);
  EXPECT_EQ("l'eau", back.GetText());
  // 0.25 is exact in binary and short in decimal, so plain equality holds.
  EXPECT_EQ(0.25, KeyValueListGetDouble(back.entries, 1));
  EXPECT_EQ(kKvDouble, KeyValueListTypeOf(back.entries, 1));
  // The list has two entries; an index past the end answers "none" or 0 instead of reading outside
  // it.
  EXPECT_EQ(kKvNone, KeyValueListTypeOf(back.entries, 2));
  EXPECT_EQ(0, KeyValueListGetInt64(back.entries, 9));
}

TEST(IpcDispatch, CommandsAndEventsReachThePage) {
  FakeIpcPage page;
  page.answer = L"pong";

  IPCMessage message;
  message.flags = kIpcCommand;
  message.content = "Message";
  IPCMessageAddText(&message, "hi");
  IPCMessage reply;
  EXPECT_EQ(1, IPCDispatchToPage(message, &reply, "me.service"));
  ASSERT_EQ(1u, page.calls.size());
  EXPECT_EQ("VYNOnIPCMessage", page.calls[0].name);
  // A command's page function gets the service name first, then the decoded text.
  EXPECT_EQ((std::vector<std::wstring>{L"me.service", L"hi"}), page.calls[0].args);
  EXPECT_EQ(0u, page.calls[0].flags);
  EXPECT_EQ("pong", reply.GetText());

  IPCMessage empty;
  empty.flags = kIpcCommand;
  empty.content = "Message";
  // A "Message" command without entries has no text to hand over and calls no page.
  EXPECT_EQ(0, IPCDispatchToPage(empty, &reply, "me.service"));
  IPCMessage other;
  other.flags = kIpcCommand;
  other.content = "Other";
  IPCMessageAddText(&other, "x");
  EXPECT_EQ(0, IPCDispatchToPage(other, &reply, "me.service"));

  IPCMessage event;
  ASSERT_TRUE(IPCParseMessage(R"({"t":"e a","c":"OnReady","p":["aGk=",3]})", &event));
  EXPECT_EQ(1, IPCDispatchToPage(event, nullptr, "me.service"));
  ASSERT_EQ(2u, page.calls.size());
  EXPECT_EQ("VYNOnIPCOnReady", page.calls[1].name);
  // An event passes just its own entries, without the service name; the 3 is a text here because
  // the fake converts each argument.
  EXPECT_EQ((std::vector<std::wstring>{L"hi", L"3"}), page.calls[1].args);
  EXPECT_EQ(kDeliverReplacePending, page.calls[1].flags);

  // A content too long for the page function's name is dropped.
  IPCMessage longEvent;
  longEvent.flags = kIpcEvent;
  longEvent.content = std::string(57, 'x');
  EXPECT_EQ(0, IPCDispatchToPage(longEvent, nullptr, "me.service"));
  // "VYNOnIPC" has 8 characters, so 56 more make exactly the 64 allowed, and 57 would make 65.
  longEvent.content.resize(56);
  EXPECT_EQ(1, IPCDispatchToPage(longEvent, nullptr, "me.service"));
  // Any other content reaches the page under its name, none at all included; only the length is limited.
  for (const char* content : {"On Ready", "On.Ready", "On(1)", "On\"x", "JS:alert(1)", "7:x", ""}) {
    IPCMessage odd;
    odd.flags = kIpcEvent;
    odd.content = content;
    EXPECT_EQ(1, IPCDispatchToPage(odd, nullptr, "me.service")) << content;
    EXPECT_EQ(std::string("VYNOnIPC") + content, page.calls.back().name);
  }

  // These types are refused even with content and an entry that a command would deliver.
  for (DWORD type : {kIpcGet, kIpcSet, kIpcReply}) {
    IPCMessage m;
    m.flags = type;
    m.content = "Message";
    IPCMessageAddText(&m, "x");
    EXPECT_EQ(0, IPCDispatchToPage(m, nullptr, "me.service"));
  }
  // One command, one parsed event, the 56-character event and the seven odd names: the refused
  // messages left no call behind.
  EXPECT_EQ(10u, page.calls.size());
}

}  // namespace
