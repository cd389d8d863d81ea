#include "runtime/mutation_runner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<mutation::SeedInput> TwoSeeds() {
  return {{"a", "INVITE sip:bob@example.com SIP/2.0\r\nContent-Length: 12\r\nCall-ID: 1@x\r\n\r\n"},
          {"b", std::string("\x80\x08\x00\x01\x00\x00\x00\xa0\x12\x34\x56\x78payload", 20)}};
}

TEST(MutationRunnerTest, SameSeedAndIndexGiveSameBytes) {
  std::vector<mutation::SeedInput> seeds = TwoSeeds();
  mutation::Mutator first(&seeds, 7);
  mutation::Mutator second(&seeds, 7);
  mutation::Mutator other(&seeds, 8);
  size_t differs = 0;
  for (uint64_t i = 0; i < 200; ++i) {
    EXPECT_EQ(first.Make(i), second.Make(i)) << "index " << i;
    if (first.Make(i) != other.Make(i)) ++differs;
  }
  EXPECT_GT(differs, 150u);  // another run seed gives other mutants
}

TEST(MutationRunnerTest, MutantsCoverTheDamageKinds) {
  std::vector<mutation::SeedInput> seeds = TwoSeeds();
  mutation::Mutator mutator(&seeds, mutation::kDefaultMutationSeed);
  bool shorter = false, longLine = false, nul = false, huge = false, negative = false, spliced = false;
  std::set<std::string> distinct;
  for (uint64_t i = 0; i < 3000; ++i) {
    std::string m = mutator.Make(i);
    distinct.insert(m);
    ASSERT_LE(m.size(), mutation::kMaxMutantSize);
    if (m.size() < seeds[0].bytes.size() / 2) shorter = true;
    if (m.size() > 60000) longLine = true;
    if (m.find('\0') != std::string::npos && m.compare(0, 6, "INVITE") == 0) nul = true;
    if (m.find("4294967295") != std::string::npos) huge = true;
    if (m.find("Content-Length: -") != std::string::npos) negative = true;
    if (m.find("INVITE") != std::string::npos && m.find("payload") != std::string::npos) spliced = true;
  }
  EXPECT_TRUE(shorter);
  EXPECT_TRUE(longLine);
  EXPECT_TRUE(nul);
  EXPECT_TRUE(huge);
  EXPECT_TRUE(negative);
  EXPECT_TRUE(spliced);
  EXPECT_GT(distinct.size(), 2500u);
}

TEST(MutationRunnerTest, InputEndsAtAnInaccessiblePage) {
  mutation::GuardedInput guarded;
  ASSERT_TRUE(guarded.IsReady());
  std::string bytes = "abc";
  const uint8_t* placed = guarded.Place(bytes);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed + bytes.size(), guarded.End());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(placed), 3), "abc");
  MEMORY_BASIC_INFORMATION info;
  ASSERT_NE(VirtualQuery(guarded.End(), &info, sizeof(info)), 0u);
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_NOACCESS));
  ASSERT_NE(VirtualQuery(placed, &info, sizeof(info)), 0u);
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READWRITE));
  // An empty input sits right at the guard page; a too-long one is refused.
  EXPECT_EQ(guarded.Place(std::string()), guarded.End());
  EXPECT_EQ(guarded.Place(std::string(guarded.Capacity() + 1, 'x')), nullptr);
}

// A target over one seed written into a folder of the temporary folder
// (made when missing); no reader yet.
mutation::Target OneSeedTarget(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  mutation::Target target;
  target.name = name;
  target.seedFolder = std::string(folder) + "vyncc-" + name;
  target.crashFolder = target.seedFolder + "\\crashes";
  CreateDirectoryA(target.seedFolder.c_str(), nullptr);
  EXPECT_TRUE(mutation::WriteWholeFile(target.seedFolder + "\\one.txt", "key: value\r\nother: 12\r\n"));
  return target;
}

