// URL downloads started from page script against servers on the Linux host:
// Python's http.server, and a server that dies in the middle of a transfer.
#include "host/download.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/page_host_test_support.h"
#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/served_folder_test_util.h"
#include "script/area_containers.h"
#include "script/vyncc_object.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

const char kDownloadPage[] =
    "<html><head><title>Downloads</title>\r\n"
    "<script type=\"text/javascript\">\r\n"
    "var ext = window.external;\r\n"
    "function list(value) { return new VBArray(value).toArray(); }\r\n"
    "var target = null, began = null, progress = 0, lastBytes = 0, ended = 0, cancelled = -1;\r\n"
    "var ids = [], cancelLater = false, cancelAnswer = null;\r\n"
    "function VYNOnBeginDownloadFile(args) {\r\n"
    "  began = list(args); ids.push(began[0].Id);\r\n"
    "  var handle = began[0];\r\n"
    "  if (cancelLater) setTimeout(function () { cancelAnswer = list(handle.Cancel()); }, 300);\r\n"
    "  return target;\r\n"
    "}\r\n"
    "function VYNOnDownloadingFile(args) { progress++; lastBytes = list(args)[1]; }\r\n"
    "function VYNOnEndDownloadFile(args) { ended++; ids.push(list(args)[0].Id); }\r\n"
    "function VYNOnCancelDownloadFile(args) { cancelled = list(args)[1]; }\r\n"
    "function download(url, path) {\r\n"
    "  target = path;\r\n"
    "  return list(ext.VYNGetContainer())[1].DownloadFileAsync(url);\r\n"
    "}\r\n"
    "</script></head><body>downloads</body></html>\r\n";

// A server that sends its headers and a tenth of the announced body, then
// runs the given ending (ends itself, or keeps the connection open).
std::string PartialBodyServer(const std::string& ending) {
  return "import os, socket, sys, time\n"
         "s = socket.socket()\n"
         "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
         "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
         "s.listen(1)\n"
         "open('ready', 'w').write(str(os.getpid()))\n"
         "c, _ = s.accept()\n"
         "c.recv(65536)\n"
         "c.sendall(b'HTTP/1.1 200 OK\\r\\nContent-Type: application/octet-stream\\r\\n'\n"
         "          b'Content-Length: 1000000\\r\\n\\r\\n' + b'x' * 100000)\n" +
         ending;
}
const char kServerDies[] = "time.sleep(0.3)\nos._exit(0)\n";
const char kServerStalls[] = "time.sleep(120)\n";

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    previous_ = GetVYNCCAreaCallback(kVYNCCAreaContainers);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, ExternalContainerDispatch);
    pages_.Write("download.htm", kDownloadPage);
    page_ = OpenPage(pages_.Url("download.htm"));
    ASSERT_TRUE(page_);
    ASSERT_TRUE(WaitPageReady(page_));
  }
  void TearDown() override {
    ClosePage(page_);
    PumpUntil([] { return VYNLiveDownloads() == 0; }, 5000);
    SetVYNCCAreaCallback(kVYNCCAreaContainers, previous_);
    OleUninitialize();
  }
  bool StartFileServer(int* port) {
    *port = net_test::FreeLoopbackPort();
    return StartServedFiles(&served_, *port);
  }
  // Starts a download from the page; true when the page's call started it.
  bool Download(const std::string& url, const std::string& target) {
    std::string path = target.empty() ? "null" : JScriptLiteral(target);
    return EvaluateText(page_, "return String(download(" + JScriptLiteral(url) + ", " + path + "))") == L"true";
  }
  LONG Number(const char* code) { return EvaluateNumber(page_, code); }
  bool Finished() { return Number("return ended") > 0 || Number("return cancelled") >= 0; }

  PageFolder pages_;
  ServedFolder served_;
  HWND page_ = nullptr;
  DispatchExCallback previous_ = nullptr;
};

std::string Pattern(size_t size, unsigned seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    data[i] = static_cast<char>(seed >> 16);
  }
  return data;
}

TEST_F(DownloadTest, AFileFromHttpServerArrivesWhole) {
  std::string content = Pattern(3 * 1024 * 1024 + 17, 7);
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("data.bin"), content.data(), content.size()));
  int port = 0;
  ASSERT_TRUE(StartFileServer(&port));
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/data.bin";
  std::string target = host_tools::TempFilePath("download");
  ASSERT_TRUE(Download(url, target));
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }, 30000));
  EXPECT_EQ(Number("return ended"), 1);
  EXPECT_EQ(Number("return cancelled"), -1);
  // Progress events follow the binding's progress reports (here, under
  // Wine's URL monikers, there are none), each with the bytes so far.
  EXPECT_LE(Number("return lastBytes"), static_cast<LONG>(content.size()));
  EXPECT_EQ(EvaluateText(page_, "return began[2] + '|' + began[3] + '|' + began[4]"),
            std::wstring(L"http://127.0.0.1:") + std::to_wstring(port) + L"/|data.bin|" +
                std::to_wstring(content.size()));
  std::string received;
  ASSERT_TRUE(host_tools::ReadWholeFile(target, &received));
  EXPECT_TRUE(received == content) << received.size();

  // Over an older, longer file the result is the download alone.
  std::string longer = Pattern(content.size() + 500000, 11);
  ASSERT_TRUE(host_tools::WriteWholeFile(target, longer.data(), longer.size()));
  EvaluateText(page_, "ended = 0; return ''");
  ASSERT_TRUE(Download(url, target));
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }, 30000));
  ASSERT_TRUE(host_tools::ReadWholeFile(target, &received));
  EXPECT_TRUE(received == content) << received.size();
  DeleteFileA(target.c_str());

  // Every handle of one download has the download's serial number as its Id
  // (the same in each event), and the next download has the next number.
  EXPECT_EQ(L"4", EvaluateText(page_, "return String(ids.length)"));
  EXPECT_EQ(L"true", EvaluateText(page_, "return String(ids[0] == ids[1] && ids[2] == ids[3])"));
  EXPECT_EQ(L"1", EvaluateText(page_, "return String(ids[2] - ids[0])"));
}

