// The vector whose front is taken away without moving the rest answers as a vector does: the same steps
// (added at the end, put before the first or in the middle, taken away from the front, the middle and
// the back, emptied, room reserved) on both leave the same elements, and every element made is let go
// of once.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_front_gap_vector.h"

namespace {

using stand_in::FrontGapVector;

std::vector<std::string> Contents(const FrontGapVector<std::shared_ptr<std::string>>& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(*item);
  return out;
}

std::vector<std::string> Contents(const std::vector<std::shared_ptr<std::string>>& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(*item);
  return out;
}

TEST(StandInFrontGapVector, AnswersAsAVectorDoesStepByStep) {
  std::weak_ptr<std::string> watched;
  {
    FrontGapVector<std::shared_ptr<std::string>> list;
    std::vector<std::shared_ptr<std::string>> model;
    std::mt19937 random(7);
    int made = 0;
    for (int step = 0; step < 20000; ++step) {
      const int what = static_cast<int>(random() % 10);
      const size_t size = model.size();
      if (what <= 2 || size == 0) {
        auto item = std::make_shared<std::string>("n" + std::to_string(made++));
        if (!watched.lock()) watched = item;
        list.push_back(item);
        model.push_back(item);
      } else if (what == 3) {
        auto item = std::make_shared<std::string>("f" + std::to_string(made++));
        EXPECT_EQ(*list.insert(list.begin(), item), item);
        model.insert(model.begin(), item);
      } else if (what == 4) {
        const size_t at = random() % (size + 1);
        auto item = std::make_shared<std::string>("m" + std::to_string(made++));
        EXPECT_EQ(*list.insert(list.begin() + at, item), item);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), item);
      } else if (what <= 6) {
        const auto after = list.erase(list.begin());
        model.erase(model.begin());
        EXPECT_EQ(after, list.begin());
      } else if (what == 7) {
        const size_t at = random() % size;
        const auto after = list.erase(list.begin() + at);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        EXPECT_EQ(static_cast<size_t>(after - list.begin()), at);
      } else if (what == 8) {
        list.erase(list.end() - 1);
        model.pop_back();
      } else if (random() % 50 == 0) {
        list.clear();
        model.clear();
      } else {
        list.reserve(size + random() % 8);
        EXPECT_GE(list.capacity(), size);
      }
      ASSERT_EQ(list.size(), model.size()) << "step " << step;
      if (!model.empty()) {
        ASSERT_EQ(list.front(), model.front()) << "step " << step;
        ASSERT_EQ(list.back(), model.back()) << "step " << step;
        const size_t at = random() % model.size();
        ASSERT_EQ(list[at], model[at]) << "step " << step;
      }
      if (step % 500 == 0) {
        ASSERT_EQ(Contents(list), Contents(model)) << "step " << step;
      }
    }
    EXPECT_EQ(Contents(list), Contents(model));
    EXPECT_EQ(std::vector<std::shared_ptr<std::string>>(list.rbegin(), list.rend()),
              std::vector<std::shared_ptr<std::string>>(model.rbegin(), model.rend()));
    // Moved and swapped lists keep their elements.
    FrontGapVector<std::shared_ptr<std::string>> moved(std::move(list));
    EXPECT_TRUE(list.empty());
    FrontGapVector<std::shared_ptr<std::string>> other;
    other.push_back(std::make_shared<std::string>("other"));
    other.swap(moved);
    EXPECT_EQ(Contents(other), Contents(model));
    EXPECT_EQ(Contents(moved), std::vector<std::string>{"other"});
    model.clear();
  }
  // Every element the lists held was let go of with them.
  EXPECT_TRUE(watched.expired());
}

// Emptied from the front while added at the back, the block stays about the size of what it holds:
// the room freed at the front is taken again.
TEST(StandInFrontGapVector, RoomFreedAtTheFrontIsTakenAgain) {
  FrontGapVector<std::shared_ptr<int>> list;
  for (int i = 0; i < 1000; ++i) list.push_back(std::make_shared<int>(i));
  for (int i = 1000; i < 100000; ++i) {
    list.erase(list.begin());
    list.push_back(std::make_shared<int>(i));
    ASSERT_EQ(*list.front(), i - 999);
  }
  EXPECT_EQ(list.size(), 1000u);
  EXPECT_LE(list.capacity(), 2048u);
  EXPECT_EQ(*list.back(), 99999);
}

}  // namespace
