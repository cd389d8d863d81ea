/*
 * Runs the element readers against an in-memory element whose attributes, style values and id are
 * set by each test. The fakes answer the same late-bound calls as a real page: GetIDsOfNames turns
 * a member name into a number and Invoke acts on that number, so the readers' own dispatch code is
 * exercised too. The tests cover the order of attribute, style and default, the conversions, null
 * elements, and who owns a heap text. Style hooks are shared by the whole program, so the test
 * that installs some puts the earlier ones back.
 */
#include "runtime/element_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runtime/heap.h"
#include "runtime/macro_table.h"

namespace {

// Fake page objects. The readers reach an element through its dispatch
// interface by name, as both the system's HTML control and the page engine
// of our own serve it: getAttribute(name, flags), id and currentStyle (whose
// getAttribute answers the current style).
class FakeDispatch : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Only the two interfaces the fake really has are granted; the pointer is handed out without
    // counting.
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    return S_OK;
  }
  // Owned by the test: no counting.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  // VariantClear calls this on the style object it was given. Doing nothing here keeps the fake
  // alive, since it is a member of the element and not a heap object.
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    // The position plus one is the dispatch id: getAttribute is 1, id is 2 and currentStyle is 3.
    // Both Invoke methods compare against these numbers, so the order must not change.
    static const wchar_t* const kNames[] = {L"getAttribute", L"id", L"currentStyle"};
    for (DISPID i = 0; i < 3; ++i) {
      if (wcscmp(names[0], kNames[i]) == 0) {
        ids[0] = i + 1;
        return S_OK;
      }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
};

// The current style: getAttribute(name, flags) answers its text, or empty.
class FakeStyle final : public FakeDispatch {
 public:
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (id != 1 || !params || params->cArgs != 2 || !result) return DISP_E_MEMBERNOTFOUND;
    VariantInit(result);
    // Arguments arrive last to first, so the name is at index 1. The flags at index 0 are ignored.
    auto it = values.find(V_BSTR(&params->rgvarg[1]));
    // The style reader accepts only VT_BSTR, so an empty variant ends as "no style value".
    if (it == values.end()) return S_OK;  // VT_EMPTY
    V_VT(result) = VT_BSTR;
    // The caller owns this string and frees it when it clears the variant.
    V_BSTR(result) = SysAllocString(it->second.c_str());
    return S_OK;
  }
  std::map<std::wstring, std::wstring> values;
};

// An element with attributes (exact names), an id and a current style.
class FakeElement final : public FakeDispatch {
 public:
  IDispatch* get() { return this; }
  void SetAttribute(const wchar_t* name, const wchar_t* value) { attributes_[name] = value; }
  void SetStyle(const wchar_t* name, const wchar_t* value) { style_.values[name] = value; }
  void SetId(const wchar_t* id) { id_ = id; }
  void FailId() { hasId_ = false; }

  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (!result) return E_POINTER;
    VariantInit(result);
    if (id == 2) {
      // Fails after the result was initialised, so the reader gets an error together with an empty
      // variant.
      if (!hasId_) return E_FAIL;
      V_VT(result) = VT_BSTR;
      V_BSTR(result) = SysAllocString(id_.c_str());
      return S_OK;
    }
    if (id == 3) {
      V_VT(result) = VT_DISPATCH;
      // Lent without AddRef. The reader's VariantClear releases it, which the fake's Release turns
      // into nothing.
      V_DISPATCH(result) = &style_;
      return S_OK;
    }
    if (id != 1 || !params || params->cArgs != 2) return DISP_E_MEMBERNOTFOUND;
    // The arguments come last to first: the name, then the flags. Values
    // are texts, as pages in the standards mode we run answer them.
    auto it = attributes_.find(V_BSTR(&params->rgvarg[1]));
    if (it == attributes_.end()) {
      // VT_NULL is what VYNReadElementAttribute takes as "attribute absent", and it opens the way
      // to the style or the default.
      V_VT(result) = VT_NULL;
      return S_OK;
    }
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = SysAllocString(it->second.c_str());
    return S_OK;
  }

 private:
  std::map<std::wstring, std::wstring> attributes_;
  bool hasId_ = true;
  std::wstring id_;
  FakeStyle style_;
};

