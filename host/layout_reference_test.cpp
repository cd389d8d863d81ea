// The layout measured against a reference renderer: each fixture page of
// host/testdata/reference (one concern each, in DejaVu Sans) and the sample
// dialer's page are laid out by the page engine and by chromium headless in
// a view of the same size, and every element's border box (the body and
// everything in it) must agree within 2 px; every word of the words page
// (families the pages name, 9 to 16 px, regular and bold, a word a span)
// must be as wide as chromium's within 1 px. Chromium is started once for
// all the pages (host/testdata/reference/chromium_boxes.py); the figures of
// each page are printed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_layout.h"
#include "runtime/host_tool_test_util.h"
#include "testing/test_paths.h"

namespace {

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr double kTolerance = 2.0;

const char* const kFixtures[] = {
    "positioned",     "floats",    "overflow",       "lists",           "tables",         "inline_blocks",
    "css3_boxes",     "selectors", "media",          "forms",           "text",           "cases",
    "vertical_align", "quirks",    "quirks_percent", "percent_heights", "limited_quirks", "blocks_in_inlines",
    "empty_blocks",   "font_fallback",  "split_inlines",  "negative_margins", "cleared_and_items",
    "field_sizes",    "em_lengths"};

// Pages of Bootstrap 3's components (its own style sheet, in
// host/testdata/reference/bootstrap), each laid out in two views whose
// widths fall on either side of its grid's smallest step, and in each after
// being laid out in the other (a window resized).
const char* const kBootstrapPages[] = {"bootstrap_layout", "bootstrap_components"};
constexpr int kBootstrapWidths[] = {634, 1000};

// A page laid out in a view of a width, after one of another width (0: none).
struct Case {
  std::string page;
  int width = kViewWidth;
  int resizedFrom = 0;
};

struct Box {
  std::string tag;
  std::string text;  // ours: the element's text
  bool laidOut = false;
  double left = 0, top = 0, right = 0, bottom = 0;
};
using Boxes = std::vector<Box>;

std::string FixtureFolder() { return vyncc_testing::TestSourceDir() + "/host/testdata/reference/"; }

// The sample dialer's page as a page author's test copy: the font its macro
// names is DejaVu Sans, and its scripts and behaviour elements (which talk
// to the program) are left out, so that both renderers lay out the markup
// and styles alone. Written into the build folder.
std::string SampleCopy() {
  static std::string path;
  if (!path.empty()) return path;
  std::string html;
  if (!host_tools::ReadWholeFile(vyncc_testing::TestSourceDir() + "/resources/sample/Loader.html", &html)) return {};
  for (size_t at; (at = html.find("%vynsystemfontname%")) != std::string::npos;) {
    html.replace(at, strlen("%vynsystemfontname%"), "'DejaVu Sans'");
  }
  for (size_t at; (at = html.find("<script")) != std::string::npos;) {
    size_t end = html.find("</script>", at);
    if (end == std::string::npos) break;
    html.erase(at, end + strlen("</script>") - at);
  }
  for (size_t at; (at = html.find("<VYN:")) != std::string::npos;) {
    size_t end = html.find('>', at);
    if (end == std::string::npos) break;
    html.erase(at, end + 1 - at);
  }
  const std::string made = vyncc_testing::TestBinaryDir() + "/sample_dialer_reference.html";
  if (!host_tools::WriteWholeFile(made, html.data(), html.size())) return {};
  path = made;
  return path;
}

constexpr char kSample[] = "sample_dialer";

// The words page is measured word by word: each word's width against
// chromium's.
constexpr char kWords[] = "words";

// The pages whose every box is compared, each in the views it is laid out in.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const char* name : kFixtures) cases.push_back({name});
  cases.push_back({kSample});
  for (const char* name : kBootstrapPages) {
    for (int width : kBootstrapWidths) {
      cases.push_back({name, width});
      for (int from : kBootstrapWidths) {
        if (from != width) cases.push_back({name, width, from});
      }
    }
  }
  return cases;
}

// Every page chromium lays out in a view of a width.
std::vector<std::string> PageNamesAt(int width) {
  std::vector<std::string> names;
  for (const Case& one : Cases()) {
    if (one.width == width && one.resizedFrom == 0) names.push_back(one.page);
  }
  if (width == kViewWidth) names.push_back(kWords);
  return names;
}

// The Windows path of a page.
std::string PathOf(const std::string& name) {
  return name == kSample ? SampleCopy() : FixtureFolder() + name + ".html";
}

