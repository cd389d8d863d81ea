/*
 * Checks how a skin without a class gets its picture from an element's properties, and who ends up
 * drawing it. Fake elements carry the "-vyn" properties as text, and the functions under test read
 * them into newly created skins whose fields are then compared. Several tests plant a value in a
 * skin field beforehand, so that a field that was reset can be told from one that was left alone.
 * The icon test asks the real shell, so it needs a file that exists on the machine.
 */
#include "ui/behavior_skin_kinds.h"

#include <gtest/gtest.h>

#include "runtime/records.h"
#include "ui/behavior_test_support.h"
#include "ui/window_object.h"

using behavior_test::FakeObject;
using behavior_test::MakeElement;

namespace {

// Each case takes its own skin, because LoadSystemIconImage refuses one whose first layer already
// has an image.
SkinPointer NewSkin() {
  SkinPointer skin;
  VYNBASESKIN::CreateShared(&skin);
  return skin;
}

// The running test program is a file sure to exist, so the shell can be asked for its icon.
std::string ThisProgram() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

}  // namespace

// The upper-case "PNG" row covers the lowering of extensions, and the "pics.d" row a dot that
// belongs to a folder. The quoted row shows that the quotes and the rectangle are dropped from the
// answer.
TEST(BehaviorSkinKindsTest, OnlyAbsolutePicturesTheSkinDoesNotDrawGoToTheImageElement) {
  struct Case {
    const char* text;
    const char* file;  // handed to the image element; "" when the skin draws it
  } cases[] = {
      {"C:\\pics\\ringing.gif", "C:\\pics\\ringing.gif"},
      {"\"C:\\pics\\photo.JPG\", 0, 0, 20, 20", "C:\\pics\\photo.JPG"},
      {"C:\\pics\\icon.ico", ""},
      {"C:\\pics\\button.PNG", ""},
      {"C:\\pics\\back.bmp", ""},
      {"pics\\ringing.gif", ""},
      {"C:\\pics.d\\noextension", "C:\\pics.d\\noextension"},
      {"C:\\Program Files\\app.exe#system.icon", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ImageElementSource(c.text), c.file) << c.text;
  EXPECT_EQ(ImageElementSource(nullptr), "");
}

TEST(BehaviorSkinKindsTest, ImageKindReadsItsPictureAtTheElementSizeUnlessAClassGaveIt) {
  FakeObject* element = MakeElement(0, 0, 48, 24);
  element->SetText(L"-vyn-green-image-file", L"C:\\pics\\ringing.gif");
  element->SetText(L"-vyn-green-image-index", L"3");
  SkinPointer skin = NewSkin();
  // The 7 is planted so that the 0 expected below proves the offset was reset, not merely never
  // set.
  skin->image.offsetLeft = 7;
  EXPECT_EQ(ReadImageKindStyles(skin.Get(), element, "green", SIZE{48, 24}, false), "C:\\pics\\ringing.gif");
  EXPECT_STREQ(skin->image.file.Text(), "C:\\pics\\ringing.gif");
  EXPECT_EQ(skin->image.offsetLeft, 0);
  EXPECT_EQ(skin->image.width, 48);
  EXPECT_EQ(skin->image.height, 24);

  // Another class prefix reads nothing; a class's skin is left as it is.
  SkinPointer other = NewSkin();
  EXPECT_EQ(ReadImageKindStyles(other.Get(), element, "blue", SIZE{48, 24}, false), "");
  SkinPointer fromClass = NewSkin();
  fromClass->image.offsetLeft = 7;
  // The element does have a "green" picture, yet nothing is handed over: with from_class true its
  // properties are not read, and the planted 7 survives.
  EXPECT_EQ(ReadImageKindStyles(fromClass.Get(), element, "green", SIZE{48, 24}, true), "");
  EXPECT_EQ(fromClass->image.offsetLeft, 7);
  element->Release();
}

TEST(BehaviorSkinKindsTest, SystemIconOfAFileBecomesTheSkinsImage) {
  const std::string text = ThisProgram() + "#system.icon";
  SkinPointer skin = NewSkin();
  ASSERT_TRUE(LoadSystemIconImage(skin.Get(), text.c_str()));
  ASSERT_TRUE(skin->image.image.IsSet());
  EXPECT_NE(skin->image.image->handle, nullptr);
  EXPECT_EQ(skin->image.width, 16) << "a layer of no size takes the small icon";

  // Quoted as image texts may be, through the image kind's reader.
  FakeObject* element = MakeElement(0, 0, 32, 32);
  const std::wstring quoted = L"\"" + std::wstring(text.begin(), text.end()) + L"\"";
  element->SetText(L"-vyn-image-file", quoted.c_str());
  SkinPointer read = NewSkin();
  // The answer is empty because a shell icon is drawn by the skin. With an empty prefix the
  // property is "-vyn-image-file", without a class part.
  EXPECT_EQ(ReadImageKindStyles(read.Get(), element, "", SIZE{32, 32}, false), "");
  EXPECT_TRUE(read->image.image.IsSet() && read->image.image->handle);
  element->Release();

  // One text for each way out: no marker, a marker with no file before it, and a file that does
  // not exist.
  struct Refused {
    const char* text;
  } refused[] = {{"C:\\pics\\icon.ico"}, {"#system.icon"}, {"C:\\no\\such\\file.exe#system.icon"}};
  for (const Refused& r : refused) {
    SkinPointer empty = NewSkin();
    EXPECT_FALSE(LoadSystemIconImage(empty.Get(), r.text)) << r.text;
  }
  EXPECT_FALSE(LoadSystemIconImage(nullptr, text.c_str()));
}

TEST(BehaviorSkinKindsTest, APictureTheElementShowsLeavesTheSkin) {
  FakeObject* element = MakeElement(0, 0, 20, 20);
  element->SetText(L"-vyn-image-file", L"C:\\pics\\ringing.gif");
  element->SetText(L"-vyn-layers", L"2");
  SkinPointer skin = NewSkin();
  ASSERT_EQ(ReadImageKindStyles(skin.Get(), element, "", SIZE{20, 20}, false), "C:\\pics\\ringing.gif");
  ASSERT_EQ(skin->layerCount, 2);
  // This names another file, so it must still be there after the call below.
  skin->layers[0].client.icon.file.Assign("C:\\pics\\other.png");
  // The different case of the path checks that names are compared without regard to case.
  ForgetSkinPicture(skin.Get(), "c:\\PICS\\ringing.gif");
  EXPECT_STREQ(skin->image.file.Text(), "");
  EXPECT_STREQ(skin->layers[0].image.file.Text(), "");
  EXPECT_STREQ(skin->layers[1].image.file.Text(), "");
  EXPECT_STREQ(skin->layers[0].client.icon.file.Text(), "C:\\pics\\other.png");
  ForgetSkinPicture(nullptr, "C:\\pics\\ringing.gif");
  element->Release();
}

// The "-vyn" numbers of an element are read as the element readers read
// them: a present attribute is a number even when it is empty or not one
// (0), else the current style's text as a number; absent, the field keeps
// its value.
TEST(BehaviorSkinKindsTest, StyleNumbersOfAnElementAreReadAsTheElementReadersReadThem) {
  FakeObject* element = MakeElement(0, 0, 40, 20);
  FakeObject* current = new FakeObject();
  element->SetObject(L"currentStyle", current);
  // The element keeps its own reference, so current can still be filled below after this one is
  // given up.
  current->Release();
  element->SetText(L"-vyn-button-image-file", L"a.png");
  element->SetText(L"-vyn-button-image-index", L"off");
  element->SetText(L"-vyn-button-image-width", L"");
  element->SetText(L"-vyn-button-image-height", L"12px");
  // Set only on the current style, so the 7 expected for offsetTop can come from nowhere else.
  current->SetText(L"-vyn-button-image-offsettop", L"7px");
  SkinPart image;
  // Index and width start non-zero so that "off" and the empty text are seen to write 0. No
  // property names offsetLeft, so its 3 must remain.
  image.index = 5;
  image.width = 6;
  image.offsetLeft = 3;
  ASSERT_EQ(ReadImageStyles(ElementStyleValues(element), &image, "button"), 1);
  EXPECT_EQ(image.index, 0);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 12);
  EXPECT_EQ(image.offsetTop, 7);
  EXPECT_EQ(image.offsetLeft, 3);
  element->Release();
}
