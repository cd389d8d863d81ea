// Behaviour images fetched in the background from Python's http.server into
// the URL cache, handed to the behaviour on its page's thread.
#include "host/behavior_image_queue.h"

#include <gtest/gtest.h>

#include <string>

#include "host/page_host_test_support.h"
#include "net/loopback_test_util.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/process_status.h"
#include "runtime/served_folder_test_util.h"
#include "runtime/window_messages.h"
#include "testing/process_log_capture.h"
#include "ui/behavior.h"
#include "ui/behavior_snap.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

class BehaviorImageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PageHostTestSetUp();
    pages_.Write("images.htm", "<html><head><title>Images</title></head><body>images</body></html>\r\n");
    page_ = OpenPage(pages_.Url("images.htm"));
    ASSERT_TRUE(page_);
    ASSERT_TRUE(WaitPageReady(page_));
    container_ = ContainerOf(page_);
    factory_ = new CVYNRendererFactory(container_);
  }
  void TearDown() override {
    PumpUntil([] { return VYNBehaviorImageThreads() == 0; }, 10000);
    if (factory_) factory_->Release();
    container_.Release();
    ClosePage(page_);
    OleUninitialize();
  }
  // A new button behaviour of the page (one reference for the caller).
  CVYNBehavior* NewBehavior() {
    IElementBehavior* made = nullptr;
    BSTR name = SysAllocString(L"VYNButton");
    factory_->FindBehavior(name, nullptr, nullptr, &made);
    SysFreeString(name);
    return static_cast<CVYNBehavior*>(made);
  }
  std::string Url(int port, const char* name) {
    return "http://127.0.0.1:" + std::to_string(port) + "/" + name;
  }

  PageFolder pages_;
  ServedFolder served_;
  HWND page_ = nullptr;
  ContainerPointer container_;
  CVYNRendererFactory* factory_ = nullptr;
};

TEST_F(BehaviorImageQueueTest, ImagesArriveInOrderAndFailedFetchesAreSkipped) {
  const std::string first = "first picture bytes\n";
  const std::string second(70000, 'p');
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("one.png"), first.data(), first.size()));
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("two.png"), second.data(), second.size()));
  int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(StartServedFiles(&served_, port));

  CVYNBehavior* one = NewBehavior();
  CVYNBehavior* two = NewBehavior();
  ASSERT_TRUE(one && two);
  EXPECT_EQ(VYNQueueBehaviorImage(ContainerPointer(), Url(port, "one.png").c_str(), one, ""), 0);
  EXPECT_EQ(VYNQueueBehaviorImage(container_, "", one, ""), 0);
  ASSERT_EQ(VYNQueueBehaviorImage(container_, Url(port, "missing.png").c_str(), one, "x"), 1);
  ASSERT_EQ(VYNQueueBehaviorImage(container_, ("vyn:" + Url(port, "one.png")).c_str(), one, "x"), 1);
  ASSERT_EQ(VYNQueueBehaviorImage(container_, Url(port, "two.png").c_str(), two, ""), 1);
  EXPECT_LE(VYNBehaviorImageThreads(), 1) << "one thread per container";

  ASSERT_TRUE(PumpUntil([&] { return !one->imagePath().empty() && !two->imagePath().empty(); }, 30000));
  std::string content;
  ASSERT_TRUE(host_tools::ReadWholeFile(one->imagePath(), &content)) << one->imagePath();
  EXPECT_EQ(content, first);
  ASSERT_TRUE(host_tools::ReadWholeFile(two->imagePath(), &content)) << two->imagePath();
  EXPECT_EQ(content, second);
  EXPECT_TRUE(PumpUntil([] { return VYNBehaviorImageThreads() == 0; }, 10000));
  EXPECT_EQ(VYNBehaviorImageRequests(), 0);
  one->Release();
  two->Release();
}

// Behaviours that ask for one picture are all given the file its one
// download made: a second download would give the cache a new file and take
// away the one the first behaviour was told of before it read it.
TEST_F(BehaviorImageQueueTest, APictureSeveralBehavioursAskForIsFetchedOnce) {
  const std::string picture = "one picture for two\n";
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("shared.png"), picture.data(), picture.size()));
  int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(StartServedFiles(&served_, port));
  CVYNBehavior* one = NewBehavior();
  CVYNBehavior* two = NewBehavior();
  ASSERT_TRUE(one && two);
  ASSERT_EQ(VYNQueueBehaviorImage(container_, Url(port, "shared.png").c_str(), one, ""), 1);
  ASSERT_EQ(VYNQueueBehaviorImage(container_, Url(port, "shared.png").c_str(), two, ""), 1);
  ASSERT_TRUE(PumpUntil([&] { return !one->imagePath().empty() && !two->imagePath().empty(); }, 30000));
  EXPECT_EQ(one->imagePath(), two->imagePath());
  std::string content;
  ASSERT_TRUE(host_tools::ReadWholeFile(one->imagePath(), &content)) << one->imagePath();
  EXPECT_EQ(content, picture);
  one->Release();
  two->Release();
}

