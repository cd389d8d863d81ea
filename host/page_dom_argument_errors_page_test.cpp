// The tree's members given something that is no node where they need one (null, undefined, another
// object, a number) refuse it as chromium does and change nothing: the standard engine throws a TypeError
// with chromium's message, JScript's call fails with COM's type mismatch and that message. The page's
// document, a node that holds every other, is refused with the DOM's error chromium throws for it.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/engine_cases_test_support.h"

namespace {

// tell(f): what f threw, as `described` reads the error; shape(): the box's children, to show that nothing
// changed.
const char kArgumentsPage[] =
    "<html><body><div id=\"box\"><p id=\"first\">1</p><p>2</p></div><script>\r\n"
    "var box = document.getElementById('box'), first = document.getElementById('first');\r\n"
    "function tell(f, described) { try { f(); return 'done'; } catch (e) { return described(e); } }\r\n"
    "function shape() { var s = []; for (var c = box.firstChild; c; c = c.nextSibling) s.push(c.nodeName);"
    " return s.join(','); }\r\n"
    "var calls = [\r\n"
    "  function () { box.removeChild(null); }, function () { box.removeChild(undefined); },\r\n"
    "  function () { box.removeChild({}); }, function () { box.removeChild(5); },\r\n"
    "  function () { box.appendChild(null); }, function () { box.appendChild(undefined); },\r\n"
    "  function () { box.appendChild({}); },\r\n"
    "  function () { box.insertBefore(null, first); }, function () { box.insertBefore({}, first); },\r\n"
    "  function () { box.insertBefore(document.createElement('i'), {}); },\r\n"
    "  function () { box.replaceChild(null, first); }, function () { box.replaceChild({}, first); },\r\n"
    "  function () { box.replaceChild(document.createElement('i'), null); },\r\n"
    "  function () { box.replaceChild(document.createElement('i'), {}); },\r\n"
    "  function () { box.appendChild(document); }, function () { box.removeChild(document); }];\r\n"
    "function tellAll(described) { var seen = []; for (var i = 0; i < calls.length; i++)"
    " seen.push(tell(calls[i], described)); return seen.join('\\n') + '\\n' + shape(); }\r\n"
    "</script></body></html>";

// Builds the text tellAll() must return: one line for each entry of the page's `calls`, in the
// same order, then what shape() reads at the end. The array reference fixes the count at 16, so a
// table declared with another size does not compile. One declared as 16 but filled with fewer
// strings does, and its missing entries are null pointers, from which no wstring can be made. A
// call added to the page therefore needs the size raised here and in both tables, and a line in
// each.
std::wstring Refusals(const wchar_t* const (&lines)[16]) {
  std::wstring text;
  // tellAll() joins its lines with '\n' and puts one more before the shape, so each line, the last
  // included, ends in a newline here.
  for (const wchar_t* line : lines) text += std::wstring(line) + L"\n";
  return text + L"P,P";
}

// Both engines load the same page and make the same 16 calls; only the way the error is described
// differs, so each has its own table. A call that throws nothing gives the line "done" and so
// fails the comparison too.
TEST_F(EnginePagesTest, AnArgumentThatIsNoNodeIsRefusedAsChromiumRefusesIt) {
  folder_.Write("page.htm", kArgumentsPage);
  // Position ties a line to its call: four of removeChild, three of appendChild, three of
  // insertBefore, four of replaceChild, then the two given the document. Those two pass the type
  // check, since the document is a node, and fail on the tree instead: it contains the box, so it
  // cannot go into it, and it is no child of the box, so it cannot be taken out.
  const wchar_t* const standard[16] = {
      L"TypeError 80020005 Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'appendChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'appendChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'appendChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'insertBefore' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'insertBefore' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'insertBefore' on 'Node': parameter 2 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'replaceChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'replaceChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'replaceChild' on 'Node': parameter 2 is not of type 'Node'.",
      L"TypeError 80020005 Failed to execute 'replaceChild' on 'Node': parameter 2 is not of type 'Node'.",
      L"HierarchyRequestError 8004f003 The new child element contains the parent.",
      L"NotFoundError 8004f008 The node to be removed is not a child of this node.",
  };
  // The same refusals in the same order, but here the error's name is part of the message, after
  // the number.
  const wchar_t* const jscript[16] = {
      L"80020005 TypeError: Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'removeChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'appendChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'appendChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'appendChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'insertBefore' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'insertBefore' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'insertBefore' on 'Node': parameter 2 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'replaceChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'replaceChild' on 'Node': parameter 1 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'replaceChild' on 'Node': parameter 2 is not of type 'Node'.",
      L"80020005 TypeError: Failed to execute 'replaceChild' on 'Node': parameter 2 is not of type 'Node'.",
      L"8004f003 HierarchyRequestError: The new child element contains the parent.",
      L"8004f008 NotFoundError: The node to be removed is not a child of this node.",
  };
  // Named strings, because the cases below take c_str() pointers into them, which hold only while
  // the strings live.
  const std::wstring standardText = Refusals(standard);
  const std::wstring jscriptText = Refusals(jscript);
  // `>>> 0` makes a negative error number unsigned before it is written in hex: 80020005 as a
  // signed 32-bit number would otherwise read "-7ffdfffb".
  const EngineCase standardCases[] = {
      {"return tellAll(function (e) { return [e instanceof TypeError ? 'TypeError' : e.name,"
       " (e.number >>> 0).toString(16), e.message].join(' '); })",
       standardText.c_str()},
      // No reference at all, null or undefined puts the node at the end.
      {"box.insertBefore(document.createElement('i'), undefined); box.insertBefore(document.createElement('b'), null);"
       " return shape()",
       L"P,P,I,B"},
  };
  const EngineCase jscriptCases[] = {
      {"return tellAll(function (e) { return [(e.number >>> 0).toString(16), e.message].join(' '); })",
       jscriptText.c_str()},
      {"box.insertBefore(document.createElement('i'), undefined); box.insertBefore(document.createElement('b'), null);"
       " return shape()",
       L"P,P,I,B"},
  };
  ExpectEngineAnswers("quickjs", folder_, "page.htm", standardCases);
  ExpectEngineAnswers("jscript", folder_, "page.htm", jscriptCases);
}

}  // namespace
