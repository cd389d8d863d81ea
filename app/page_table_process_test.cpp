// The started program (VYNCC.exe) lays a page of tables out as the browsers
// do: the page of tables the layout is measured with (host/testdata/
// reference/tables.html: widths shared among columns, fixed and percentage
// columns, table-layout: fixed, collapsed borders, cells' heights and
// vertical alignment, spanning cells, captions) reports every element's
// box through getBoundingClientRect after onload, and chromium headless
// lays the same page out in a view of the program's size: every box agrees
// within 2 px. So does the page of words (host/testdata/reference/
// words.html), each word as wide as chromium's within 1 px.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"

namespace {

using program_run::ScratchFolder;

constexpr DWORD kRunTimeoutMs = 30000;

// What the page adds to the fixture's head: it shows the window and, once
// loaded, logs the view's size and each element's box ("tag left top right
// bottom", the body first, then the elements in it in document order).
const char kReport[] =
    "<script type=\"text/javascript\">\r\n"
    "window.external.VYNShowWindow(true);\r\n"
    "window.onload = function () {\r\n"
    "  var x = window.external, all = [document.body], list = document.body.getElementsByTagName('*'), i, r;\r\n"
    "  for (i = 0; i < list.length; i++) all.push(list[i]);\r\n"
    "  x.VYNLog('[PAGE] view ' + document.documentElement.clientWidth + ' ' + document.documentElement.clientHeight);\r\n"
    "  for (i = 0; i < all.length; i++) {\r\n"
    "    r = all[i].getBoundingClientRect();\r\n"
    "    x.VYNLog('[PAGE] ' + all[i].tagName.toLowerCase() + ' ' + [r.left, r.top, r.right, r.bottom].join(' '));\r\n"
    "  }\r\n"
    "  x.VYNCCExit(0);\r\n"
    "};\r\n"
    "</script>\r\n";

// True when two "tag left top right bottom" lines name the same tag and
// their edges lie within 2 px of each other.
bool SameBox(const std::string& ours, const std::string& theirs) {
  std::istringstream a(ours), b(theirs);
  std::string tagA, tagB;
  a >> tagA;
  b >> tagB;
  if (tagA != tagB) return false;
  for (int edge = 0; edge < 4; ++edge) {
    double x = 0, y = 0;
    if (!(a >> x) || !(b >> y) || std::fabs(x - y) > 2.0) return false;
  }
  return true;
}

// Lays a fixture page of host/testdata/reference out in the started program
// and in chromium headless in a view of the program's size: each renderer's
// box lines, the body first ("tag left top right bottom").
void LayOutInBoth(const std::string& fixture, std::vector<std::string>* ours, std::vector<std::string>* theirs,
                  std::string* view) {
  std::string page;
  ASSERT_TRUE(host_tools::ReadWholeFile(vyncc_testing::TestSourceDir() + "/host/testdata/reference/" + fixture, &page));
  const size_t head = page.find("</head>");
  ASSERT_NE(head, std::string::npos);
  page.insert(head, kReport);
  ScratchFolder folder("tables");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Tables\r\n\tid: 16\r\n");
  program_run::WriteBytes(folder / "main.htm", page);
  const std::string log = program_run::RunPageToEnd(folder, kRunTimeoutMs);
  std::vector<std::string> lines = program_run::PageLines(log);
  ASSERT_GT(lines.size(), 1u) << log;
  int width = 0, height = 0;
  ASSERT_EQ(2, sscanf(lines[0].c_str(), "view %d %d", &width, &height)) << lines[0];
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  *view = std::to_string(width) + "x" + std::to_string(height);
  ours->assign(lines.begin() + 1, lines.end());

  // Chromium's boxes of the same page in a view of that size.
  std::string output;
  ASSERT_TRUE(host_tools::RunHostShell(
      "python3 '" +
          host_tools::UnixPathOf(vyncc_testing::TestSourceDir() + "/host/testdata/reference/chromium_boxes.py") +
          "' " + std::to_string(width) + " " + std::to_string(height) + " '" +
          host_tools::UnixPathOf(folder / "main.htm") + "' 2>/dev/null",
      &output));
  std::istringstream read(output);
  std::string line;
  while (std::getline(read, line) && line != "end") {
    if (!line.empty() && line.compare(0, 5, "page ") != 0) theirs->push_back(line);
  }
  ASSERT_EQ(line, "end") << "chromium headless gave no boxes (is Debian's chromium installed?)";
  ASSERT_EQ(ours->size(), theirs->size()) << "the two renderers read different element trees";
}

TEST(PageTableProcess, ATablesPageIsLaidOutAsChromiumLaysItOut) {
  std::vector<std::string> ours, theirs;
  std::string view;
  LayOutInBoth("tables.html", &ours, &theirs, &view);
  if (HasFatalFailure()) return;
  size_t agree = 0;
  for (size_t i = 0; i < theirs.size(); ++i) {
    if (SameBox(ours[i], theirs[i])) {
      ++agree;
    } else {
      ADD_FAILURE() << "element " << i << ": ours " << ours[i] << ", chromium " << theirs[i];
    }
  }
  std::printf("[ FIGURES  ] %zu of %zu boxes agree within 2 px in a view of %s\n", agree, theirs.size(), view.c_str());
}

// The words page (families pages name, 9 to 16 px, regular and bold, each
// word a span) in the started program: every word as wide as chromium sets
// it, within a pixel.
TEST(PageTableProcess, EveryWordIsAsWideAsChromiumSetsIt) {
  std::vector<std::string> ours, theirs;
  std::string view;
  LayOutInBoth("words.html", &ours, &theirs, &view);
  if (HasFatalFailure()) return;
  size_t words = 0, within = 0;
  double largest = 0;
  for (size_t i = 0; i < theirs.size(); ++i) {
    std::istringstream a(ours[i]), b(theirs[i]);
    std::string tagA, tagB;
    double leftA = 0, topA = 0, rightA = 0, leftB = 0, topB = 0, rightB = 0;
    a >> tagA >> leftA >> topA >> rightA;
    b >> tagB >> leftB >> topB >> rightB;
    ASSERT_EQ(tagA, tagB) << i;
    if (tagA != "span") continue;
    ++words;
    const double difference = std::fabs((rightA - leftA) - (rightB - leftB));
    largest = std::max(largest, difference);
    if (difference <= 1.0) {
      ++within;
    } else {
      ADD_FAILURE() << "element " << i << ": ours " << ours[i] << ", chromium " << theirs[i];
    }
  }
  EXPECT_GT(words, 0u);
  std::printf(
      "[ FIGURES  ] %zu of %zu words within 1 px of chromium's width (largest difference %.2f px) in a view of %s\n",
      within, words, largest, view.c_str());
}

}  // namespace
