// CSS text as the stand-in engine hands it to litehtml.
//
// litehtml's reader of the font shorthand joins the words of the family
// without their blanks ("font: 12px 'Courier New'" gives the family
// "'CourierNew'"). The layout form of a style sheet or a style attribute
// therefore follows every such shorthand with the family as a font-family
// declaration of its own (same importance), which that reader keeps as
// written. Everything else passes unchanged.
#pragma once

#include <string>

namespace stand_in {

std::string CssForLayout(const std::string& css);

}  // namespace stand_in