// Frees a heap text at the end of a scope.
struct HeapText {
  // Takes over the text, so a test must not free it as well or keep using it after the scope ends.
  explicit HeapText(char* t) : text(t) {}
  ~HeapText() { MemFree(text); }
  char* text;
};

TEST(ElementSettingsTest, AttributesComeFirstThenTheCurrentStyle) {
  FakeElement element;
  // width is present in both places with different numbers, so a result of 120 or 300 tells which
  // source was read. The other names live in one place only.
  element.SetAttribute(L"width", L"120");
  element.SetStyle(L"width", L"300");
  element.SetStyle(L"height", L"45px");
  element.SetStyle(L"blink", L"YES");
  element.SetStyle(L"flat", L"1");
  element.SetStyle(L"shown", L"true");
  element.SetAttribute(L"Caption", L"  \"Olá mundo\"  ");
  element.SetStyle(L"font", L"'Tahoma'");
  element.SetStyle(L"color", L"#FF0000");

  EXPECT_EQ(120, VYNGetElementInt(L"width", 7, element.get()));
  // No attribute of this name exists, so the style "45px" is parsed up to the "p".
  EXPECT_EQ(45, VYNGetElementInt(L"height", 7, element.get()));
  EXPECT_EQ(7, VYNGetElementInt(L"depth", 7, element.get()));
  // Attribute names are exact: "Width" is not "width", and the style of that
  // name is absent too.
  EXPECT_EQ(7, VYNGetElementInt(L"Width", 7, element.get()));

  // Starts at a value the readers do not store, so both the 1 and the 0 checked below must have
  // been written by them.
  int found = -1;
  EXPECT_EQ(120, VYNGetElementAttributeInt(element.get(), 0, &found, L"width"));
  EXPECT_EQ(1, found);
  // height exists only as a style, and the attribute reader does not look there, so the default
  // comes back.
  EXPECT_EQ(9, VYNGetElementAttributeInt(element.get(), 9, &found, L"height"));
  EXPECT_EQ(0, found);

  // Asks the style directly and so bypasses the attribute 120.
  EXPECT_EQ(300, VYNGetElementStyleInt(element.get(), 0, L"width"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FUNCTION), GetLastError());
  EXPECT_EQ(5, VYNGetElementStyleInt(element.get(), 5, L"none"));
  // The last error separates a default from a number that was read, which the return value alone
  // cannot do.
  EXPECT_EQ(0u, GetLastError());

  EXPECT_TRUE(VYNGetElementBool(false, L"blink", element.get()));
  EXPECT_FALSE(VYNGetElementBool(true, L"flat", element.get()));   // digit one is not "yes"
  EXPECT_TRUE(VYNGetElementBool(false, L"shown", element.get()));
  EXPECT_TRUE(VYNGetElementBool(true, L"absent", element.get()));
  EXPECT_FALSE(VYNGetElementBool(false, L"absent", element.get()));

  HeapText caption(VYNGetElementString(L"Caption", element.get(), nullptr, 0, "x"));
  EXPECT_STREQ("Ol\xE1 mundo", caption.text);  // system code page
  HeapText font(VYNGetElementString(L"font", element.get(), nullptr, 0, "x"));
  EXPECT_STREQ("Tahoma", font.text);
  // The default goes through the same unquoting as a text from the element.
  HeapText fallback(VYNGetElementString(L"absent", element.get(), nullptr, 0, " \"def\" "));
  EXPECT_STREQ("def", fallback.text);
  // Room for four characters and the terminator: "O", "l", "á" as one byte, and the blank.
  char small[5];
  EXPECT_EQ(small, VYNGetElementString(L"Caption", element.get(), small, sizeof(small), ""));
  EXPECT_STREQ("Ol\xE1 ", small);  // bounded copy

  // Six digits carry no alpha, and the expected result is opaque.
  EXPECT_EQ(0xFFFF0000u, VYNGetElementColor(element.get(), L"color", 0x12345678));
  EXPECT_EQ(0x12345678u, VYNGetElementColor(element.get(), L"absent", 0x12345678));

  found = -1;
  HeapText attribute(VYNGetElementAttributeString(&found, element.get(), L"width"));
  EXPECT_EQ(1, found);
  EXPECT_STREQ("120", attribute.text);
}