// A fetch that fails is skipped without a word, and the thread goes on with
// the next request: the server answers the first request for busy.png with
// 503 (it would send the picture to a second one) and drops the first
// request for dropped.png without an answer; neither is asked for again,
// their behaviours get no image, and the picture queued after them
// arrives. Every request the server sees is noted in hits.txt.
TEST_F(BehaviorImageQueueTest, AFetchThatFailsIsSkippedSilently) {
  const std::string busy = "picture after a 503\n", dropped = "picture after a dropped request\n", good = "good\n";
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("busy.png"), busy.data(), busy.size()));
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("dropped.png"), dropped.data(), dropped.size()));
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("good.png"), good.data(), good.size()));
  const std::string server =
      "import http.server, sys\n"
      "seen = set()\n"
      "class Handler(http.server.SimpleHTTPRequestHandler):\n"
      "    def do_GET(self):\n"
      "        with open('hits.txt', 'a') as hits:\n"
      "            hits.write(self.path + '\\n')\n"
      "        if self.path not in seen and 'good' not in self.path:\n"
      "            seen.add(self.path)\n"
      "            if 'busy' in self.path:\n"
      "                self.send_error(503)\n"
      "            else:\n"
      "                self.close_connection = True\n"
      "            return\n"
      "        super().do_GET()\n"
      "http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()\n";
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("flaky_server.py"), server.data(), server.size()));
  int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(StartListeningServer(&served_, "/usr/bin/python3 flaky_server.py " + std::to_string(port), port));

  CVYNBehavior* one = NewBehavior();
  CVYNBehavior* two = NewBehavior();
  CVYNBehavior* three = NewBehavior();
  ASSERT_TRUE(one && two && three);
  std::string logged;
  {
    ProcessLogCapture log("image-queue");
    ASSERT_TRUE(log.opened());
    ASSERT_EQ(VYNQueueBehaviorImage(container_, Url(port, "busy.png").c_str(), one, ""), 1);
    ASSERT_EQ(VYNQueueBehaviorImage(container_, Url(port, "dropped.png").c_str(), two, ""), 1);
    ASSERT_EQ(VYNQueueBehaviorImage(container_, Url(port, "good.png").c_str(), three, ""), 1);
    ASSERT_TRUE(PumpUntil([&] { return !three->imagePath().empty(); }, 30000));
    EXPECT_TRUE(PumpUntil([] { return VYNBehaviorImageThreads() == 0; }, 10000));
    logged = log.Text();
  }
  std::string content;
  ASSERT_TRUE(host_tools::ReadWholeFile(three->imagePath(), &content)) << three->imagePath();
  EXPECT_EQ(content, good);
  EXPECT_TRUE(one->imagePath().empty()) << one->imagePath();
  EXPECT_TRUE(two->imagePath().empty()) << two->imagePath();
  std::string hits;
  ASSERT_TRUE(host_tools::ReadWholeFile(served_.Path("hits.txt"), &hits));
  EXPECT_EQ(hits, "/busy.png\n/dropped.png\n/good.png\n");
  EXPECT_EQ(logged.find("busy.png"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("dropped.png"), std::string::npos) << logged;
  one->Release();
  two->Release();
  three->Release();
}

// A behaviour that goes before its image arrives is not reached, and a post
// of the message from elsewhere names nothing that is used.
TEST_F(BehaviorImageQueueTest, ABehaviourThatWentAndForgedPostsAreIgnored) {
  const std::string picture = "picture";
  ASSERT_TRUE(host_tools::WriteWholeFile(served_.Path("p.png"), picture.data(), picture.size()));
  int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(StartServedFiles(&served_, port));

  CVYNBehavior* gone = NewBehavior();
  ASSERT_TRUE(gone);
  LONG goneId = BehaviorIdOf(gone);
  ASSERT_EQ(VYNQueueBehaviorImage(container_, Url(port, "p.png").c_str(), gone, ""), 1);
  gone->Release();
  EXPECT_EQ(BehaviorById(goneId), nullptr);
  CVYNBehavior* kept = NewBehavior();
  ASSERT_EQ(VYNQueueBehaviorImage(container_, Url(port, "p.png").c_str(), kept, ""), 1);
  ASSERT_TRUE(PumpUntil([&] { return !kept->imagePath().empty(); }, 30000));

  HWND host = HostOf(page_);
  char text[] = "C:\\forged.png";
  PostMessageA(host, CMSG_REDRAWBEHAVIOR, reinterpret_cast<WPARAM>(text), BehaviorIdOf(kept));
  PostMessageA(host, CMSG_REDRAWBEHAVIOR, 0x41414141, 0x41414141);
  PumpUntil([] { return false; }, 200);
  EXPECT_NE(kept->imagePath(), text);
  EXPECT_STREQ(text, "C:\\forged.png");

  char* posted = MemStrDup("C:\\late.png");
  ASSERT_TRUE(PostRememberedText(host, CMSG_REDRAWBEHAVIOR, posted, goneId));
  PumpUntil([] { return false; }, 200);
  kept->Release();
}

}  // namespace
