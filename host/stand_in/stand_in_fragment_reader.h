// A fragment of plain markup read straight into the tree's nodes, without the full HTML parser:
// what scripts mostly give innerHTML and insertAdjacentHTML (rows of elements properly closed, text,
// the common entities) reads here at a fraction of the full parser's cost. Whatever the HTML
// standard reads in a way of its own (a comment, a table's part, a script, an open paragraph closed by
// a block, misnested or stray end tags, rare entities, controls...) is left to the full parser, so that
// both read every text alike.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/stand_in/stand_in_dom.h"

namespace stand_in {

// Reads the fragment as the content of an element of that tag into *nodes (parentless, serials given
// from *nextSerial on in document order, as the full parser gives them). False, with *nodes and
// *nextSerial as they were, when the text holds anything the full parser must read; the caller then
// reads it so. Nodes made count no change of the trees (they are in none yet): the caller
// counts one when the read is done. Any thread (the nodes are the caller's).
bool DomReadPlainFragment(const std::string& html, const std::string& contextTag, unsigned* nextSerial,
                          std::vector<std::shared_ptr<DomNode>>* nodes);

}  // namespace stand_in