// An attribute that is present gives its own value, never the default: an
// empty or non-numeric number is 0, every text but "false", "no" and ""
// is true, a colour that is not hexadecimal is opaque black.
TEST(ElementSettingsTest, PresentAttributesGiveTheirConvertedValue) {
  // The colour column follows from reading hexadecimal digits up to the first other character:
  // "false" gives F and A, so 0xFA; "abc" gives 0xABC; "12px" gives 0x12; "red" stops at once and
  // gives 0. The empty text is the one row that keeps the default colour.
  const struct {
    const wchar_t* text;
    LONG number;
    bool truth;
    uint32_t colour;
  } cases[] = {
      {L"0", 0, true, 0xFF000000u},      {L"off", 0, true, 0xFF000000u},   {L"", 0, false, 0x12345678u},
      {L"false", 0, false, 0xFF0000FAu},   {L"No", 0, false, 0xFF000000u},   {L"abc", 0, true, 0xFF000ABCu},
      {L"red", 0, true, 0xFF000000u},    {L"12px", 12, true, 0xFF000012u}, {L"yes", 0, true, 0xFF000000u},
  };
  for (const auto& c : cases) {
    FakeElement element;
    element.SetAttribute(L"v", c.text);
    // If the style were consulted, the number would be 77. For the empty attribute this also shows
    // that presence counts, not content.
    element.SetStyle(L"v", L"77");  // the attribute wins
    EXPECT_EQ(c.number, VYNGetElementInt(L"v", 7, element.get())) << c.text;
    // The opposite of the expected value is passed as default, so returning the default would fail
    // the check.
    EXPECT_EQ(c.truth, VYNGetElementBool(!c.truth, L"v", element.get())) << c.text;
    EXPECT_EQ(c.colour, VYNGetElementColor(element.get(), L"v", 0x12345678u)) << c.text;
  }
  // Without attribute, style or default there is no text.
  FakeElement bare;
  EXPECT_EQ(nullptr, VYNGetElementString(L"v", bare.get(), nullptr, 0, nullptr));
}

TEST(ElementSettingsTest, NullElementGivesTheDefaultEverywhere) {
  int found = -1;
  EXPECT_EQ(3, VYNGetElementAttributeInt(nullptr, 3, &found, L"a"));
  EXPECT_EQ(0, found);
  // found is still 0 from the call before, so only the returned default is checked here.
  EXPECT_TRUE(VYNGetElementAttributeBool(nullptr, true, &found, L"a"));
  EXPECT_EQ(nullptr, VYNGetElementAttributeString(&found, nullptr, L"a"));
  EXPECT_EQ(4, VYNGetElementStyleInt(nullptr, 4, L"a"));
  EXPECT_EQ(nullptr, VYNGetElementCurrentStyle(nullptr, L"a"));
  EXPECT_EQ(5, VYNGetElementInt(L"a", 5, nullptr));
  EXPECT_TRUE(VYNGetElementBool(true, L"a", nullptr));
  HeapText text(VYNGetElementString(L"a", nullptr, nullptr, 0, "padrão"));
  EXPECT_STREQ("padrão", text.text);
  EXPECT_EQ(0xAu, VYNGetElementColor(nullptr, L"a", 0xA));
  EXPECT_EQ(nullptr, GetElementIdText(nullptr));
  // Filled with other text to show that the missing path really overwrites the output with an
  // empty one.
  char output[8] = "junk";
  EXPECT_EQ(output, VYNGetElementPath(L"a", nullptr, output, sizeof(output)));
  EXPECT_STREQ("", output);
}

