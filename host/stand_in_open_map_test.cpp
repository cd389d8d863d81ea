// The tables of open addressing the bridge keeps its engine objects and its prototypes' members in: each
// answers as a node-based map does through insertions and erasures that collide, wrap around the table's
// end and make it grow.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "host/stand_in/stand_in_open_map.h"
#include "host/stand_in/stand_in_script_bridge.h"

namespace {

using stand_in::DomAccessor;
using stand_in::DomAccessors;
using stand_in::OpenMap;

// Keys 16 bytes apart, as objects of one size lie in a heap.
int* KeyAt(std::vector<int>* storage, size_t index) { return &(*storage)[index * 4]; }

TEST(StandInOpenMapTest, AnswersAsAMapThroughInsertionsAndErasures) {
  std::vector<int> storage(4 * 3000);
  struct Round {
    size_t keys;    // the keys used, from the first
    size_t steps;   // insertions and erasures
    int eraseOneIn; // erasing one step in so many
  };
  // A few keys over and over (every slot probed and shifted), many keys with few erased (growth), and
  // many with half erased (long runs of moved entries).
  const Round rounds[] = {{7, 2000, 2}, {3000, 6000, 5}, {3000, 20000, 2}};
  for (const Round& round : rounds) {
    OpenMap<int*, int> table;
    std::unordered_map<int*, int> expected;
    std::mt19937 random(static_cast<unsigned>(round.keys * 31 + round.steps));
    for (size_t step = 0; step < round.steps; ++step) {
      int* key = KeyAt(&storage, random() % round.keys);
      if (static_cast<int>(random() % round.eraseOneIn) == 0) {
        auto found = table.find(key);
        ASSERT_EQ(found != table.end(), expected.count(key) == 1) << step;
        table.erase(found);
        expected.erase(key);
      } else {
        table[key] = static_cast<int>(step);
        expected[key] = static_cast<int>(step);
      }
      ASSERT_EQ(table.size(), expected.size()) << step;
    }
    for (size_t i = 0; i < round.keys; ++i) {
      int* key = KeyAt(&storage, i);
      const auto found = table.find(key);
      const auto wanted = expected.find(key);
      ASSERT_EQ(found != table.end(), wanted != expected.end()) << i;
      if (found != table.end()) {
        EXPECT_EQ(found->second, wanted->second) << i;
      }
    }
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(KeyAt(&storage, 0)), table.end());
  }
  OpenMap<int*, int> none;
  EXPECT_EQ(none.find(nullptr), none.end());
  EXPECT_EQ(none.count(KeyAt(&storage, 1)), 0u);
}

TEST(StandInOpenMapTest, TheMembersTableFindsEveryAtomItWasGivenAndNoOther) {
  DomAccessors table;
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find(1), table.end());
  // Atoms in a run, as the engine numbers the names it meets, and scattered ones.
  std::vector<JSAtom> atoms;
  for (JSAtom atom = 200; atom < 500; ++atom) atoms.push_back(atom);
  for (JSAtom atom = 1; atom < 100000; atom += 997) atoms.push_back(atom);
  for (size_t i = 0; i < atoms.size(); ++i) table[atoms[i]] = DomAccessor{static_cast<DISPID>(i), i % 3 == 0};
  EXPECT_EQ(table.size(), atoms.size());
  const DomAccessors copy = table;  // an interface's table begins as its parent's
  for (size_t i = 0; i < atoms.size(); ++i) {
    const auto found = copy.find(atoms[i]);
    ASSERT_NE(found, copy.end()) << atoms[i];
    EXPECT_EQ(found->first, atoms[i]);
    EXPECT_EQ(found->second.id, static_cast<DISPID>(i));
    EXPECT_EQ(found->second.method, i % 3 == 0);
  }
  for (JSAtom atom : {JSAtom(150), JSAtom(500), JSAtom(999), JSAtom(JS_ATOM_NULL)}) {
    EXPECT_EQ(copy.count(atom), 0u) << atom;
  }
  // A member given again keeps its one place.
  table[300] = DomAccessor{77, true};
  EXPECT_EQ(table.size(), atoms.size());
  EXPECT_EQ(table.find(300)->second.id, 77);
}

}  // namespace
