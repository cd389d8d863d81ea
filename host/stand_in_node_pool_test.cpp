// The pool of the element trees' nodes: a node made in a freed node's block
// is a new node in every member, a node a weak reference still reaches
// keeps its block, trees parsed again in reused blocks are the same trees,
// nodes freed on other threads come back whole, and the pool keeps a
// bounded number of blocks; its list of blocks, taken and given on several threads at once, hands no block
// to two holders.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_kept_blocks.h"

namespace {

using stand_in::DomNode;

// A node with every member changed from its first value.
std::shared_ptr<DomNode> Worn() {
  auto node = stand_in::DomNewNode();
  node->Append(stand_in::DomMakeText("child"));
  node->kind = DomNode::kComment;
  node->tag = "a tag longer than the string keeps in place";
  node->text = "a text longer than the string keeps in place";
  node->SetAttribute("id", "worn");
  node->serial = 77;
  node->scrollLeft = 5;
  node->scrollTop = 6;
  node->indexHint = 9;
  node->checkedness = 1;
  node->checkedChanged = true;
  node->changedValue.reset(new std::string("typed"));
  return node;
}

// Takes every block the pool keeps (the tests before may have filled it), so that the blocks freed
// next are kept.
std::vector<std::shared_ptr<DomNode>> Drained() {
  std::vector<std::shared_ptr<DomNode>> held;
  for (size_t kept = stand_in::DomNodePoolNow().kept; kept > 0; --kept) held.push_back(stand_in::DomNewNode());
  EXPECT_EQ(0u, stand_in::DomNodePoolNow().kept);
  return held;
}

TEST(StandInNodePool, ANodeInAFreedBlockIsNew) {
  const auto drained = Drained();
  std::vector<const void*> freed;
  {
    std::vector<std::shared_ptr<DomNode>> worn;
    for (int i = 0; i < 32; ++i) worn.push_back(Worn());
    for (const auto& node : worn) {
      freed.push_back(node.get());
      freed.push_back(node->children.front().get());
    }
  }
  const stand_in::DomNodePoolFigures before = stand_in::DomNodePoolNow();
  std::vector<std::shared_ptr<DomNode>> made;
  for (int i = 0; i < 64; ++i) made.push_back(stand_in::DomNewNode());
  const stand_in::DomNodePoolFigures after = stand_in::DomNodePoolNow();
  // This thread alone makes nodes here: the 64 blocks freed serve the next 64 nodes.
  EXPECT_GE(after.reused - before.reused, 64u);
  size_t inFreedBlocks = 0;
  for (const auto& node : made) {
    for (const void* block : freed) inFreedBlocks += node.get() == block;
    EXPECT_EQ(DomNode::kElement, node->kind);
    EXPECT_TRUE(node->tag.empty());
    EXPECT_TRUE(node->text.empty());
    EXPECT_TRUE(node->attributes.empty());
    EXPECT_TRUE(node->children.empty());
    EXPECT_EQ(nullptr, node->parent);
    EXPECT_EQ(0u, node->serial);
    EXPECT_EQ(0, node->scrollLeft);
    EXPECT_EQ(0, node->scrollTop);
    EXPECT_EQ(0u, node->indexHint);
    EXPECT_EQ(-1, node->checkedness);
    EXPECT_FALSE(node->checkedChanged);
    EXPECT_EQ(nullptr, node->changedValue);
    EXPECT_EQ(node, node->shared_from_this());
  }
  EXPECT_EQ(64u, inFreedBlocks);
}

TEST(StandInNodePool, AWeakReferenceKeepsTheBlock) {
  const auto drained = Drained();
  std::weak_ptr<DomNode> weak;
  const DomNode* block = nullptr;
  {
    auto node = Worn();
    weak = node->shared_from_this();
    block = node.get();
  }
  EXPECT_TRUE(weak.expired());
  std::vector<std::shared_ptr<DomNode>> made;
  for (int i = 0; i < 256; ++i) made.push_back(stand_in::DomNewNode());
  for (const auto& node : made) EXPECT_NE(block, node.get());
  EXPECT_TRUE(weak.expired());
  weak.reset();
  made.clear();
  // Now freed: the block is the pool's again.
  auto again = stand_in::DomNewNode();
  std::vector<std::shared_ptr<DomNode>> more;
  bool found = again.get() == block;
  for (int i = 0; i < 300 && !found; ++i) {
    more.push_back(stand_in::DomNewNode());
    found = more.back().get() == block;
  }
  EXPECT_TRUE(found);
}

TEST(StandInNodePool, TreesParsedAgainInReusedBlocksAreTheSame) {
  const auto drained = Drained();
  const std::string page =
      "<!doctype html><html lang=pt><head><title>t</title></head><body class=\"a b\">"
      "<div id=x data-long-attribute-name=\"a value longer than the string keeps in place\">text "
      "<b>bold</b><!-- a comment --></div><input type=checkbox checked><select><option>1<option selected>2"
      "</select><table><tr><td>1<td>2</table><p>one<p>two</body></html>";
  std::string first;
  unsigned serial = 1;
  {
    auto root = stand_in::DomParseDocument(page, &serial);
    stand_in::DomWriteHtml(*root, false, &first);
    // Fields changed by script before the tree goes: their blocks are the next tree's.
    std::vector<DomNode*> elements;
    stand_in::DomElements(root.get(), &elements);
    for (DomNode* element : elements) {
      stand_in::DomSetChecked(element, true);
      stand_in::DomSetFieldValue(element, "changed");
      element->scrollTop = 40;
    }
  }
  const size_t reusedBefore = stand_in::DomNodePoolNow().reused;
  for (int round = 0; round < 3; ++round) {
    unsigned again = 1;
    auto root = stand_in::DomParseDocument(page, &again);
    std::string written;
    stand_in::DomWriteHtml(*root, false, &written);
    EXPECT_EQ(first, written);
    if (round == 0) {
      EXPECT_GE(stand_in::DomNodePoolNow().reused - reusedBefore, 20u);
    }
    EXPECT_EQ(serial, again);
    std::vector<DomNode*> elements;
    stand_in::DomElements(root.get(), &elements);
    for (DomNode* element : elements) {
      EXPECT_EQ(0, element->scrollTop) << element->tag;
      EXPECT_EQ(nullptr, element->changedValue) << element->tag;
    }
    DomNode* input = stand_in::DomFindTag(root.get(), "input");
    ASSERT_TRUE(input);
    EXPECT_TRUE(stand_in::DomChecked(*input));
    EXPECT_FALSE(input->checkedChanged);
  }
}

TEST(StandInNodePool, NodesFreedOnOtherThreadsComeBackWhole) {
  constexpr int kThreads = 4;
  constexpr int kNodes = 2000;
  std::vector<std::vector<std::shared_ptr<DomNode>>> made(kThreads);
  for (auto& list : made) {
    for (int i = 0; i < kNodes; ++i) list.push_back(Worn());
  }
  // Each thread frees another's nodes and makes nodes of its own, at once.
  std::vector<std::thread> threads;
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, &wrong, t] {
      std::vector<std::shared_ptr<DomNode>> own;
      for (int i = 0; i < kNodes; ++i) {
        made[(t + 1) % kThreads][static_cast<size_t>(i)].reset();
        own.push_back(stand_in::DomNewNode());
        const DomNode& node = *own.back();
        if (node.kind != DomNode::kElement || !node.tag.empty() || !node.children.empty() || node.serial ||
            node.changedValue) {
          ++wrong[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, wrong[static_cast<size_t>(t)]) << t;
}

TEST(StandInNodePool, KeepsABoundedNumberOfBlocks) {
  {
    std::vector<std::shared_ptr<DomNode>> many;
    for (size_t i = 0; i < stand_in::kDomNodePoolMostKept + 1000; ++i) many.push_back(stand_in::DomNewNode());
  }
  EXPECT_EQ(stand_in::kDomNodePoolMostKept, stand_in::DomNodePoolNow().kept);
}

// Threads that take blocks, mark them as theirs, and give them back at once (the list's lock is only tried:
// some go to the heap and come from it): no block is ever another's while one holds it, and the list
// keeps no more than its bound.
TEST(StandInNodePool, BlocksTakenAndGivenOnSeveralThreadsAtOnceAreNeverShared) {
  constexpr size_t kMost = 8;
  constexpr size_t kSize = 64;
  constexpr int kThreads = 4;
  constexpr int kRounds = 200000;
  stand_in::KeptBlocks blocks(kMost);
  std::vector<int> shared(kThreads, 0);
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&blocks, &shared, &ready, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      for (int i = 0; i < kRounds; ++i) {
        void* held[3];
        for (void*& block : held) {
          block = blocks.Take(kSize);
          auto* marks = static_cast<volatile int*>(block);
          for (size_t k = 0; k < kSize / sizeof(int); ++k) marks[k] = t * kRounds + i;
        }
        for (void* block : held) {
          auto* marks = static_cast<volatile int*>(block);
          for (size_t k = 0; k < kSize / sizeof(int); ++k) {
            if (marks[k] != t * kRounds + i) ++shared[static_cast<size_t>(t)];
          }
          blocks.Give(block, kSize);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, shared[static_cast<size_t>(t)]) << t;
  const stand_in::KeptBlocks::Figures now = blocks.Now();
  EXPECT_LE(now.kept, kMost);
  EXPECT_GT(now.reused, 0u);
  for (size_t left = std::min(now.kept, kMost); left > 0; --left) ::operator delete(blocks.Take(kSize));
}

}  // namespace
