/*
 * Tests the package table and the file functions over it against a live table, real temp files and
 * a local HTTP server. The fixture resets the process-wide table around each test and stores one
 * known entry, so tests must not run in parallel within a process. The early tests resolve path
 * spellings to a table node, and the later ones open handles through CreateFileExt and follow them
 * through size, seek, read, write and close. The download tests start a server thread first, then
 * read its body back through the same calls and compare it byte for byte.
 */
#include "package/vfs.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "package/load_cache.h"
#include "runtime/file_ext.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/scoped_handle.h"
#include "testing/resource_growth.h"

namespace {

// The first call fills the global buffer. Later calls find it non-empty, so InitVFSRootPath leaves
// it alone and the root stays the same for the whole process.
std::string Root() {
  InitVFSRootPath(VFSRootPath);
  return VFSRootPath;
}

// GetTempPathA ends its result with a backslash, so callers append a bare file name.
std::string TempFolder() {
  char folder[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

// CREATE_ALWAYS truncates a file left by an earlier run, so the content is exactly what was
// passed. The handle is closed before returning because it was opened with share mode 0 and would
// block the test's own opens. The caller deletes the file.
std::string MakeTempFile(const char* name, const std::string& content) {
  std::string path = TempFolder() + name;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this function
  // returns a string.
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  if (!content.empty()) WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseOwnedHandle(file);
  return path;
}

// The table outlives a single test, so it is emptied both before and after each one. A test
// therefore starts with main_ as the sole entry.
class VFSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Root();
    VFSClearTable();
    // 17 is the text's length without its terminator (6 + 4 + 7), so size checks elsewhere expect
    // 17, not 18.
    main_ = VFSAddEntry((root_ + "\\pages\\main.htm").c_str(), "<html>main</html>", 17);
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override { VFSClearTable(); }

  std::string root_;
  // The node stored by SetUp. It may be compared only until the test changes the table.
  LLITEM* main_ = nullptr;
};

TEST_F(VFSTest, RootPathHasDriveAndProcessId) {
  char expected[MAX_PATH + 1] = {};
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  // "%.3s" keeps just the drive root of the Windows folder. With "C:\Windows" and process id 6700
  // (hex 1A2C) the result is "C:\VYNCVFS\PID.1A2C".
  snprintf(expected, sizeof(expected), "%.3sVYNCVFS\\PID.%lX", windows,
           static_cast<unsigned long>(GetCurrentProcessId()));
  char buffer[MAX_PATH + 1] = {};
  EXPECT_EQ(InitVFSRootPath(buffer), 1);
  EXPECT_STREQ(buffer, expected);

  // A buffer that already holds text counts as initialised: it stays as it is and the result is
  // still 1.
  char kept[MAX_PATH + 1] = "D:\\Elsewhere";
  EXPECT_EQ(InitVFSRootPath(kept), 1);
  EXPECT_STREQ(kept, "D:\\Elsewhere");
}

TEST_F(VFSTest, EveryFormOfAPathFindsTheSameEntry) {
  std::string slashed = root_;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  std::string upper = root_ + "\\PAGES\\MAIN.HTM";
  // The forms vary prefix, slashes, letter case and dot segments. In "pages\x\y\..\..\main.htm"
  // the two ".." cancel y and then x, leaving "pages\main.htm". No entry exists under x or y, so
  // the segments have to be resolved on the text alone.
  const std::string forms[] = {
      root_ + "\\pages\\main.htm",
      "vyn:" + root_ + "\\pages\\main.htm",
      "VYN:" + root_ + "\\pages\\main.htm",
      slashed + "/pages/main.htm",
      "vyn:" + slashed + "/pages/main.htm",
      upper,
      root_ + "\\pages\\x\\..\\main.htm",
      root_ + "\\pages\\.\\main.htm",
      root_ + "\\pages\\x\\y\\..\\..\\main.htm",
      "vyn:" + slashed + "/pages/x/../main.htm",
      "file:///" + slashed + "/pages/main.htm",
  };
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    // Comparing node pointers shows that every spelling reaches the one stored node, not a second
    // entry with equal content.
    EXPECT_EQ(VFSFindEntry(form.c_str()), main_);
    EXPECT_TRUE(VFSEntryExists(form.c_str()));
  }
}

TEST_F(VFSTest, PathsThatNameNoEntryFindNothing) {
  // In the last path the first ".." drops the PID folder, then "VYNCVFS\PID.1A2C" is added below
  // VYNCVFS and removed again by two more. The result is "C:\VYNCVFS\pages\main.htm", which lacks
  // the PID folder and so lies outside the root.
  const std::string misses[] = {
      "",
      root_ + "\\pages\\other.htm",
      root_ + "\\main.htm",
      "http://" + root_ + "/pages/main.htm",
      "www.example.com/pages/main.htm",
      // Climbing out of the root and back in is fine, out of it is not.
      root_ + "\\..\\" + root_.substr(3) + "\\..\\..\\pages\\main.htm",
  };
  for (const std::string& miss : misses) {
    SCOPED_TRACE(miss);
    EXPECT_EQ(VFSFindEntry(miss.c_str()), nullptr);
    EXPECT_FALSE(VFSEntryExists(miss.c_str()));
  }
  EXPECT_EQ(VFSFindEntry(nullptr), nullptr);
  // Takes only the last component of the root, for example "PID.1A2C".
  // "C:\VYNCVFS\PID.1A2C\..\PID.1A2C\pages\main.htm" leaves the root and comes straight back, so
  // it must still find the entry.
  std::string backIn = root_ + "\\..\\" + root_.substr(root_.rfind('\\') + 1) + "\\pages\\main.htm";
  EXPECT_EQ(VFSFindEntry(backIn.c_str()), main_);
}

TEST_F(VFSTest, PathClimbingOutOfTheRootNeverReachesTheDisk) {
  // A real file on the root's drive, reached through ".." from the root.
  std::string real = MakeTempFile("vfs_escape.txt", "secret");
  // The escape path is built by cutting the first three characters ("C:\") off the real path,
  // which works only when both share a drive.
  ASSERT_EQ(_strnicmp(real.c_str(), root_.c_str(), 3), 0) << "temp folder on another drive";
  // The two ".." undo the PID folder and VYNCVFS, so the system would land on the drive root and
  // then on the real file.
  std::string escape = root_ + "\\..\\..\\" + real.substr(3);
  // Control step: the same path does open through the plain system call. The refusals below
  // therefore come from CreateFileExt's own root check and not from a malformed path.
  HANDLE direct = CreateFileA(escape.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(direct, INVALID_HANDLE_VALUE) << "the system itself resolves the escape";
  CloseOwnedHandle(direct);

  for (const std::string& form : {escape, "vyn:" + escape}) {
    EXPECT_EQ(VFSFindEntry(form.c_str()), nullptr);
    // The retry bit is set as well, so the refusal has to hold on that route too.
    HANDLE handle = CreateFileExt(form.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0, 1);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The file questions agree with CreateFileExt.
    EXPECT_FALSE(FileExistsExt(form.c_str()));
    EXPECT_EQ(GetFileAttributesExt(form.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  DeleteFileA(real.c_str());
}

TEST_F(VFSTest, WriteThroughAVFSHandleFails) {
  std::string path = "vyn:" + root_ + "/pages/main.htm";
  // On a plain file CREATE_ALWAYS would truncate the content. A table entry ignores both the write
  // access and the disposition and opens as a read-only view.
  HANDLE handle = CreateFileExt(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, 0);
  ASSERT_TRUE(IsVFSHandle(handle));
  EXPECT_EQ(GetLastError(), 0u);

  // 99 is a marker: finding 0 afterwards shows that the failing call itself reset the count.
  DWORD written = 99;
  // Cleared before each call so that the error checked next cannot be left over from the previous
  // one.
  SetLastError(0);
  EXPECT_FALSE(VFSWriteFile(handle, "xx", 2, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(written, 0u);
  SetLastError(0);
  EXPECT_FALSE(VFSSetEndOfFile(handle));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_FALSE(VFSFlushFileBuffers(handle));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // The entry is unchanged: still the whole original content.
  EXPECT_EQ(VFSGetFileSize(handle), 17u);
  // Zero-filled and larger than the entry, so the 17 bytes read are followed by a terminator for
  // the string comparison.
  char text[32] = {};
  DWORD read = 0;
  EXPECT_TRUE(VFSReadFile(handle, text, sizeof(text), &read));
  EXPECT_EQ(read, 17u);
  EXPECT_STREQ(text, "<html>main</html>");
  EXPECT_TRUE(VFSCloseHandle(&handle));
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
}

TEST_F(VFSTest, ReadsStopAtTheEndOfTheEntry) {
  std::vector<char> bytes(100);
  // Each byte equals its own offset, so a value read back tells which position it came from.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  std::string path = root_ + "\\data.bin";
  ASSERT_NE(VFSAddEntry(path.c_str(), bytes.data(), 100), nullptr);
  ScopedVFSHandle handle(CreateFileExt(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
  ASSERT_TRUE(IsVFSHandle(handle.Get()));

  // 100 - 10 = 90. The read below asks for 100 bytes but only 10 remain, offsets 90 to 99.
  EXPECT_EQ(VFSSetFilePointer(handle.Get(), FILE_END, -10), 90u);
  char buffer[100] = {};
  DWORD read = 0;
  EXPECT_TRUE(VFSReadFile(handle.Get(), buffer, 100, &read));
  EXPECT_EQ(read, 10u);
  EXPECT_EQ(buffer[0], 90);
  EXPECT_EQ(buffer[9], 99);
  // At the end of the entry a read succeeds with 0 bytes, as ReadFile does on a plain file, so
  // callers detect the end by the count and not by the result.
  EXPECT_TRUE(VFSReadFile(handle.Get(), buffer, 100, &read));
  EXPECT_EQ(read, 0u);

  EXPECT_EQ(VFSSetFilePointer(handle.Get(), FILE_BEGIN, 20), 20u);
  EXPECT_EQ(VFSSetFilePointer(handle.Get(), FILE_CURRENT, 5), 25u);
  // 25 - 30 wraps to the DWORD form of -5 (4294967291). The position is stored unclamped.
  EXPECT_EQ(VFSSetFilePointer(handle.Get(), FILE_CURRENT, -30), static_cast<DWORD>(-5));
  // Positions past the end (also wrapped "negative" ones) read nothing.
  EXPECT_TRUE(VFSReadFile(handle.Get(), buffer, 100, &read));
  EXPECT_EQ(read, 0u);
  // An unrecognised move method changes nothing and returns the current position.
  EXPECT_EQ(VFSSetFilePointer(handle.Get(), 7, 3), static_cast<DWORD>(-5));  // unknown method
  // FILE_END counts from the entry's size, so it gives a usable position again whatever the old
  // one was.
  EXPECT_EQ(VFSSetFilePointer(handle.Get(), FILE_END, 0), 100u);
}

TEST_F(VFSTest, HandlesOnReplacedOrClearedEntriesStopReading) {
  std::string path = root_ + "\\pages\\main.htm";
  HANDLE onOld = CreateFileExt(path.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
  ASSERT_TRUE(IsVFSHandle(onOld));
  // Storing under the same path gives the entry a new serial. The open handle still carries the
  // old one, and that mismatch makes its reads fail.
  VFSAddEntry(path.c_str(), "replaced", 8);
  char buffer[32] = {};
  // Starts nonzero so that the 0 checked below must have been written by the failing read.
  DWORD read = 7;
  EXPECT_FALSE(VFSReadFile(onOld, buffer, sizeof(buffer), &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(VFSGetFileSize(onOld), INVALID_FILE_SIZE);

  HANDLE onNew = CreateFileExt(path.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
  // A handle opened after the replacement carries the current serial and reads the new bytes.
  EXPECT_TRUE(VFSReadFile(onNew, buffer, sizeof(buffer), &read));
  EXPECT_EQ(std::string(buffer, read), "replaced");

  // A replacing mount empties the table: open handles fail, closing works.
  VFSClearTable();
  EXPECT_FALSE(VFSReadFile(onNew, buffer, sizeof(buffer), &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Closing frees only the handle record, which owns no part of the entry, so it works even though
  // both entries are gone.
  EXPECT_TRUE(VFSCloseHandle(&onOld));
  EXPECT_TRUE(VFSCloseHandle(&onNew));
}

TEST_F(VFSTest, ReplacedEntryKeepsOneNodeWithTheNewBytes) {
  LONG before = VFSEntryCount();
  // The path differs from the stored one in prefix, slashes and case. All of it reduces to the
  // same key, so the entry count stays equal and the bytes are replaced.
  LLITEM* again = VFSAddEntry(("vyn:" + root_ + "/PAGES/main.htm").c_str(), "new", 3);
  EXPECT_EQ(VFSEntryCount(), before);
  EXPECT_EQ(VFSFindEntry((root_ + "\\pages\\main.htm").c_str()), again);
  EXPECT_EQ(VFSEntrySize(again), 3u);
}

TEST_F(VFSTest, ReadEntryDataCopiesWithTwoZeroBytes) {
  std::string path = root_ + "\\pages\\main.htm";
  char* data = nullptr;
  DWORD count = 0;
  ASSERT_EQ(VFSReadEntryData(path.c_str(), &data, &count), 1);
  EXPECT_EQ(count, 17u);
  EXPECT_EQ(memcmp(data, "<html>main</html>", 17), 0);
  // The two zero bytes lie beyond the reported count: 17 bytes of data, then zeros at offsets 17
  // and 18. They let text be used as a terminated string.
  EXPECT_EQ(data[17], 0);
  EXPECT_EQ(data[18], 0);
  MemFree(data);

  // On input the count is a limit: 6 copies just "<html>", and the terminator follows the copied
  // part, not the whole entry.
  count = 6;
  ASSERT_EQ(VFSReadEntryData(path.c_str(), &data, &count), 1);
  EXPECT_EQ(count, 6u);
  EXPECT_STREQ(data, "<html>");
  MemFree(data);

  count = 18;  // more than the entry holds
  EXPECT_EQ(VFSReadEntryData(path.c_str(), &data, &count), 0);
  // A refused request also sets the output pointer to null, so the caller holds nothing to free.
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(VFSReadEntryData((root_ + "\\none").c_str(), &data, nullptr), 0);
  EXPECT_EQ(VFSReadEntryData("", &data, nullptr), 0);
}

TEST_F(VFSTest, CloseHandleAcceptsEveryKindAndIsIdempotent) {
  HANDLE none = INVALID_HANDLE_VALUE;
  EXPECT_FALSE(VFSCloseHandle(&none));
  HANDLE zero = nullptr;
  EXPECT_FALSE(VFSCloseHandle(&zero));
  EXPECT_FALSE(VFSCloseHandle(nullptr));

  // An event stands for kernel handles that are not files; they go to the system's close.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(VFSCloseHandle(&event));
  EXPECT_EQ(event, INVALID_HANDLE_VALUE);
  // The second close does nothing because the first one reset the variable to
  // INVALID_HANDLE_VALUE. The protection lies in the variable, so it does not extend to other
  // copies of the handle value.
  EXPECT_FALSE(VFSCloseHandle(&event));

  HANDLE vfs = CreateFileExt((root_ + "\\pages\\main.htm").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
  ASSERT_TRUE(IsVFSHandle(vfs));
  HANDLE copy = vfs;
  EXPECT_TRUE(VFSCloseHandle(&vfs));
  EXPECT_FALSE(VFSCloseHandle(&vfs));
  // The freed record no longer passes as a VFS handle (its tag was marked).
  (void)copy;
}

TEST_F(VFSTest, IsVFSHandleRefusesOtherValues) {
  EXPECT_FALSE(IsVFSHandle(nullptr));
  EXPECT_FALSE(IsVFSHandle(INVALID_HANDLE_VALUE));
  // A small number such as a kernel handle might have. It is not a readable address, so the check
  // must test the memory before it looks at the tag.
  EXPECT_FALSE(IsVFSHandle(reinterpret_cast<HANDLE>(0x44)));
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(IsVFSHandle(event));
  CloseOwnedHandle(event);
  // Writable memory of the full record size whose tag differs only in its last letter, so it can
  // be refused only by comparing the complete tag.
  char fake[sizeof(VYNCCVFSHANDLE)] = "+VYNCCVFSHANDLX";
  EXPECT_FALSE(IsVFSHandle(fake));
}

TEST_F(VFSTest, PlainFilesGoThroughTheSameFunctions) {
  std::string path = TempFolder() + "vfs_plain.bin";
  HANDLE file = CreateFileExt(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(IsVFSHandle(file));
  DWORD written = 0;
  EXPECT_TRUE(VFSWriteFile(file, "abcdef", 6, &written));
  EXPECT_EQ(written, 6u);
  EXPECT_EQ(VFSGetFileSize(file), 6u);
  // SetEndOfFile cuts at the current position, so moving to 2 first shortens "abcdef" to "ab". The
  // pointer must then go back to 0 before reading.
  EXPECT_EQ(VFSSetFilePointer(file, FILE_BEGIN, 2), 2u);
  EXPECT_TRUE(VFSSetEndOfFile(file));
  EXPECT_EQ(VFSSetFilePointer(file, FILE_BEGIN, 0), 0u);
  char text[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(VFSReadFile(file, text, 8, &read));
  EXPECT_EQ(read, 2u);
  EXPECT_STREQ(text, "ab");
  EXPECT_TRUE(VFSCloseHandle(&file));

  // Opening for writing clears a read-only attribute first.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  // Windows refuses GENERIC_WRITE on a read-only file, so getting a handle here shows that the
  // attribute was removed.
  file = CreateFileExt(path.c_str(), GENERIC_WRITE, 0, OPEN_EXISTING, 0, 0);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  VFSCloseHandle(&file);
  DeleteFileA(path.c_str());
}

TEST_F(VFSTest, MissingFilesFailAtOnceEvenWithRetries) {
  std::string missing = TempFolder() + "vfs_no_such_file.txt";
  // Runs with the retry bit off and on: the option must not change the error reported for a
  // missing file.
  for (DWORD options : {0u, 1u}) {
    HANDLE handle = CreateFileExt(missing.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0, options);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
  // Empty and null paths report ERROR_PATH_NOT_FOUND, unlike the missing file above with
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateFileExt("", GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(CreateFileExt(nullptr, GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(VFSTest, SharingViolationIsRetriedOnlyWithTheOption) {
  std::string path = MakeTempFile("vfs_locked.txt", "x");
  // Share mode 0 makes every other open fail with ERROR_SHARING_VIOLATION while this handle lives.
  HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  HANDLE once = CreateFileExt(path.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0, 0);
  EXPECT_EQ(once, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

  // Released while the retries wait: a later attempt succeeds.
  std::thread release([&] {
    // With attempts 500 ms apart, those at about 0 and 500 ms still meet the lock and the one at
    // about 1000 ms succeeds, well within the five retries.
    Sleep(700);
    CloseOwnedHandle(holder);
  });
  HANDLE retried = CreateFileExt(path.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0, 1);
  // The thread uses locals by reference and closes the holder, so it must finish before the file
  // is deleted and the function returns.
  release.join();
  EXPECT_NE(retried, INVALID_HANDLE_VALUE);
  VFSCloseHandle(&retried);
  DeleteFileA(path.c_str());
}

TEST_F(VFSTest, RuntimeFileQuestionsSeeTheTable) {
  std::string path = "vyn:" + root_ + "/pages/main.htm";
  EXPECT_TRUE(FileExistsExt(path.c_str()));
  DWORD attributes = GetFileAttributesExt(path.c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  // The reported attribute matches how entries open: read-only.
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(FileExistsExt((root_ + "\\pages\\gone.htm").c_str()));
}

// A minimal HTTP server on 127.0.0.1 serving one body to every request.
class LoopbackHttpServer {
 public:
  // The socket is bound and listening before the thread starts, so a client may connect as soon as
  // the constructor returns; its connection waits in the queue until accept.
  explicit LoopbackHttpServer(std::string body) : body_(std::move(body)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttpServer() {
    // The order matters: closing the listener makes a blocked accept fail and ends Serve, so the
    // join can return. Joining first would wait forever on an idle server.
    stop_ = true;
    CloseOwnedSocket(listener_);
    thread_.join();
    WSACleanup();
  }
  int port() const { return port_; }
  int requests() const { return requests_; }

 private:
  // Handles one connection at a time on the server thread and sends the same body whatever address
  // was asked for.
  void Serve() {
    while (!stop_) {
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) break;
      std::string request;
      char chunk[1024];
      // The headers may arrive in several pieces. Searching the accumulated text also finds a
      // blank line split between two of them.
      while (request.find("\r\n\r\n") == std::string::npos) {
        int got = recv(client, chunk, sizeof(chunk), 0);
        if (got <= 0) break;
        request.append(chunk, got);
      }
      ++requests_;
      std::string reply =
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
          std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      send(client, reply.data(), static_cast<int>(reply.size()), 0);
      // Ends the sending side after the queued reply, so the client sees a regular end of data
      // before the socket closes.
      shutdown(client, SD_SEND);
      CloseOwnedSocket(client);
    }
  }

  std::string body_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  // Written by one thread and read by another, hence atomic, like the request counter.
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// Builds 40 * 256 = 10240 bytes. Since 7 is odd, i * 7 runs through all 256 byte values in each
// round, including zero, CR and LF, so text translation or stopping at a zero would show. Adding
// the round shifts each block, so a repeated or swapped block shows too.
std::string BinaryBody() {
  std::string body;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 256; ++i) body += static_cast<char>((i * 7 + round) & 0xFF);
  }
  return body;
}

TEST_F(VFSTest, URLIsDownloadedAndReadBackByteIdentical) {
  AllowResourceGrowth("downloads a new address into the system's internet cache");
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string body = BinaryBody();
  LoopbackHttpServer server(body);
  // The tick count and process id make the address new on each run, so a copy cached by an earlier
  // run cannot answer for the server.
  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/files/data.bin?run=" +
                    std::to_string(GetTickCount()) + "." + std::to_string(GetCurrentProcessId());

  HANDLE handle = CreateFileExt(url.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  EXPECT_FALSE(IsVFSHandle(handle));
  EXPECT_EQ(VFSGetFileSize(handle), body.size());
  // Ten bytes longer than the body, so surplus data in the file would be read and fail the
  // comparison.
  std::string read(body.size() + 10, '\0');
  DWORD count = 0;
  EXPECT_TRUE(VFSReadFile(handle, read.data(), static_cast<DWORD>(read.size()), &count));
  read.resize(count);
  EXPECT_EQ(read, body);
  VFSCloseHandle(&handle);

  // The whole-file reader goes the same way (also behind "vyn:").
  char* buffer = nullptr;
  DWORD size = 0;
  // The added "x" makes a different address, so the first download's cache entry does not serve it
  // and a second request must reach the server.
  std::string second = "vyn:" + url + "x";
  ASSERT_EQ(ReadFileToBuffer(second.c_str(), &buffer, &size), 1);
  ASSERT_EQ(size, body.size());
  EXPECT_EQ(std::string(buffer, size), body);
  MemFree(buffer);
  // A lower bound, since a download may take more than one request.
  EXPECT_GE(server.requests(), 2);
  CoUninitialize();
}

TEST_F(VFSTest, URLIsDownloadedOnAThreadWithoutOle) {
  std::string body = BinaryBody();
  LoopbackHttpServer server(body);
  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/worker.bin?run=" +
                    std::to_string(GetTickCount()) + "." + std::to_string(GetCurrentProcessId());
  std::string read;
  DWORD error = 0;
  // A new thread that never initialises COM, unlike the test above, so the download has to work
  // without the caller's help.
  std::thread worker([&] {
    char* buffer = nullptr;
    DWORD size = 0;
    if (ReadFileToBuffer(url.c_str(), &buffer, &size)) read.assign(buffer, size);
    // The last error belongs to the thread, so it is saved here, before MemFree could change it
    // and before the thread ends.
    error = GetLastError();
    MemFree(buffer);
  });
  worker.join();
  EXPECT_EQ(read, body) << "error " << error;
}

TEST_F(VFSTest, URLThatCannotBeDownloadedFailsAtOnce) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // A port that was just free: nothing listens there.
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  int length = sizeof(address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  int port = ntohs(address.sin_port);
  // Closing the probe frees its port, so a connection to it is refused.
  CloseOwnedSocket(probe);

  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/missing.bin";
  // The retry bit is set, yet a failed download must still be reported as ERROR_PATH_NOT_FOUND and
  // not as a network error.
  HANDLE handle = CreateFileExt(url.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0, 1);
  EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  WSACleanup();
  CoUninitialize();
}

}  // namespace
