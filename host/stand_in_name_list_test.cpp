// The names an object gives numbers as they are asked for: the same number for a name however many names
// came after it (the list finds them one by one while it is short, then through a table), none for a
// name not asked before unless it is to be made, and each number's name.
#include <gtest/gtest.h>

#include <string>

#include "host/stand_in/stand_in_name_list.h"

namespace {

TEST(StandInNameListTest, ANameKeepsItsNumberAsTheListGrows) {
  // Short lists (read one by one), one at the size the table is made at, and long ones.
  for (const int count : {1, 8, 9, 10, 300}) {
    SCOPED_TRACE(count);
    stand_in::NameList names;
    EXPECT_EQ(names.Find(L"absent", false), 0);
    for (int i = 0; i < count; ++i) {
      const std::wstring name = L"name" + std::to_wstring(i);
      EXPECT_EQ(names.Find(name.c_str(), false), 0);
      EXPECT_EQ(names.Find(name.c_str()), i + 1);
      // Every name asked before still has its number.
      for (int j = 0; j <= i; j += 1 + i / 7) {
        EXPECT_EQ(names.Find((L"name" + std::to_wstring(j)).c_str(), false), j + 1);
      }
    }
    EXPECT_EQ(names.Count(), static_cast<size_t>(count));
    EXPECT_EQ(names.Find(L"Name0", false), 0);  // in its case only
    for (int i = 0; i < count; ++i) ASSERT_EQ(*names.Name(i + 1), L"name" + std::to_wstring(i));
    EXPECT_EQ(names.Name(0), nullptr);
    EXPECT_EQ(names.Name(count + 1), nullptr);
    EXPECT_EQ(names.Find(L"made last"), count + 1);
    EXPECT_EQ(*names.Name(count + 1), L"made last");
  }
}

}  // namespace
