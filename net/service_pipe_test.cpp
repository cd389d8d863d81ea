/*
 * Checks the pipe functions against a real named pipe made by the test: which paths open, which
 * are refused with which error, and which bytes arrive. The names hold the process id and the tick
 * count to keep runs apart.
 */
#include "net/service_pipe.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/scoped_handle.h"

namespace {

std::string PipeName() {
  return "vyncc-test-script-pipe-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
}

TEST(ServicePipe, OpensWithOrWithoutPrefixAndWritesUtf16) {
  const std::string path = "\\\\.\\pipe\\" + PipeName();
  for (const std::string& given : {path, "VYN:" + path, "vyn:" + path}) {
    // The pipe allows a single instance, so each round makes its own, and the scoped handles close
    // it before the next.
    ScopedHandle server(CreateNamedPipeA(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                         4096, 0, nullptr));
    ASSERT_TRUE(server);
    ScopedHandle client(GetPipeHandle(given));
    ASSERT_TRUE(client) << given;
    EXPECT_NE(0, SendToPipe(client.get(), "hi"));
    wchar_t received[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(server.get(), received, sizeof(received), &read, nullptr));
    // Two characters of two bytes each, without a terminator; the zeroed buffer ends the string
    // for the comparison below.
    EXPECT_EQ(4u, read);
    EXPECT_STREQ(L"hi", received);
  }
}

TEST(ServicePipe, RefusesWhatIsNotALocalPipe) {
  const char* paths[] = {"", "vyn:", "C:\\windows\\win.ini", "\\\\.\\pipe\\", "\\\\.\\pipe\\..\\C:\\x",
                         "\\\\server\\pipe\\x", "\\\\.\\PhysicalDrive0"};
  for (const char* path : paths) {
    SetLastError(0);
    EXPECT_EQ(nullptr, GetPipeHandle(path)) << path;
    EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_PATHNAME), GetLastError()) << path;
  }
  EXPECT_EQ(nullptr, GetPipeHandle("\\\\.\\pipe\\" + PipeName()));  // no such pipe
}

TEST(ServicePipe, RefusesPackageHandlesAndBadHandles) {
  // Stands in for a package file record: the tag's 15 characters and its null fill the first 16
  // bytes.
  struct {
    char tag[16];
    int rest[4];
  } record = {"+VYNCCVFSHANDLE", {}};
  SetLastError(0);
  EXPECT_EQ(0, SendToPipe(reinterpret_cast<HANDLE>(&record), "x"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(0, SendToPipe(nullptr, "x"));
  EXPECT_EQ(0, SendToPipe(INVALID_HANDLE_VALUE, "x"));
}

}  // namespace