TEST_F(DownloadTest, APageThatNamesNoFileGivesTheDownloadUp) {
  host_tools::WriteWholeFile(served_.Path("small.txt"), "small", 5);
  int port = 0;
  ASSERT_TRUE(StartFileServer(&port));
  ASSERT_TRUE(Download("http://127.0.0.1:" + std::to_string(port) + "/small.txt", ""));
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }, 30000));
  EXPECT_EQ(Number("return cancelled"), static_cast<LONG>(kDownloadNoTarget));
  EXPECT_EQ(Number("return ended"), 0);
  // An empty address starts nothing.
  EXPECT_FALSE(Download("", "x"));
}

// Progress events come from the binding's progress reports only: a small
// file that arrives in one piece, without such a report between its
// beginning and its end, raises none.
TEST_F(DownloadTest, ADownloadWithoutProgressReportsRaisesNoProgressEvent) {
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("tiny.txt"), "tiny", 4));
  int port = 0;
  ASSERT_TRUE(StartFileServer(&port));
  std::string target = host_tools::TempFilePath("tiny");
  ASSERT_TRUE(Download("http://127.0.0.1:" + std::to_string(port) + "/tiny.txt", target));
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }, 30000));
  EXPECT_EQ(Number("return ended"), 1);
  EXPECT_EQ(Number("return progress"), 0);
  std::string received;
  ASSERT_TRUE(host_tools::ReadWholeFile(target, &received));
  EXPECT_EQ(received, "tiny");
  DeleteFileA(target.c_str());
}

TEST_F(DownloadTest, AServerThatDiesMidTransferRaisesTheCancelEvent) {
  std::string script = served_.Path("broken.py");
  const std::string server = PartialBodyServer(kServerDies);
  ASSERT_TRUE(host_tools::WriteWholeFile(script, server.data(), server.size()));
  int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(served_.Start("/usr/bin/python3 broken.py " + std::to_string(port)));
  std::string target = host_tools::TempFilePath("broken");
  ASSERT_TRUE(Download("http://127.0.0.1:" + std::to_string(port) + "/big.bin", target));
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }, 30000));
  EXPECT_EQ(Number("return cancelled"), static_cast<LONG>(kDownloadTransferFailed));
  EXPECT_EQ(Number("return ended"), 0);
  DeleteFileA(target.c_str());
}

// A page gives a download up with its handle's Cancel, kept from the
// beginning event: the stalled transfer ends at once with the cancel event
// (code 307) and nothing more arrives.
TEST_F(DownloadTest, ThePageCancelsADownloadThroughItsHandle) {
  std::string script = served_.Path("stalling.py");
  const std::string server = PartialBodyServer(kServerStalls);
  ASSERT_TRUE(host_tools::WriteWholeFile(script, server.data(), server.size()));
  int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(served_.Start("/usr/bin/python3 stalling.py " + std::to_string(port)));
  std::string target = host_tools::TempFilePath("cancelled");
  EvaluateText(page_, "cancelLater = true; return ''");
  ASSERT_TRUE(Download("http://127.0.0.1:" + std::to_string(port) + "/big.bin", target));
  ASSERT_TRUE(PumpUntil([&] { return Finished(); }, 30000));
  EXPECT_EQ(Number("return cancelled"), static_cast<LONG>(kDownloadCancelled));
  EXPECT_EQ(Number("return ended"), 0);
  EXPECT_EQ(EvaluateText(page_, "return cancelAnswer.length + ':' + cancelAnswer[0]"), std::wstring(L"1:0"));
  DeleteFileA(target.c_str());
}

TEST(DownloadFileName, LastSegmentCutBeforeItsExtension) {
  EXPECT_EQ(DownloadFileNameOfUrl("http://host/a/b/file.zip"), "file.zip");
  EXPECT_EQ(DownloadFileNameOfUrl("http://host/a/b/file.zip?x=1"), "file.zip");
  EXPECT_EQ(DownloadFileNameOfUrl("C:\\folder\\name.txt"), "name.txt");
  EXPECT_EQ(DownloadFileNameOfUrl("nothing"), "");
  std::string longName = DownloadFileNameOfUrl("http://host/" + std::string(300, 'n') + ".ext");
  EXPECT_EQ(longName.size(), 260u);
  EXPECT_EQ(longName.substr(longName.size() - 4), ".ext");
}

}  // namespace
