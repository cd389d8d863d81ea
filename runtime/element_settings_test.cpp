#include "runtime/element_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runtime/heap.h"
#include "runtime/macro_table.h"

namespace {

// Fake page objects. The browser's HTML engine is not available here, so
// these objects answer the few members the settings readers call through a
// hand-made table of entries laid out like the interfaces' (the IUnknown and
// IDispatch entries first, then the interface's members in declaration
// order); every other entry answers E_NOTIMPL and is never called.
constexpr int kSlots = 256;
constexpr int kElementGetAttribute = 8;   // IHTMLElement::getAttribute
constexpr int kElementGetId = 13;         // IHTMLElement::get_id
constexpr int kElement2CurrentStyle = 40; // IHTMLElement2::get_currentStyle
constexpr int kStyleGetAttribute = 70;    // IHTMLCurrentStyle::getAttribute

HRESULT STDMETHODCALLTYPE NotImplemented() { return E_NOTIMPL; }

struct FakeObject;

struct FakeStyle {
  void** table;
  std::map<std::wstring, std::wstring> values;  // the current style
};

struct FakeObject {
  void** table;
  FakeObject* self;
  std::map<std::wstring, std::wstring> attributes;  // exact names
  bool hasId = true;
  std::wstring id;
  FakeObject* element2 = nullptr;  // the IHTMLElement2 face, when any
  FakeStyle* style = nullptr;
};

HRESULT STDMETHODCALLTYPE FakeQueryInterface(FakeObject* object, REFIID iid, void** out) {
  *out = nullptr;
  if (IsEqualIID(iid, IID_IHTMLElement2) && object->element2) {
    *out = object->element2;
    return S_OK;
  }
  return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE FakeAddRef(void*) { return 2; }
ULONG STDMETHODCALLTYPE FakeRelease(void*) { return 1; }

HRESULT STDMETHODCALLTYPE FakeGetAttribute(FakeObject* object, BSTR name, LONG flags,
                                           VARIANT* value) {
  VariantInit(value);
  auto it = object->attributes.find(name);
  if (it == object->attributes.end()) {
    V_VT(value) = VT_NULL;
    return S_OK;
  }
  // Numbers come back as numbers unless text is asked for, as MSHTML does.
  wchar_t* end = nullptr;
  long number = wcstol(it->second.c_str(), &end, 10);
  if (!(flags & 2) && !it->second.empty() && end && *end == 0) {
    V_VT(value) = VT_I4;
    V_I4(value) = number;
  } else {
    V_VT(value) = VT_BSTR;
    V_BSTR(value) = SysAllocString(it->second.c_str());
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeGetId(FakeObject* object, BSTR* id) {
  *id = object->hasId ? SysAllocString(object->id.c_str()) : nullptr;
  return object->hasId ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE FakeCurrentStyle(FakeObject* object, FakeStyle** style) {
  *style = object->style;
  return object->style ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE FakeStyleGetAttribute(FakeStyle* style, BSTR name, LONG,
                                                VARIANT* value) {
  VariantInit(value);
  auto it = style->values.find(name);
  if (it == style->values.end()) return S_OK;  // VT_EMPTY
  V_VT(value) = VT_BSTR;
  V_BSTR(value) = SysAllocString(it->second.c_str());
  return S_OK;
}

void** MakeTable(int slot, void* function) {
  static void* element[kSlots];
  static void* element2[kSlots];
  static void* style[kSlots];
  static bool made = false;
  if (!made) {
    for (void** table : {element, element2, style}) {
      for (int i = 0; i < kSlots; ++i) table[i] = reinterpret_cast<void*>(NotImplemented);
      table[0] = reinterpret_cast<void*>(FakeQueryInterface);
      table[1] = reinterpret_cast<void*>(FakeAddRef);
      table[2] = reinterpret_cast<void*>(FakeRelease);
    }
    element[kElementGetAttribute] = reinterpret_cast<void*>(FakeGetAttribute);
    element[kElementGetId] = reinterpret_cast<void*>(FakeGetId);
    element2[kElement2CurrentStyle] = reinterpret_cast<void*>(FakeCurrentStyle);
    style[kStyleGetAttribute] = reinterpret_cast<void*>(FakeStyleGetAttribute);
    made = true;
  }
  (void)function;
  return slot == 0 ? element : slot == 1 ? element2 : style;
}

// An element with attributes and, optionally, a current style.
class FakeElement {
 public:
  FakeElement() {
    element_.table = MakeTable(0, nullptr);
    element2_.table = MakeTable(1, nullptr);
    style_.table = MakeTable(2, nullptr);
    element_.element2 = &element2_;
    element2_.style = &style_;
    element2_.element2 = &element2_;
  }
  IHTMLElement* get() { return reinterpret_cast<IHTMLElement*>(&element_); }
  void SetAttribute(const wchar_t* name, const wchar_t* value) { element_.attributes[name] = value; }
  void SetStyle(const wchar_t* name, const wchar_t* value) { style_.values[name] = value; }
  void SetId(const wchar_t* id) { element_.id = id; }
  void FailId() { element_.hasId = false; }

 private:
  FakeObject element_{};
  FakeObject element2_{};
  FakeStyle style_{};
};

// Frees a heap text at the end of a scope.
struct HeapText {
  explicit HeapText(char* t) : text(t) {}
  ~HeapText() { MemFree(text); }
  char* text;
};

TEST(ElementSettingsTest, AttributesComeFirstThenTheCurrentStyle) {
  FakeElement element;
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
  EXPECT_EQ(45, VYNGetElementInt(L"height", 7, element.get()));
  EXPECT_EQ(7, VYNGetElementInt(L"depth", 7, element.get()));
  // Attribute names are exact: "Width" is not "width", and the style of that
  // name is absent too.
  EXPECT_EQ(7, VYNGetElementInt(L"Width", 7, element.get()));

  int found = -1;
  EXPECT_EQ(120, VYNGetElementAttributeInt(element.get(), 0, &found, L"width"));
  EXPECT_EQ(1, found);
  EXPECT_EQ(9, VYNGetElementAttributeInt(element.get(), 9, &found, L"height"));
  EXPECT_EQ(0, found);

  EXPECT_EQ(300, VYNGetElementStyleInt(element.get(), 0, L"width"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FUNCTION), GetLastError());
  EXPECT_EQ(5, VYNGetElementStyleInt(element.get(), 5, L"none"));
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
  HeapText fallback(VYNGetElementString(L"absent", element.get(), nullptr, 0, " \"def\" "));
  EXPECT_STREQ("def", fallback.text);
  char small[5];
  EXPECT_EQ(small, VYNGetElementString(L"Caption", element.get(), small, sizeof(small), ""));
  EXPECT_STREQ("Ol\xE1 ", small);  // bounded copy

  EXPECT_EQ(0xFFFF0000u, VYNGetElementColor(element.get(), L"color", 0x12345678));
  EXPECT_EQ(0x12345678u, VYNGetElementColor(element.get(), L"absent", 0x12345678));

  found = -1;
  HeapText attribute(VYNGetElementAttributeString(&found, element.get(), L"width"));
  EXPECT_EQ(1, found);
  EXPECT_STREQ("120", attribute.text);
}

TEST(ElementSettingsTest, NullElementGivesTheDefaultEverywhere) {
  int found = -1;
  EXPECT_EQ(3, VYNGetElementAttributeInt(nullptr, 3, &found, L"a"));
  EXPECT_EQ(0, found);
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
  HeapText empty(GetElementIdText(failing.get()));
  EXPECT_STREQ("", empty.text);
}

TEST(ElementSettingsTest, InstalledStyleReaderReplacesTheElementsOwn) {
  FakeElement element;
  element.SetStyle(L"size", L"10");
  static const char kAnswer[] = "99";
  ElementStyleHooks hooks;
  hooks.context = const_cast<char*>(kAnswer);
  hooks.readStyle = [](void* context, IHTMLElement*, const wchar_t* name) -> char* {
    return wcscmp(name, L"size") == 0 ? MemStrDup(static_cast<const char*>(context)) : nullptr;
  };
  ElementStyleHooks saved = SetElementStyleHooks(hooks);
  EXPECT_EQ(99, VYNGetElementInt(L"size", 0, element.get()));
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
    char text[64];
    strcpy(text, c.in);
    EXPECT_STREQ(c.out, StripCSSUrl(text)) << c.in;
  }

  DefineMacro("elementtestfolder", "C:\\pasta");
  FakeElement element;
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
  char* given = TakeText("padrão", &heap, nullptr, 0);
  EXPECT_EQ(heap, given);
  EXPECT_STREQ("padrão", given);
  char output[4];
  EXPECT_EQ(output, TakeText(nullptr, &heap, output, sizeof(output)));
  EXPECT_EQ(nullptr, heap);
  EXPECT_STREQ("pad", output);
  EXPECT_EQ(output, TakeText(nullptr, &heap, output, sizeof(output)));
  EXPECT_STREQ("", output);
  EXPECT_EQ(nullptr, TakeText(nullptr, &heap, nullptr, 0));
}

}  // namespace
