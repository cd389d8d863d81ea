// CSS text as the stand-in engine hands it to litehtml.
//
// litehtml's reader of the font shorthand joins the words of the family
// without their blanks ("font: 12px 'Courier New'" gives the family
// "'CourierNew'"). The layout form of a style sheet or a style attribute
// therefore follows every such shorthand with the family as a font-family
// declaration of its own (same importance), which that reader keeps as
// written. Everything else passes unchanged.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace stand_in {

struct DomNode;

std::string CssForLayout(const std::string& css);

// True when the blank-separated words of the text (a class list) hold the word.
bool HasWord(const std::string& text, const std::string& word);

// A selector list read into what the element tree alone answers: types,
// ids, classes, attributes, the combinators and the pseudo-classes of an
// element's place among its siblings (:first-child, :nth-of-type(), :empty,
// :not() of one of those). Lists that name a state (:hover, :focus,
// :checked, :link...) or the document (:root, :lang()) are not read here.
class CssTreeSelectors;
// The list for the text, or null when it is no list of that kind (the
// caller asks the laid-out page then). Lists read are kept: pages ask the
// same few again and again. The text must already be a readable list.
std::shared_ptr<const CssTreeSelectors> CssReadTreeSelectors(const std::string& text);
// True when the element matches one selector of the list (its ancestors
// and siblings as the tree has them now).
bool CssMatches(const CssTreeSelectors& list, const DomNode& element);
// The elements below root (root left out) that match, in document order;
// the first only when asked. The last few answers are kept while no tree
// changes (see DomTreeGeneration): a script asks the same ones in a loop.
void CssSelect(const CssTreeSelectors& list, DomNode* root, bool firstOnly, std::vector<DomNode*>* out);
// The same matches held, as a static list of them holds its nodes (querySelectorAll): while no tree
// changes, the same question for all matches gets the same list, made once.
struct CssMatchList {
  std::vector<std::shared_ptr<DomNode>> held;  // the matches, held
  std::vector<DomNode*> nodes;                 // the same, as a collection lists them
};
using CssHeldMatches = std::shared_ptr<CssMatchList>;
CssHeldMatches CssSelectHeld(const CssTreeSelectors& list, DomNode* root, bool firstOnly);

}  // namespace stand_in