TEST(ElementSettingsTest, ElementIds) {
  FakeElement element;
  element.SetId(L"botao1");
  HeapText id(GetElementIdText(element.get()));
  EXPECT_STREQ("botao1", id.text);
  FakeElement failing;
  failing.FailId();
  // A failed call gives an allocated "" rather than null, so it is freed like any other id.
  HeapText empty(GetElementIdText(failing.get()));
  EXPECT_STREQ("", empty.text);
}

TEST(ElementSettingsTest, InstalledStyleReaderReplacesTheElementsOwn) {
  FakeElement element;
  element.SetStyle(L"size", L"10");
  // Static, because the context must outlive the hooks that carry it.
  static const char kAnswer[] = "99";
  ElementStyleHooks hooks;
  hooks.context = const_cast<char*>(kAnswer);
  hooks.readStyle = [](void* context, IDispatch*, const wchar_t* name) -> char* {
    // Answers a new heap text on each call, since the readers free what they receive. Other names
    // give null, as an element without that style would.
    return wcscmp(name, L"size") == 0 ? MemStrDup(static_cast<const char*>(context)) : nullptr;
  };
  ElementStyleHooks saved = SetElementStyleHooks(hooks);
  EXPECT_EQ(99, VYNGetElementInt(L"size", 0, element.get()));
  // Must run before the element's own style can be read again; the 10 below proves that the
  // earlier reader is back.
  SetElementStyleHooks(saved);
  EXPECT_EQ(10, VYNGetElementInt(L"size", 0, element.get()));
}

TEST(ElementSettingsTest, PathsLoseTheirUrlWrapperAndExpandMacros) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"url(images/a.png)", "images/a.png"},
      {"URL ( \"c:\\x y\\b.png\" )", "c:\\x y\\b.png"},
      {"url('q.png')", "q.png"},
      {"urlish.png", "urlish.png"},
      {"url(unclosed", "url(unclosed"},
      {"plain.png", "plain.png"},
  };
  for (const Case& c : cases) {
    // StripCSSUrl edits in place, so each literal is copied into writable memory first. The
    // longest case fits well within 64 bytes.
    char text[64];
    strcpy(text, c.in);
    EXPECT_STREQ(c.out, StripCSSUrl(text)) << c.in;
  }

  DefineMacro("elementtestfolder", "C:\\pasta");
  FakeElement element;
  // The wrapper goes, leaving "%elementtestfolder%\b.png", then the macro becomes "C:\pasta". The
  // result is already absolute, and resolving is expected to keep it.
  element.SetStyle(L"image", L"url(%elementtestfolder%\\b.png)");
  char output[MAX_PATH];
  EXPECT_EQ(output, VYNGetElementPath(L"image", element.get(), output, sizeof(output)));
  EXPECT_STREQ("C:\\pasta\\b.png", output);
  HeapText heap(VYNGetElementPath(L"image", element.get(), nullptr, 0));
  EXPECT_STREQ("C:\\pasta\\b.png", heap.text);
  DefineMacro("-elementtestfolder", "");
}

TEST(ElementSettingsTest, TakeTextCopiesOrHandsOver) {
  char* heap = nullptr;
  // Without an output the new copy is returned and also stays in heap: one block under two names,
  // not two blocks.
  char* given = TakeText("padrão", &heap, nullptr, 0);
  EXPECT_EQ(heap, given);
  EXPECT_STREQ("padrão", given);
  char output[4];
  // The copy is cut to three characters and the block is freed, so given must not be used from
  // here on.
  EXPECT_EQ(output, TakeText(nullptr, &heap, output, sizeof(output)));
  EXPECT_EQ(nullptr, heap);
  EXPECT_STREQ("pad", output);
  EXPECT_EQ(output, TakeText(nullptr, &heap, output, sizeof(output)));
  EXPECT_STREQ("", output);
  EXPECT_EQ(nullptr, TakeText(nullptr, &heap, nullptr, 0));
}

}  // namespace