TEST(MutationRunnerTest, RunCountsEveryVerdict) {
  mutation::Target target = OneSeedTarget("runner-self");
  const std::string seedFolder = target.seedFolder;
  target.shortCount = 300;
  target.knownCrashes = {5, 6};
  target.read = [](const uint8_t* data, size_t size) {
    if (size == 0) return mutation::Verdict::kRefused;
    volatile uint8_t last = data[size - 1];  // the last byte is readable
    (void)last;
    return size % 3 == 0 ? mutation::Verdict::kForbidden
                         : (size % 3 == 1 ? mutation::Verdict::kAccepted : mutation::Verdict::kRefused);
  };
  mutation::Figures figures = mutation::RunMutation(target);
  if (!mutation::IsMeasuringRun()) {
    EXPECT_EQ(figures.skipped, 2u);
  }
  EXPECT_EQ(figures.mutants + figures.skipped, mutation::EnvNumber("VYNCC_MUTANTS", 300));
  EXPECT_EQ(figures.accepted + figures.forbidden + figures.refused, figures.mutants);
  EXPECT_GT(figures.accepted, 0u);
  EXPECT_GT(figures.forbidden, 0u);
  DeleteFileA((seedFolder + "\\one.txt").c_str());
  RemoveDirectoryA(seedFolder.c_str());
}

// A thread that spins until it has used 300 ms of processor time (busy) or
// does nothing, then says so and blocks until released.
struct SpinOrBlock {
  bool busy = false;
  HANDLE reached = nullptr;
  HANDLE release = nullptr;
};

DWORD WINAPI SpinOrBlockBody(void* argument) {
  auto* work = static_cast<SpinOrBlock*>(argument);
  volatile uint64_t sink = 0;
  uint64_t used = 0;
  while (work->busy && mutation::detail::ThreadProcessorMs(GetCurrentThread(), &used) && used < 300) {
    for (int i = 0; i < 100000; ++i) sink = sink + 1;
  }
  SetEvent(work->reached);
  WaitForSingleObject(work->release, INFINITE);
  return 0;
}

// The hang limit counts the reading thread's processor time, read from the
// watchdog's thread while the reader runs: a busy thread shows its work, a
// blocked one none (so a starved or blocked mutant is told apart from a
// looping one).
TEST(MutationRunnerTest, ProcessorTimeOfAnotherThreadCountsWorkNotWaiting) {
  for (bool busy : {true, false}) {
    SpinOrBlock work;
    work.busy = busy;
    ScopedHandle reached(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ScopedHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    work.reached = reached.get();
    work.release = release.get();
    HANDLE made = CreateThread(nullptr, 0, SpinOrBlockBody, &work, 0, nullptr);
    ASSERT_NE(made, nullptr);
    ScopedHandle thread(made);
    WaitForSingleObject(reached.get(), INFINITE);
    if (!busy) Sleep(300);
    uint64_t ms = 0;
    bool read = mutation::detail::ThreadProcessorMs(thread.get(), &ms);
    SetEvent(release.get());
    WaitForSingleObject(thread.get(), INFINITE);
    ASSERT_TRUE(read);
    if (busy) {
      EXPECT_GE(ms, 250u);
    } else {
      EXPECT_LT(ms, 100u);
    }
  }
}

}  // namespace

// Shows the stop path by hand (the process ends): a read past the end of
// every 50th mutant faults on the guard page, and scripts/mutation-bench.sh
// counts and resumes after each one. Saves into the temporary folder.
TEST(MutationRunnerTest, DISABLED_ReadPastTheEndStopsTheRun) {
  mutation::Target target = OneSeedTarget("runner-fault");
  target.read = [](const uint8_t* data, size_t size) {
    static int calls = 0;
    if (++calls % 50 == 0) {
      volatile uint8_t past = data[size];  // the first byte of the guard page
      (void)past;
    }
    return mutation::Verdict::kRefused;
  };
  mutation::RunMutation(target);
}
