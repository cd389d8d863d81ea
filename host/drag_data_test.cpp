// Drag-and-drop data: a page's drag answer, the data object it makes and
// the reading of dropped data, as a drop target sees it.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "host/drag_data.h"

namespace {

struct DragDataTest : ::testing::Test {
  void SetUp() override { OleInitialize(nullptr); }
  void TearDown() override { OleUninitialize(); }
};

// What a drop target receives from a page's drag.
std::vector<std::string> Dropped(const std::string& answer, DWORD* effect) {
  DragPayload payload;
  EXPECT_TRUE(ParseDragStartAnswer(answer, &payload)) << answer;
  IDataObject* data = CreateDragDataObject(payload);
  *effect = QueryDropEffect(data, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  std::vector<std::string> items;
  EXPECT_TRUE(ReadDroppedData(data, *effect, &items)) << answer;
  data->Release();
  return items;
}

TEST_F(DragDataTest, FileListsDropAsOneStringPerFile) {
  DWORD effect = 0;
  std::vector<std::string> items =
      Dropped("1, x, \"C:\\one file.txt\",\"C:\\two,three.txt\"", &effect);
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ("C:\\one file.txt", items[0]);
  EXPECT_EQ("C:\\two,three.txt", items[1]);
}

TEST_F(DragDataTest, LinksAndTextsDropAsOneString) {
  DWORD effect = 0;
  EXPECT_EQ(std::vector<std::string>{"Site<http://127.0.0.1/a>"},
            Dropped("2,,Site.url<http://127.0.0.1/a>", &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_MOVE), effect);
  EXPECT_EQ(std::vector<std::string>{"http://127.0.0.1/b"}, Dropped("2,,http://127.0.0.1/b", &effect));
  EXPECT_EQ(std::vector<std::string>{"word"}, Dropped("4, anything, word", &effect));
  EXPECT_EQ(DWORD(DROPEFFECT_LINK), effect);
}

TEST_F(DragDataTest, AnswersThatStartNoDrag) {
  DragPayload payload;
  EXPECT_FALSE(ParseDragStartAnswer("", &payload));
  EXPECT_FALSE(ParseDragStartAnswer("4 word", &payload));
  ASSERT_TRUE(ParseDragStartAnswer("4,", &payload));
  EXPECT_EQ(DWORD(kDragKindText), payload.kind);
  EXPECT_EQ("", payload.data);
  ASSERT_TRUE(ParseDragStartAnswer("9,,x", &payload));
  EXPECT_EQ(0u, payload.kind);
  std::string huge = "1,," + std::string(kDragFileListLimit, 'a');
  EXPECT_FALSE(ParseDragStartAnswer(huge, &payload));
  // Nothing offered: no effect, and a drop reads nothing.
  IDataObject* data = CreateDragDataObject(DragPayload());
  EXPECT_EQ(0u, QueryDropEffect(data, 7));
  std::vector<std::string> items;
  EXPECT_FALSE(ReadDroppedData(data, DROPEFFECT_COPY, &items));
  data->Release();
}

TEST_F(DragDataTest, DataObjectOffersItsFormatsOnly) {
  DragPayload payload;
  ASSERT_TRUE(ParseDragStartAnswer("4,,text", &payload));
  IDataObject* data = CreateDragDataObject(payload);
  IEnumFORMATETC* formats = nullptr;
  ASSERT_EQ(S_OK, data->EnumFormatEtc(DATADIR_GET, &formats));
  FORMATETC list[3] = {};
  ULONG fetched = 0;
  EXPECT_EQ(S_FALSE, formats->Next(3, list, &fetched));
  ASSERT_EQ(1u, fetched);
  EXPECT_EQ(CLIPFORMAT(CF_HDROP), list[0].cfFormat);
  formats->Release();
  EXPECT_EQ(E_NOTIMPL, data->EnumFormatEtc(DATADIR_SET, &formats));
  FORMATETC drop = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  EXPECT_EQ(DV_E_FORMATETC, data->GetData(&drop, &medium));
  EXPECT_EQ(DWORD(DROPEFFECT_LINK), QueryDropEffect(data, 7));
  EXPECT_EQ(0u, QueryDropEffect(data, DROPEFFECT_COPY));
  data->Release();
}

TEST_F(DragDataTest, WideFileListsFromOtherProgramsAreRead) {
  // A DROPFILES block as the shell makes it: wide names.
  const wchar_t names[] = L"C:\\a.txt\0C:\\b.txt\0";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + sizeof(names) + 2);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names, sizeof(names));
  GlobalUnlock(block);
  EXPECT_EQ((std::vector<std::string>{"C:\\a.txt", "C:\\b.txt"}), ReadDropFiles(block));
  // A list offset beyond the block reads nothing.
  drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = 100000;
  GlobalUnlock(block);
  EXPECT_TRUE(ReadDropFiles(block).empty());
  GlobalFree(block);
}

}  // namespace
