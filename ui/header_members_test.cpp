/*
 * Drives the header members against a real header control, much as a script call would: Args packs
 * the arguments, HeaderInvokeMember runs the member, and the answer is read back from a VARIANT.
 * The fixture builds a fresh header inside an owner window that is never shown, so no state passes
 * from one test to the next. The drawing test adds its columns by message, writes the sort
 * properties itself and samples pixels of a canvas, so it exercises HeaderDrawSortMark without the
 * member calls.
 */
#include "ui/header_members.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <oleauto.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/skin_test_support.h"

namespace {

// Script arguments in call order, kept as DISPPARAMS wants them.
class Args {
 public:
  Args(std::initializer_list<VARIANT> values) : values_(values.begin(), values.end()) {
    std::reverse(values_.begin(), values_.end());
    // Points into the vector's storage, so values_ must not grow or be reassigned after this.
    params_.rgvarg = values_.data();
    params_.cArgs = static_cast<UINT>(values_.size());
  }
  ~Args() {
    // Args owns the variants it was given, including the strings from Str, so a test must not
    // clear them itself.
    for (VARIANT& v : values_) VariantClear(&v);
  }
  const DISPPARAMS* get() const { return &params_; }

 private:
  std::vector<VARIANT> values_;
  DISPPARAMS params_ = {};
};

VARIANT Int(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
VARIANT Str(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

std::vector<std::wstring> ArrayTexts(VARIANT* result) {
  std::vector<std::wstring> texts;
  // Any other type gives an empty list, which then fails the comparison in the test.
  if (result->vt != (VT_ARRAY | VT_VARIANT)) return texts;
  LONG low = 0, high = -1;
  SafeArrayGetLBound(result->parray, 1, &low);
  SafeArrayGetUBound(result->parray, 1, &high);
  // Safe array bounds are inclusive; the starting values 0 and -1 make the loop run zero times if
  // the bounds cannot be read.
  for (LONG i = low; i <= high; ++i) {
    VARIANT item, text;
    VariantInit(&item);
    VariantInit(&text);
    SafeArrayGetElement(result->parray, &i, &item);
    // Numbers are turned into text so that a column's name, width and param compare as one list:
    // 120 becomes "120".
    VariantChangeType(&text, &item, 0, VT_BSTR);
    // A null BSTR stands for an empty string and cannot be handed to std::wstring.
    texts.push_back(text.bstrVal ? text.bstrVal : L"");
    VariantClear(&item);
    VariantClear(&text);
  }
  return texts;
}

class HeaderMembersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list view class set also registers the header control's class.
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    owner_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 40, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    header_ = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 24, owner_,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(header_, nullptr);
    VariantInit(&result_);
  }
  void TearDown() override {
    VariantClear(&result_);
    // Destroying the owner also destroys its child, the header.
    DestroyWindow(owner_);
  }
  HRESULT Call(LONG member, const Args& args) {
    // The last answer may own an array, which has to be freed before the variant is reused.
    VariantClear(&result_);
    return HeaderInvokeMember(header_, member, DISPATCH_METHOD, args.get(), &result_);
  }

  HWND owner_ = nullptr, header_ = nullptr;
  VARIANT result_;
};

TEST_F(HeaderMembersTest, ColumnsAreAddedReadAndChanged) {
  ASSERT_EQ(Call(kHeaderAddColumn, Args{Int(0), Str(L"Name"), Int(120), Int(7)}), S_OK);
  EXPECT_EQ(result_.lVal, 0);
  ASSERT_EQ(Call(kHeaderGetColumn, Args{Int(0)}), S_OK);
  EXPECT_EQ(ArrayTexts(&result_), (std::vector<std::wstring>{L"Name", L"120", L"7"}));
  Call(kHeaderSetColumnWidth, Args{Int(0), Int(80)});
  EXPECT_EQ(result_.lVal, 0);
  Call(kHeaderSetColumnText, Args{Int(0), Str(L"Nome")});
  Call(kHeaderSetColumnParam, Args{Int(0), Int(9)});
  Call(kHeaderGetColumn, Args{Int(0)});
  // The three setters each send one mask bit, so no change undid another.
  EXPECT_EQ(ArrayTexts(&result_), (std::vector<std::wstring>{L"Nome", L"80", L"9"}));
  Call(kHeaderGetColumn, Args{Int(5)});
  // Column 5 does not exist, so the answer is the lone failure value, not three entries.
  EXPECT_EQ(ArrayTexts(&result_), std::vector<std::wstring>{L"2"});
  Call(kHeaderSetColumnWidth, Args{Int(5), Int(10)});
  EXPECT_NE(result_.lVal, 0);
}

TEST_F(HeaderMembersTest, SortMarkIsSetAndCleared) {
  // The header has no columns here: the sort member stores its state without checking that column
  // 2 exists.
  Call(kHeaderSetSort, Args{Int(2), Int(1)});
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(header_, kHeaderSortedProp)), 3);
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropA(header_, kHeaderSortedModeProp)), 1);
  Call(kHeaderSetSort, Args{Int(2), Int(0)});
  EXPECT_EQ(GetPropA(header_, kHeaderSortedProp), nullptr);
  EXPECT_EQ(GetPropA(header_, kHeaderSortedModeProp), nullptr);
}

