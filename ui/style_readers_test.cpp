/*
 * Feeds style readers with property values held in a map and checks what they make of them.
 * Element stands in for a styled element: its values() hands out a callback that looks a full
 * property name up in the map, and the readers pull text through it. The tests start with how such
 * a name is put together, then read an image definition, cut one image into layers, and end with
 * two helpers that turn text and flags into numbers.
 */
#include "ui/style_readers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui/skin_defs.h"

namespace {

// An element's values by full property name.
class Element {
 public:
  explicit Element(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  // The returned StyleValues keeps a raw pointer to this Element as its context, so the Element
  // must outlive it and stay where it is.
  StyleValues values() {
    StyleValues v;
    v.context = this;
    // The lambda captures nothing; the object comes back in through `context`.
    v.text = [](void* context, const char* name, std::string* value) {
      auto* self = static_cast<Element*>(context);
      auto it = self->values_.find(name);
      // A missing property gives false and leaves *value as it was.
      if (it == self->values_.end()) return false;
      *value = it->second;
      return true;
    };
    return v;
  }

 private:
  std::map<std::string, std::string> values_;
};

// A layer of -1 leaves the layer part out, while 0 is a real layer and gives "layer0". An empty
// prefix adds no dash of its own.
TEST(StyleNames, PrefixLayerAndDashes) {
  struct Case {
    const char* property;
    const char* prefix;
    LONG layer;
    const char* expected;
  } cases[] = {
      {"tip", "button", -1, "-vyn-button-tip"},
      {"image-index", "button", 2, "-vyn-button-layer2-image-index"},
      {"tip", "", -1, "-vyn-tip"},
      {"image-file", "", 0, "-vyn-layer0-image-file"},
  };
  for (const Case& c : cases) {
    std::string name;
    ASSERT_EQ(SKINFormatStyleName(c.property, &name, "-vyn", c.prefix, c.layer), 1);
    EXPECT_EQ(name, c.expected);
  }
  std::string name;
  EXPECT_EQ(SKINFormatStyleName(nullptr, &name, "-vyn", "x"), 0);
}

TEST(StyleReaders, ImageDefinitionAndEffect) {
  Element element({{"-vyn-btn-image-file", "C:\\skins\\button.png"},
                   {"-vyn-btn-image-effect-type", "mcb"},
                   {"-vyn-btn-image-effect-mcb-color-fore", "FF0000"},
                   {"-vyn-btn-image-effect-mcb-color-back", "#80000000"},
                   {"-vyn-btn-image-width", "40"},
                   {"-vyn-btn-image-area", "1,2,3,4"},
                   {"-vyn-btn-image-position", "5,6"}});
  SkinPart image;
  ASSERT_EQ(ReadImageStyles(element.values(), &image, "btn"), 1);
  EXPECT_STREQ(image.file.Text(), "C:\\skins\\button.png");
  EXPECT_EQ(image.effect.kind, 4);
  // Six digits get an opaque alpha (FF0000 becomes 0xFFFF0000); eight digits after "#" keep their
  // own, here 0x80.
  EXPECT_EQ(static_cast<DWORD>(image.effect.color1), 0xFFFF0000u);
  EXPECT_EQ(static_cast<DWORD>(image.effect.color2), 0x80000000u);
  EXPECT_EQ(image.width, 40);
  EXPECT_EQ(image.area.bottom, 4);
  EXPECT_EQ(image.position.y, 6);
  // This element gives a position and ends with alignment 0; the next one gives none and ends with
  // kSkinKwLeftCenter.
  EXPECT_EQ(image.alignment, 0);

  Element alpha({{"-vyn-image-file", "C:\\a.png"}, {"-vyn-image-effect-type", "acb gcb"},
                 {"-vyn-image-effect-acb-alpha", "100"}});
  SkinPart faded;
  ASSERT_EQ(ReadImageStyles(alpha.values(), &faded, ""), 1);
  EXPECT_EQ(faded.effect.kind, 2);
  // For this effect color1 carries the alpha, and 100 is stored as 254, not 255.
  EXPECT_EQ(faded.effect.color1, 254);
  EXPECT_EQ(faded.alignment, kSkinKwLeftCenter);

  Element none({});
  SkinPart untouched;
  EXPECT_EQ(ReadImageStyles(none.values(), &untouched, ""), 0);
}

// Each further layer moves the top and bottom of the source rectangle down by the height of 20: 0
// to 20, 20 to 40, 40 to 60. Left and right stay at 0 and 80.
TEST(StyleReaders, OneImageCutIntoStackedLayers) {
  Element element({{"-vyn-image-file", "\"C:\\skins\\states.png\", 0, 0, 80, 20"}, {"-vyn-layers", "3"}});
  LockedSharedPointer<VYNBASESKIN> skin;
  VYNBASESKIN::CreateShared(&skin);
  ASSERT_EQ(ReadLayersStyle(skin.Get(), element.values(), "", SIZE{80, 20}), 1);
  EXPECT_EQ(skin->layerCount, 3);
  EXPECT_STREQ(skin->layers[0].image.file.Text(), "\"C:\\skins\\states.png\", 0, 0, 80, 20");
  EXPECT_STREQ(skin->layers[1].image.file.Text(), "\"C:\\skins\\states.png\", 0, 20, 80, 40");
  EXPECT_STREQ(skin->layers[2].image.file.Text(), "\"C:\\skins\\states.png\", 0, 40, 80, 60");
}

TEST(StyleReaders, ZOrderAndState) {
  EXPECT_EQ(StyleZOrderFromText("above-content", 0), 7);
  EXPECT_EQ(StyleZOrderFromText("window-top below-flow", 0), 8);
  // An unknown word returns the second argument, here 3.
  EXPECT_EQ(StyleZOrderFromText("sideways", 3), 3);
  LONG forced = -1;
  EXPECT_EQ(ResolveBehaviorState(&forced, true, true, 0), 2);
  // The call writes through the pointer, so the next call starts from -2 and not from -1.
  EXPECT_EQ(forced, -2);
  EXPECT_EQ(ResolveBehaviorState(&forced, false, false, 1), 1);
  forced = 1;
  EXPECT_EQ(ResolveBehaviorState(&forced, false, true, 0), 1);
}

}  // namespace
