// Mutation run of the page engine's HTML and CSS reading: each damaged page
// is read into the element tree, laid out, drawn into a small bitmap and
// written back out. Deep nesting, unclosed tags, huge attributes and bad CSS
// must neither crash, hang nor grow the tree past its bound. Seeds in
// testdata/mutation/html; scripts/mutation-bench.sh runs it long.
#include <gtest/gtest.h>

#include <string>

#include "host/stand_in/stand_in_css.h"
#include "host/stand_in/stand_in_dom.h"
#include "host/stand_in/stand_in_layout.h"
#include "runtime/scoped_handle.h"
#include "runtime/mutation_runner.h"
#include "testing/test_paths.h"

namespace {

const std::string kMutationData = vyncc_testing::TestSourceDir() + "/host/testdata/mutation";

mutation::Verdict ReadPage(const uint8_t* data, size_t size) {
  std::string html(reinterpret_cast<const char*>(data), size);
  unsigned serial = 1;
  std::shared_ptr<stand_in::DomNode> root = stand_in::DomParseDocument(html, &serial);
  if (!root) return mutation::Verdict::kRefused;
  std::vector<stand_in::DomNode*> elements;
  stand_in::DomElements(root.get(), &elements);
  // The tree stays within its bounds whatever the input.
  if (elements.size() > stand_in::kDomMaxNodes + 1) return mutation::Verdict::kForbidden;
  // No resource is fetched: images and style sheets are missing.
  stand_in::PageLayout layout(L"file:///C:/vyncc-mutation/page.htm",
                              [](const std::wstring&, std::string*) { return false; });
  layout.SetRoot(root);
  layout.Layout(320, 240);
  {
    ScopedGdiObject bitmap;
    {
      ScopedWindowDC screen(nullptr);
      bitmap.reset(CreateCompatibleBitmap(screen.get(), 320, 240));
    }
    ScopedBitmapDC dc(nullptr, bitmap.get());
    const RECT area = {0, 0, 320, 240};
    layout.Paint(dc.get(), area, POINT{0, 0});
    std::string cursor;
    layout.SerialAt(20, 20, &cursor);
  }
  // Selectors of every kind matched over the damaged tree.
  for (const char* selectors : {"div p, *:nth-child(2n+1) > span ~ b", "body :empty + *:not(.x)",
                                "[id] *:last-of-type, table td:nth-last-of-type(-n+3)"}) {
    std::vector<stand_in::DomNode*> found;
    stand_in::CssSelect(*stand_in::CssReadTreeSelectors(selectors), root.get(), false, &found);
  }
  // What scripts read and write: the markup of the body, read again.
  if (stand_in::DomNode* body = stand_in::DomFindTag(root.get(), "body")) {
    std::string inner = stand_in::DomInnerHtml(*body);
    stand_in::DomParseFragment(inner, "body", &serial);
  }
  return mutation::Verdict::kAccepted;
}

const mutation::Reader kReaders[] = {{"html", ReadPage, 400}};

TEST(PageEngineMutation, SeedsAreAccepted) { EXPECT_EQ(mutation::SeedsNotAccepted(kMutationData, kReaders), ""); }

TEST(PageEngineMutation, HtmlAndCss) {
  EXPECT_TRUE(mutation::RunsClean(mutation::MakeTarget(kMutationData, kReaders[0])));
}

}  // namespace