TEST_F(HeaderMembersTest, WrongCallsAreRefused) {
  EXPECT_EQ(Call(kHeaderAddColumn, Args{Int(0), Str(L"x"), Int(1)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(kHeaderInitialize, Args{}), DISP_E_BADPARAMCOUNT);
  // One argument is the right count for the get member, so this refusal can only come from the
  // call kind.
  Args one{Int(0)};
  EXPECT_EQ(HeaderInvokeMember(header_, kHeaderGetColumn, DISPATCH_PROPERTYGET, one.get(), &result_),
            DISP_E_MEMBERNOTFOUND);
  // The number just past the last member; the range is checked before the argument count.
  EXPECT_EQ(HeaderInvokeMember(header_, 602008, DISPATCH_METHOD, one.get(), &result_),
            DISP_E_MEMBERNOTFOUND);
}

}  // namespace

// The sort mark of the sorted column: a triangle at the column's right,
// pointing up for an ascending mode and down for a descending one; none
// without a mode.
TEST_F(HeaderMembersTest, SortMarkIsDrawnAtTheSortedColumn) {
  for (int i = 0; i < 2; ++i) {
    HDITEMA item = {};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    // Column 0 is 60 wide and column 1 is 100 wide, so column 1 ends at 160.
    item.cxy = 60 + 40 * i;
    item.pszText = const_cast<char*>("c");
    item.fmt = HDF_LEFT | HDF_STRING;
    ASSERT_EQ(SendMessageA(header_, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item)), i);
  }
  RECT column = {};
  SendMessageA(header_, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&column));
  // The same centre HeaderDrawSortMark computes, 8 + 4 pixels from the right edge: 160 gives 148.
  const LONG x = column.right - 12, y = (column.top + column.bottom) / 2;
  struct Case {
    LONG_PTR sorted, mode;
    int drawn;
    COLORREF above, below;  // 2 pixels above and below the middle, at the tip's column
  } cases[] = {{0, 0, 0, 0xFFFFFF, 0xFFFFFF},
               {2, 0, 0, 0xFFFFFF, 0xFFFFFF},
               {2, 1, 1, 0x000000, 0x000000},
               {2, -1, 1, 0x000000, 0x000000},
               {1, 1, 1, 0xFFFFFF, 0xFFFFFF}};  // the mark sits on the other column
  for (const Case& c : cases) {
    SkinCanvas canvas(300, 24, 0xFFFFFFFF);
    SetTextColor(canvas.dc(), RGB(0, 0, 0));
    // A zero leaves the property unset, which is how a header without a sort looks.
    if (c.sorted) SetPropA(header_, kHeaderSortedProp, reinterpret_cast<HANDLE>(c.sorted));
    if (c.mode) SetPropA(header_, kHeaderSortedModeProp, reinterpret_cast<HANDLE>(c.mode));
    EXPECT_EQ(HeaderDrawSortMark(header_, canvas.dc()), c.drawn) << c.sorted << " " << c.mode;
    EXPECT_EQ(canvas.Rgb(x, y), c.above) << c.sorted << " " << c.mode;
    // Removed after each case, or a mode would carry over into the next one.
    RemovePropA(header_, kHeaderSortedProp);
    RemovePropA(header_, kHeaderSortedModeProp);
  }
  // Up for ascending: the tip row above the middle is narrow, the base
  // below it wide; down is the mirror.
  SkinCanvas up(300, 24, 0xFFFFFFFF), down(300, 24, 0xFFFFFFFF);
  SetPropA(header_, kHeaderSortedProp, reinterpret_cast<HANDLE>(2));
  SetPropA(header_, kHeaderSortedModeProp, reinterpret_cast<HANDLE>(1));
  HeaderDrawSortMark(header_, up.dc());
  // Replaces only the mode; the sorted column stays set for the second canvas.
  SetPropA(header_, kHeaderSortedModeProp, reinterpret_cast<HANDLE>(-1));
  HeaderDrawSortMark(header_, down.dc());
  RemovePropA(header_, kHeaderSortedProp);
  RemovePropA(header_, kHeaderSortedModeProp);
  // The upward base lies at y + 2 and the tip at y - 3. One row above the base the triangle still
  // reaches about 3 pixels to each side, but at y - 2 less than 1, so x - 3 is inside one and
  // outside the other.
  EXPECT_EQ(up.Rgb(x - 3, y + 1), 0x000000u);
  EXPECT_EQ(up.Rgb(x - 3, y - 2), 0xFFFFFFu);
  EXPECT_EQ(down.Rgb(x - 3, y - 1), 0x000000u);
  EXPECT_EQ(down.Rgb(x - 3, y + 2), 0xFFFFFFu);
}
