// Messages between two running programs, seen from their pages: one page
// gives its program an instance identity and answers the messages sent to
// it; the other page finds it by that identity and sends it messages.
#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"

namespace {

using program_run::CloseAndExpectZero;
using program_run::kStartTimeoutMs;
using program_run::Program;
using program_run::Quoted;
using program_run::ScratchFolder;
using program_run::WriteLoader;

// The answering page answers "text" with a text, "number" with the number
// -2 and "nothing" with nothing at all. The sending page gets, for an answer
// without text, the result code alone as one number, the 32-bit code read as
// unsigned; for a text answer, the text.
TEST(InstanceMessagesProcess, AnAnswerWithoutTextIsTheResultCodeAloneReadAsUnsigned) {
  const std::string identity = "vyncc-messages-" + std::to_string(GetCurrentProcessId());
  ScratchFolder answering("msganswer");
  WriteLoader(answering, "Resposta",
              "function VYNOnVYNCCMessage(container, values) {\r\n"
              "  var v = new VBArray(values).toArray();  // the command id, the message\r\n"
              "  var text = v[v.length - 1];\r\n"
              "  x.VYNLog('[ANSWER] got ' + text);\r\n"
              "  if (text == 'text') return 'resposta';\r\n"
              "  if (text == 'number') return -2;\r\n"
              "}\r\n"
              "setTimeout(function () {\r\n"
              "  x.VYNLog('[ANSWER] identity ' + new VBArray(x.VYNCCCreateID('" + identity + "')).toArray()[0]);\r\n"
              "}, 0);\r\n");
  ScratchFolder sending("msgsend");
  WriteLoader(sending, "Envio",
              "function list(v) { return new VBArray(v).toArray(); }\r\n"
              "setTimeout(function () {\r\n"
              "  var found = list(x.VYNCCGetID('" + identity + "', 0));\r\n"
              "  x.VYNLog('[SEND] found ' + found[0]);\r\n"
              "  var kinds = ['nothing', 'number', 'text'];\r\n"
              "  for (var i = 0; i < kinds.length; i++) {\r\n"
              "    var a = list(x.VYNCCSendMessage(found[1], 5, kinds[i], 5000, 1));\r\n"
              "    x.VYNLog('[SEND] ' + kinds[i] + ': ' + a.length + ' items <' + a.join(' ') + '> ' + "
              "typeof a[a.length - 1]);\r\n"
              "  }\r\n"
              "  x.VYNLog('[SEND] done');\r\n"
              "}, 0);\r\n");
  const std::string answerLog = answering / "run.log";
  const std::string sendLog = sending / "run.log";
  Program answeringProgram;
  ASSERT_TRUE(answeringProgram.Start("log(" + answerLog + ") " + Quoted(answering / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(answerLog, "[ANSWER] identity", kStartTimeoutMs))
      << program_run::ReadBytes(answerLog);
  ASSERT_NE(program_run::ReadBytes(answerLog).find("[ANSWER] identity 0"), std::string::npos)
      << program_run::ReadBytes(answerLog);
  Program sendingProgram;
  ASSERT_TRUE(sendingProgram.Start("log(" + sendLog + ") " + Quoted(sending / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(sendLog, "[SEND] done", kStartTimeoutMs)) << program_run::ReadBytes(sendLog);
  const std::string sent = program_run::ReadBytes(sendLog);
  EXPECT_NE(sent.find("[SEND] found 0"), std::string::npos) << sent;
  EXPECT_NE(sent.find("[SEND] nothing: 2 items <0 0> number"), std::string::npos) << sent;
  EXPECT_NE(sent.find("[SEND] number: 2 items <0 4294967294> number"), std::string::npos) << sent;
  EXPECT_NE(sent.find("[SEND] text: 2 items <0 resposta> string"), std::string::npos) << sent;
  const std::string answered = program_run::ReadBytes(answerLog);
  for (const char* kind : {"nothing", "number", "text"}) {
    EXPECT_NE(answered.find(std::string("[ANSWER] got ") + kind), std::string::npos) << answered;
  }
  CloseAndExpectZero(&sendingProgram);
  CloseAndExpectZero(&answeringProgram);
}

}  // namespace
