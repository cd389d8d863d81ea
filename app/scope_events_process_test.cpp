// The started program (VYNCC.exe) runs a page that adds listeners of every kind to a scope object and
// fires events on it: each kind is called its way and the firing answers their answers in order; an
// event fired with "async:" reaches the listeners of its plain name later.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"

namespace {

using program_run::kStartTimeoutMs;
using program_run::ScratchFolder;
using program_run::WriteBytes;

TEST(ScopeEventsProcess, ListenersOfEveryKindAnswerAndAsyncEventsReachThePlainName) {
  ScratchFolder folder("scope_events");
  WriteBytes(folder / "main.def", "application\r\n\tname: ScopeEvents\r\n\tid: 11\r\n");
  WriteBytes(
      folder / "main.htm",
      "<html><head><title>Scope events</title></head><body>\r\n"
      "<div id=\"VYNInitialize\" style=\"behavior: url(#default#VYNBase)\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external;\r\n"
      "function list(v) { return new VBArray(v).toArray(); }\r\n"
      "function ping(a, b) { return 'page' + (a + b); }\r\n"
      "var s = new VYNCCObjectScope({ value: 1 }, 'public');\r\n"
      "s.AddEventListener('ping', function (a, b) { return 'function' + (a + b); });\r\n"
      "s.AddEventListener('ping', { ping: function (a, b) { return 'member' + (a + b); } });\r\n"
      "s.AddEventListener('ping', list(x.VYNGetContainer())[1]);\r\n"
      "var inner = new VYNCCObjectScope({ ping: function (a, b) { return 'scope' + (a + b); } }, 'public');\r\n"
      "s.AddEventListener('ping', inner);\r\n"
      "s.AddEventListener('ping', document.body);\r\n"
      "s.AddEventListener('tick', function (v) { x.VYNLog('[ASYNC] ' + v); x.VYNCCExit(0); });\r\n"
      "function fire() {\r\n"
      "  var answers = list(s.FireEvent('ping', 2, 3));\r\n"
      "  for (var i = 0; i < answers.length; i++) answers[i] = String(answers[i]);\r\n"
      "  x.VYNLog('[SYNC] ' + answers.join(','));\r\n"
      "  x.VYNLog('[NONE] ' + typeof s.FireEvent('nobody'));\r\n"
      "  x.VYNLog('[POSTED] ' + list(s.FireEvent('async:tick', 4)).length);\r\n"
      "}\r\n"
      "window.onload = function () { setTimeout(fire, 0); };\r\n"
      "</script></body></html>\r\n");
  const std::string log = program_run::RunPageToEnd(folder, kStartTimeoutMs);
  EXPECT_NE(log.find("[SYNC] function5,member5,page5,scope5,undefined"), std::string::npos) << log;
  EXPECT_NE(log.find("[NONE] undefined"), std::string::npos) << log;
  EXPECT_NE(log.find("[POSTED] 1"), std::string::npos) << log;
  EXPECT_NE(log.find("[ASYNC] 4"), std::string::npos) << log;
}

}  // namespace