// Chromium's boxes of every page in a view of a width, by page name; read
// once for all tests (one chromium per width).
const std::map<std::string, Boxes>& ReferenceBoxes(int width) {
  static std::map<int, std::map<std::string, Boxes>> byWidth;
  static std::map<int, bool> read;
  std::map<std::string, Boxes>& boxes = byWidth[width];
  if (read[width]) return boxes;
  read[width] = true;
  std::string command = "python3 '" + host_tools::UnixPathOf(FixtureFolder() + "chromium_boxes.py") + "' " +
                        std::to_string(width) + " " + std::to_string(kViewHeight);
  std::map<std::string, std::string> byPath;
  for (const std::string& name : PageNamesAt(width)) {
    std::string unixPath = host_tools::UnixPathOf(PathOf(name));
    byPath[unixPath] = name;
    command += " '" + unixPath + "'";
  }
  std::string output;
  if (!host_tools::RunHostShell(command + " 2>/dev/null", &output)) return boxes;
  std::istringstream lines(output);
  std::string line;
  Boxes* current = nullptr;
  bool ended = false;
  while (std::getline(lines, line)) {
    if (line.compare(0, 5, "page ") == 0) {
      current = &boxes[byPath[line.substr(5)]];
      continue;
    }
    if (line == "end") ended = true;
    if (!current || line.empty() || ended) continue;
    std::istringstream fields(line);
    Box box;
    std::string first;
    fields >> box.tag >> first;
    if (first != "-") {
      box.laidOut = true;
      box.left = atof(first.c_str());
      fields >> box.top >> box.right >> box.bottom;
    }
    current->push_back(box);
  }
  if (!ended) boxes.clear();
  return boxes;
}

// The engine's boxes of a page, in the same order.
// The page's address as the engine sees it: its linked files (style sheets)
// are read from the fixture folder.
constexpr wchar_t kPageFolder[] = L"file:///C:/pages/";

bool FetchFixtureFile(const std::wstring& url, std::string* bytes) {
  const size_t folder = wcslen(kPageFolder);
  if (url.compare(0, folder, kPageFolder) != 0) return false;
  std::string relative;
  for (size_t i = folder; i < url.size(); ++i) {
    if (url[i] > 0x7e || url[i] == L'\\' || (url[i] == L'.' && i + 1 < url.size() && url[i + 1] == L'.')) return false;
    relative += static_cast<char>(url[i]);
  }
  return host_tools::ReadWholeFile(FixtureFolder() + relative, bytes);
}

// A page laid out by the engine, with its elements from the body on in
// document order.
struct LaidOutPage {
  std::shared_ptr<stand_in::DomNode> root;
  std::unique_ptr<stand_in::PageLayout> layout;
  std::vector<stand_in::DomNode*> elements;
};

bool LayOut(const std::string& path, int width, int resizedFrom, LaidOutPage* page) {
  std::string html;
  if (!host_tools::ReadWholeFile(path, &html)) return false;
  unsigned serial = 1;
  stand_in::DomMode mode = stand_in::DomMode::kStandards;
  page->root = stand_in::DomParseDocument(html, &serial, &mode);
  page->layout.reset(new stand_in::PageLayout(std::wstring(kPageFolder) + L"page.htm", FetchFixtureFile));
  page->layout->SetRoot(page->root, mode);
  if (resizedFrom) page->layout->Layout(resizedFrom, kViewHeight);
  page->layout->Layout(width, kViewHeight);
  stand_in::DomElements(stand_in::DomFindTag(page->root.get(), "body"), &page->elements);
  return true;
}

Boxes OurBoxes(const std::string& path, int width, int resizedFrom) {
  Boxes out;
  LaidOutPage page;
  if (!LayOut(path, width, resizedFrom, &page)) return out;
  for (stand_in::DomNode* element : page.elements) {
    Box box;
    box.tag = element->tag;
    box.text = element->TextContent();
    RECT rect;
    if (page.layout->BoxOf(element->serial, &rect)) {
      box.laidOut = true;
      box.left = rect.left;
      box.top = rect.top;
      box.right = rect.right;
      box.bottom = rect.bottom;
    }
    out.push_back(box);
  }
  return out;
}

bool Agree(const Box& ours, const Box& theirs) {
  if (ours.tag != theirs.tag || ours.laidOut != theirs.laidOut) return false;
  if (!ours.laidOut) return true;
  return std::fabs(ours.left - theirs.left) <= kTolerance && std::fabs(ours.top - theirs.top) <= kTolerance &&
         std::fabs(ours.right - theirs.right) <= kTolerance && std::fabs(ours.bottom - theirs.bottom) <= kTolerance;
}

std::string Describe(const Box& box) {
  if (!box.laidOut) return box.tag + " (no box)";
  char text[128];
  std::snprintf(text, sizeof(text), "%s %.1f,%.1f %.1fx%.1f", box.tag.c_str(), box.left, box.top,
                box.right - box.left, box.bottom - box.top);
  return text;
}

