/*
 * Runs the network install, then looks up five class names in the script class table, compares
 * their callbacks with the expected functions, and asks the installed probe about a URL.
 */
#include "net/net_install.h"

#include <gtest/gtest.h>

#include <string>

#include "net/http_client.h"
#include "net/monitors.h"
#include "net/server_objects.h"
#include "runtime/file_ext.h"
#include "script/script_classes.h"

namespace {

// Every network class gets its callbacks from the one install call.
TEST(NetworkInstall, ClassesHaveTheirCallbacks) {
  InstallNetworkServices();
  size_t count = 0;
  const ScriptClassDefinition* table = ScriptClassTable(&count);
  struct Expected {
    const wchar_t* name;
    DispatchExCallback callback;
  } expected[] = {{L"VYNHTTP", HTTPObjectDispatch},
                  {L"VYNHTTPServer", HTTPServerObjectDispatch},
                  {L"VYNWebSocketServer", WebSocketServerDispatch},
                  {L"VYNNetworkMonitor", NetworkMonitorDispatch},
                  {L"VYNHostMonitor", HostMonitorDispatch}};
  // A wrong callback fails at the match itself; a name missing from the table is caught by the
  // flag after the scan.
  for (const Expected& e : expected) {
    bool found = false;
    for (size_t i = 0; i < count; i++) {
      if (std::wstring(table[i].className) == e.name) {
        found = true;
        EXPECT_EQ(e.callback, table[i].callback) << std::string(e.name, e.name + wcslen(e.name));
      }
    }
    EXPECT_TRUE(found);
  }
  // The probe answers for URLs now: nothing listens on port 1.
  EXPECT_FALSE(FileExistsExt("http://127.0.0.1:1/x"));
  // Empty hooks replace the installed ones, so later tests in this process do not inherit them.
  SetURLProbeHooks({});
}

}  // namespace
