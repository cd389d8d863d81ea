// The started program (VYNCC.exe): a page that sets location.href goes to
// the other page of its folder, which reads its own address's parts and
// shows a field in the font and colours its style gives.
#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

using program_run::kStartTimeoutMs;

TEST(PageLocationProcess, LocationHrefGoesToTheOtherPageAndItsFieldShowsItsStyle) {
  ScratchFolder folder("location");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Location\r\n\tid: 12\r\n");
  program_run::WriteBytes(folder / "main.htm",
                          "<html><head><title>Location</title></head><body>\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "window.external.VYNShowWindow(true);\r\n"
                          "window.external.VYNLog('[LOCATION] first ' + location.protocol);\r\n"
                          "setTimeout(function () { location.href = 'second.htm#field'; }, 0);\r\n"
                          "</script></body></html>\r\n");
  // A green field with red text filling the top of the window.
  program_run::WriteBytes(folder / "second.htm",
                          "<html><head><title>Location</title><style>\r\n"
                          "body { margin: 0; }\r\n"
                          "#field { width: 2000px; height: 2000px; font: bold 40px Arial; color: #ff0000;"
                          " background: #00ff00; }\r\n"
                          "</style></head><body><input id=\"field\" value=\"W\">\r\n"
                          "<script type=\"text/javascript\">\r\n"
                          "var path = location.pathname;\r\n"
                          "window.external.VYNLog('[LOCATION] second ' + path.substring(path.length - 10) +"
                          " ' ' + location.hash);\r\n"
                          "</script></body></html>\r\n");
  const std::string log = folder / "run.log";
  Program program;
  ASSERT_TRUE(program.Start("log(" + log + ") " + program_run::Quoted(folder / "main.htm")));
  ASSERT_TRUE(program_run::WaitForText(log, "[LOCATION] second", kStartTimeoutMs)) << program_run::ReadBytes(log);
  const std::string text = program_run::ReadBytes(log);
  EXPECT_NE(text.find("[LOCATION] first vyn:"), std::string::npos) << text;
  EXPECT_NE(text.find("[LOCATION] second second.htm #field"), std::string::npos) << text;
  HWND window = program.WaitForWindow("VYNCC Window", kStartTimeoutMs, true);
  ASSERT_NE(window, nullptr);
  // The screen shows the field's green background.
  EXPECT_TRUE(program_run::WaitForCentreColour(window, RGB(0, 255, 0), 5000));
  program_run::CloseAndExpectZero(&program);
}

}  // namespace