// Boxes that still differ from chromium's, by page and element (in
// document order from the body), and why. A box listed here that comes to
// agree is reported, so that the list shrinks as the layout is mended.
struct KnownDifference {
  const char* page;
  int width;  // the view's width (0: any)
  std::vector<size_t> elements;
  const char* why;
};
const std::vector<KnownDifference>& KnownDifferences() {
  static const std::vector<KnownDifference> known = {
      {"blocks_in_inlines", 0, {26}, "chromium's parser opens a prefixed element written self-closed (the control's "
                                     "keeps it empty, as ours does): there it holds what follows"},
  };
  return known;
}

const char* KnownWhy(const std::string& page, int width, size_t element) {
  for (const KnownDifference& known : KnownDifferences()) {
    if (page == known.page && (known.width == 0 || known.width == width) &&
        std::find(known.elements.begin(), known.elements.end(), element) != known.elements.end()) {
      return known.why;
    }
  }
  return nullptr;
}

class LayoutReferenceTest : public testing::TestWithParam<Case> {};

TEST_P(LayoutReferenceTest, EveryBoxAgreesWithChromium) {
  const Case& one = GetParam();
  const std::string& name = one.page;
  const std::string path = PathOf(name);
  ASSERT_FALSE(path.empty()) << "the page could not be prepared";
  const std::map<std::string, Boxes>& reference = ReferenceBoxes(one.width);
  ASSERT_FALSE(reference.empty()) << "chromium headless gave no boxes (is Debian's chromium installed?)";
  auto found = reference.find(name);
  ASSERT_NE(found, reference.end());
  const Boxes& theirs = found->second;
  const Boxes ours = OurBoxes(path, one.width, one.resizedFrom);
  ASSERT_EQ(ours.size(), theirs.size()) << "the two renderers read different element trees";
  size_t agree = 0;
  std::string differ, known;
  for (size_t i = 0; i < ours.size(); ++i) {
    const std::string line =
        "  element " + std::to_string(i) + ": ours " + Describe(ours[i]) + ", chromium " + Describe(theirs[i]) + "\n";
    const char* why = KnownWhy(name, one.width, i);
    if (Agree(ours[i], theirs[i])) {
      ++agree;
      if (why) std::printf("[ NOTE     ] %s element %zu now agrees: take it off the known differences\n", name.c_str(), i);
    } else if (why) {
      known += line + "    (" + why + ")\n";
    } else {
      differ += line;
    }
  }
  std::printf("[ FIGURES  ] %s at %d px%s: %zu of %zu boxes agree within 2 px\n%s", name.c_str(), one.width,
              one.resizedFrom ? (" after " + std::to_string(one.resizedFrom) + " px").c_str() : "", agree,
              ours.size(), known.c_str());
  EXPECT_TRUE(differ.empty()) << "boxes that differ from chromium's:\n" << differ;
}

// Each word of the words page as wide as chromium sets it, within a pixel:
// the glyphs' advances as the font designs them, kerned and added up
// unrounded, the sum rounded once.
TEST(TextWidthReferenceTest, EveryWordWithinAPixelOfChromium) {
  const std::map<std::string, Boxes>& reference = ReferenceBoxes(kViewWidth);
  ASSERT_FALSE(reference.empty()) << "chromium headless gave no boxes (is Debian's chromium installed?)";
  auto found = reference.find(kWords);
  ASSERT_NE(found, reference.end());
  const Boxes& theirs = found->second;
  const Boxes ours = OurBoxes(PathOf(kWords), kViewWidth, 0);
  ASSERT_EQ(ours.size(), theirs.size()) << "the two renderers read different element trees";
  size_t words = 0, within = 0;
  double sum = 0, largest = 0;
  std::string differ;
  std::string line;  // the words of the line being read, by their differences
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].tag == "div") {
      if (!line.empty()) std::printf("%s\n", line.c_str());
      line = "[ FIGURES  ] line " + std::to_string(i) + ":";
      continue;
    }
    if (ours[i].tag != "span" || !ours[i].laidOut || !theirs[i].laidOut) continue;
    const double width = ours[i].right - ours[i].left, theirWidth = theirs[i].right - theirs[i].left;
    const double difference = width - theirWidth;
    char figure[64];
    std::snprintf(figure, sizeof(figure), " %+.1f", difference);
    line += figure;
    ++words;
    sum += std::fabs(difference);
    largest = std::max(largest, std::fabs(difference));
    if (std::fabs(difference) <= 1.0) {
      ++within;
    } else {
      char text[160];
      std::snprintf(text, sizeof(text), "  element %zu \"%s\": ours %.0f px, chromium %.2f px\n", i,
                    ours[i].text.c_str(), width, theirWidth);
      differ += text;
    }
  }
  if (!line.empty()) std::printf("%s\n", line.c_str());
  ASSERT_GT(words, 0u);
  std::printf(
      "[ FIGURES  ] words: %zu of %zu within 1 px of chromium's width; mean difference %.2f px, largest %.2f px\n",
      within, words, sum / static_cast<double>(words), largest);
  EXPECT_TRUE(differ.empty()) << "words whose width differs from chromium's by more than 1 px:\n" << differ;
}

// Each element's boxes one by one (getClientRects) as chromium gives them,
// within 2 px, on the page of inline elements split around blocks: a part
// on each line with its start edge on the first only and its end edge on
// the last only, and the blocks between them.
TEST(ClientRectsReferenceTest, EveryPartOfAnInlineSplitAroundBlocksAgreesWithChromium) {
  const std::string path = PathOf("split_inlines");
  std::string output;
  ASSERT_TRUE(host_tools::RunHostShell("python3 '" + host_tools::UnixPathOf(FixtureFolder() + "chromium_boxes.py") +
                                           "' --parts " + std::to_string(kViewWidth) + " " +
                                           std::to_string(kViewHeight) + " '" + host_tools::UnixPathOf(path) +
                                           "' 2>/dev/null",
                                       &output));
  std::vector<std::pair<std::string, std::vector<RECT>>> theirs;  // tag, parts (in hundredths of a pixel)
  std::istringstream lines(output);
  std::string line;
  bool ended = false;
  while (std::getline(lines, line)) {
    if (line == "end") ended = true;
    if (ended || line.empty() || line.compare(0, 5, "page ") == 0) continue;
    std::istringstream fields(line);
    std::pair<std::string, std::vector<RECT>> element;
    size_t count = 0;
    fields >> element.first >> count;
    for (size_t i = 0; i < count; ++i) {
      double l = 0, t = 0, r = 0, b = 0;
      fields >> l >> t >> r >> b;
      element.second.push_back({std::lround(l * 100), std::lround(t * 100), std::lround(r * 100), std::lround(b * 100)});
    }
    theirs.push_back(element);
  }
  ASSERT_TRUE(ended) << "chromium headless gave no boxes (is Debian's chromium installed?)";
  LaidOutPage page;
  ASSERT_TRUE(LayOut(path, kViewWidth, 0, &page));
  ASSERT_EQ(page.elements.size(), theirs.size()) << "the two renderers read different element trees";
  std::string differ;
  size_t parts = 0, agree = 0;
  for (size_t i = 0; i < theirs.size(); ++i) {
    std::vector<RECT> ours;
    page.layout->PartsOf(page.elements[i]->serial, &ours);
    const std::vector<RECT>& expected = theirs[i].second;
    parts += expected.size();
    std::string described = "  element " + std::to_string(i) + " " + theirs[i].first + ": ours";
    for (const RECT& r : ours) {
      described += " " + std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
                   std::to_string(r.bottom);
    }
    described += "; chromium";
    bool same = ours.size() == expected.size();
    for (size_t j = 0; j < expected.size(); ++j) {
      const RECT& e = expected[j];
      char text[96];
      std::snprintf(text, sizeof(text), " %.1f,%.1f-%.1f,%.1f", e.left / 100.0, e.top / 100.0, e.right / 100.0,
                    e.bottom / 100.0);
      described += text;
      if (j >= ours.size()) continue;
      const bool within = std::fabs(ours[j].left - e.left / 100.0) <= kTolerance &&
                        std::fabs(ours[j].top - e.top / 100.0) <= kTolerance &&
                        std::fabs(ours[j].right - e.right / 100.0) <= kTolerance &&
                        std::fabs(ours[j].bottom - e.bottom / 100.0) <= kTolerance;
      agree += within ? 1 : 0;
      same = same && within;
    }
    if (!same) differ += described + "\n";
  }
  std::printf("[ FIGURES  ] split_inlines: %zu of %zu boxes of elements agree within 2 px\n", agree, parts);
  EXPECT_TRUE(differ.empty()) << "elements whose boxes differ from chromium's:\n" << differ;
}

INSTANTIATE_TEST_SUITE_P(Pages, LayoutReferenceTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           const Case& one = info.param;
                           if (one.width == kViewWidth && !one.resizedFrom) return one.page;
                           return one.page + "_" + std::to_string(one.width) +
                                  (one.resizedFrom ? "_after_" + std::to_string(one.resizedFrom) : std::string());
                         });

}  // namespace
