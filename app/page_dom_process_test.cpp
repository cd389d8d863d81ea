// The started program (VYNCC.exe) runs a page that reads the members and
// objects pages written for the system's HTML control use: node trees and
// their editing, collections, forms, tables and options, IE's own members,
// DOM events, geometry, navigator, screen, XMLHttpRequest and the script
// engine's ES5 built-ins. Each case is an expression the page evaluates
// (after onload unless marked) and the text it must give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/program_run_test_util.h"
#include "runtime/window_search.h"

namespace {

using program_run::Program;
using program_run::ScratchFolder;

// Limit in milliseconds for a run started through RunPage. The page has to end the program itself
// by calling VYNCCExit, so a page whose script stalls before that call uses up the whole 30
// seconds.
constexpr DWORD kRunTimeoutMs = 30000;

// One row of a table that serves twice: Evaluate turns the name and expression into page script,
// and ExpectCases later looks the logged value up by the same name and compares it with the
// expected text.
struct Case {
  // Key of the case in the log. It must be unique among the cases of one page, since Logged keeps
  // the last value of a name, and must not contain " = ", where Logged splits the line. That is
  // why the inline cases carry names of their own such as "inline offsetWidth".
  const char* name;
  // May be several statements, as eval gives the value of the last one. Variables it declares stay
  // local to the function around the eval, but changes to the document, its listeners and its form
  // fields remain for the cases after it.
  const char* expression;  // JScript, evaluated in the page
  // Compared character for character after the page has turned the value into a string, so a
  // boolean is written "true" and blanks count. For example "13.5px 27" comes from 75% of the
  // parent's 18px, which is 13.5px, and a width of 2em, which is twice that.
  const char* expected;
};

// The page's body: boxes with known places, a list, a form, a table.
const char kBody[] =
    "<div id=\"box\"><div id=\"child\">c</div><div id=\"tall\"></div></div>\r\n"
    "<ul id=\"list\"><li>one</li><li class=\"x y\">two</li><li class=\"x\">three</li></ul>\r\n"
    "<form id=\"f\" name=\"f1\" action=\"go.htm\"><input name=\"a\" value=\"1\">"
    "<input type=\"checkbox\" name=\"c\" id=\"cb\"><select id=\"s\" name=\"s\"><option value=\"v1\">One</option>"
    "<option>Two</option></select><button id=\"b\" type=\"button\">B</button></form>\r\n"
    "<table id=\"t\"><tbody><tr><td>1</td><td>2</td></tr></tbody></table>\r\n"
    "<p id=\"p\">Some <b>bold</b> text</p>\r\n"
    "<div style=\"font-size: 18px\"><span id=\"small\" style=\"font-size: 75%; display: inline-block; width: 2em\">"
    "</span></div>\r\n";

// The geometry cases are worked out from these numbers. The box is 200 + 2*3 padding + 2*2 border
// = 210 wide and 110 high, and 206 by 106 without its border. The child starts at 10 margin + 2
// border + 10 left = 22, so its rectangle is 22 22 72 42. The tall element's 300 and the padding
// give the scroll height of 306; the absolutely placed child adds nothing. Changing a value here
// means recomputing those cases.
const char kStyle[] =
    "body { margin: 0; font-family: 'DejaVu Sans'; font-size: 14px; }\r\n"
    "#box { position: relative; margin: 10px; width: 200px; height: 100px; border: 2px solid #000;"
    " padding: 3px; overflow: hidden; color: #ff0000; }\r\n"
    "#child { position: absolute; left: 10px; top: 10px; width: 50px; height: 20px; }\r\n"
    "#tall { height: 300px; }\r\n";

// Asked by an inline script while the page is being read.
const Case kInlineCases[] = {
    {"inline box", "var r = $('box').getBoundingClientRect(); [r.left, r.top, r.width, r.height].join(' ')",
     "10 10 210 110"},
    {"inline offsetWidth", "$('box').offsetWidth", "210"},
};

// The cases run in this order in one document, and some rely on what earlier ones left. "click"
// leaves the checkbox checked, which "preventDefault" expects to find unchanged after its
// cancelled click. "rows" must precede "insertRow", which leaves a second row. "new Option" grows
// the select from two options to four, and "select.remove" takes it back to two. Other cases undo
// their edits, such as the added list item, so that counts like "3" hold further down. A new case
// should clean up likewise or go where its leftovers do no harm.
const Case kCases[] = {
    // Node trees
    {"getElementsByTagName", "document.getElementsByTagName('li').length", "3"},
    {"getElementsByTagName *", "$('list').getElementsByTagName('*').length", "3"},
    {"getElementsByTagName live", "var l = document.getElementsByTagName('li');"
                                  " $('list').appendChild(document.createElement('li')); var n = l.length;"
                                  " $('list').removeChild($('list').lastChild); n + ' ' + l.length",
     "4 3"},
    // A change a browser refuses throws its error and changes nothing.
    {"insertBefore refused", "var n = document.createElement('li'), r = 'done';"
                             " try { $('list').insertBefore(n, $('child')); } catch (e) { r = e.name + ' ' + e.code; }"
                             " r + ' ' + $('list').childNodes.length + ' ' + (n.parentNode === null)",
     "NotFoundError 8 3 true"},
    // A new event is nowhere; during its way it is where its listener is; once dispatched, nowhere again.
    {"event place", "var e = document.createEvent('Event'), s = [e.eventPhase, String(e.currentTarget)];"
                    " var heard = function (v) { s.push(v.eventPhase, v.currentTarget.id); };"
                    " $('list').addEventListener('ping', heard, false); e.initEvent('ping', true, true);"
                    " $('list').dispatchEvent(e); $('list').removeEventListener('ping', heard, false);"
                    " s.push(e.eventPhase, String(e.currentTarget), e.target.id); s.join(' ')",
     "0 null 2 list 0 null list"},
    // A node script holds keeps the tree it was taken out of the page with, parents script never met
    // included.
    {"held node keeps its tree", "var d = document.createElement('div'); document.body.appendChild(d);"
                                 " d.innerHTML = '<section><p><b id=held>x</b></p></section>';"
                                 " var b = $('held'); d.textContent = ''; document.body.removeChild(d);"
                                 " b.parentNode.nodeName + ' ' + b.parentNode.parentNode.nodeName + ' ' +"
                                 " (b.parentNode.parentNode.parentNode === null)",
     "P SECTION true"},
    {"getElementsByClassName", "document.getElementsByClassName('x').length + ' ' +"
                               " $('list').getElementsByClassName('x y').length",
     "2 1"},
    {"document.all", "[document.all.length > 10, document.all('box') === $('box'), document.all.box === $('box'),"
                     " document.all.item('box') === $('box')].join(' ')",
     "true true true true"},
    {"all.tags", "document.all.tags('li').length + ' ' + document.all.tags('LI')[1].innerText", "3 two"},
    {"children", "$('list').children.length + ' ' + $('list').children[2].innerText", "3 three"},
    {"childNodes", "$('p').childNodes.length + ' ' + $('p').childNodes[0].nodeValue + '|'", "3 Some |"},
    {"firstChild", "$('p').firstChild.nodeType + ' ' + $('p').firstChild.data", "3 Some "},
    {"lastChild", "$('p').lastChild.nodeValue", " text"},
    {"nextSibling", "$('p').firstChild.nextSibling.tagName + ' ' + $('p').firstChild.nextSibling.nextSibling.nodeType",
     "B 3"},
    {"previousSibling", "$('p').lastChild.previousSibling.nodeName", "B"},
    {"nodeType", "[document.nodeType, $('p').nodeType, $('p').firstChild.nodeType].join(' ')", "9 1 3"},
    {"nodeName", "$('p').nodeName + ' ' + $('p').firstChild.nodeName", "P #text"},
    {"documentElement", "document.documentElement.tagName + ' ' + (document.documentElement === $('p').ownerDocument.documentElement)",
     "HTML true"},
    {"parentNode", "$('child').parentNode.id + ' ' + $('child').parentElement.id", "box box"},
    {"element siblings", "$('list').firstElementChild.nextElementSibling.innerText + ' ' + $('list').childElementCount",
     "two 3"},
    {"contains", "$('box').contains($('child')) + ' ' + $('child').contains($('box'))", "true false"},
    {"querySelector", "document.querySelectorAll('#list li.x, #p b').length + ' ' + $('list').querySelector('.y').innerText +"
                      " ' ' + document.querySelector('form > select').id + ' ' + $('box').querySelectorAll('div').length",
     "3 two s 2"},
    {"hasAttribute", "$('f').hasAttribute('action') + ' ' + $('f').hasAttribute('method')", "true false"},
    // Editing
    {"createTextNode", "var t = document.createTextNode('new'); $('p').appendChild(t);"
                       " var s = $('p').innerText; $('p').removeChild(t); s",
     "Some bold textnew"},
    {"insertBefore", "var e = document.createElement('span'); e.innerText = 'A';"
                     " $('p').insertBefore(e, $('p').firstChild); var s = $('p').innerText; $('p').removeChild(e); s",
     "ASome bold text"},
    {"cloneNode", "var c = $('list').cloneNode(true), s = $('list').cloneNode(false);"
                  " c.children.length + ' ' + s.childNodes.length + ' ' + (c.parentNode === null)",
     "3 0 true"},
    {"replaceChild", "var e = document.createElement('i'); e.innerText = 'B2'; var old = $('p').children[0];"
                     " $('p').replaceChild(e, old); var s = $('p').innerHTML; $('p').replaceChild(old, e); s",
     "Some <i>B2</i> text"},
    {"insertAdjacentHTML", "$('p').insertAdjacentHTML('beforeend', '<u id=\"u\">!</u>'); var s = $('p').innerText;"
                           " $('p').removeChild($('u')); s",
     "Some bold text!"},
    {"innerText", "$('p').innerText", "Some bold text"},
    // Geometry
    {"offsetParent", "$('child').offsetParent.id + ' ' + $('box').offsetParent.tagName + ' ' + document.body.offsetParent",
     "box BODY null"},
    {"offsetLeft", "$('child').offsetLeft + ' ' + $('child').offsetTop + ' ' + $('box').offsetLeft + ' ' + $('box').offsetTop",
     "10 10 10 10"},
    {"offsetWidth", "$('box').offsetWidth + ' ' + $('box').offsetHeight", "210 110"},
    {"clientWidth", "$('box').clientWidth + ' ' + $('box').clientHeight + ' ' + $('box').clientLeft", "206 106 2"},
    {"scrollHeight", "$('box').scrollHeight", "306"},
    {"getBoundingClientRect", "var r = $('child').getBoundingClientRect(); [r.left, r.top, r.right, r.bottom].join(' ')",
     "22 22 72 42"},
    {"currentStyle", "var s = $('box').currentStyle; s.position + ' ' + s.overflow + ' ' + s.color + ' ' + s.borderLeftWidth",
     "relative hidden #ff0000 2px"},
    {"getComputedStyle", "getComputedStyle($('child'), null).getPropertyValue('position')", "absolute"},
    {"fractional font size", "$('small').currentStyle.fontSize + ' ' + $('small').offsetWidth", "13.5px 27"},
    {"currentStyle verticalAlign", "var s = document.createElement('span'); s.style.lineHeight = '20px';"
                                   " $('p').appendChild(s); var v = [];"
                                   " s.style.verticalAlign = '6px'; v.push(s.currentStyle.verticalAlign);"
                                   " s.style.verticalAlign = '-25%'; v.push(s.currentStyle.verticalAlign);"
                                   " s.style.verticalAlign = 'middle'; v.push(s.currentStyle.verticalAlign);"
                                   " $('p').removeChild(s); v.join(' ')",
     "6px -5px middle"},
    // Events
    {"attachEvent", "var n = 0, f = function () { n += window.event.type == 'click' ? 1 : 100; };"
                    " $('b').attachEvent('onclick', f); $('b').click(); $('b').detachEvent('onclick', f);"
                    " $('b').click(); n",
     "1"},
    {"addEventListener", "var seen = []; function add(id, capture) { $(id).addEventListener('click', function (e) {"
                         " seen.push(id + (capture ? 'C' : 'B') + e.eventPhase); }, capture); }"
                         " add('f', true); add('f', false); add('b', false); add('b', true);"
                         " $('b').click(); seen.join(' ')",
     "fC1 bB2 bC2 fB3"},
    {"stopPropagation", "var hits = ''; $('s').addEventListener('click', function (e) { hits += 's'; e.stopPropagation(); }, false);"
                        " $('f').addEventListener('click', function () { hits += 'f'; }, false); $('s').click(); hits",
     "s"},
    {"click", "var c = $('cb').checked; $('cb').click(); c + ' ' + $('cb').checked", "false true"},
    {"preventDefault", "$('cb').addEventListener('click', function (e) { e.preventDefault(); }, false);"
                       " var e = document.createEvent('Event'); e.initEvent('custom', true, true);"
                       " $('a2').addEventListener('custom', function (v) { v.preventDefault(); }, false);"
                       " $('cb').fireEvent('onclick') + ' ' + $('a2').dispatchEvent(e) + ' ' + e.defaultPrevented +"
                       " ' ' + $('cb').click() + $('cb').checked",
     "false false true undefinedtrue"},
    {"window.event", "var got; $('p').onclick = function () { got = window.event.srcElement.id; }; $('p').click(); got", "p"},
    {"document listener", "var t; document.addEventListener('click', function (e) { t = e.target.id + ' ' + e.type; },"
                          " false); $('p').click(); t",
     "p click"},
    {"window load listener", "loadType", "load"},
    {"feature test", "(!!$('b').addEventListener) + ' ' + (!!$('b').attachEvent) + ' ' + (!!window.addEventListener)",
     "true true true"},
    // Forms, tables, options
    {"document.forms", "document.forms.length + ' ' + document.forms[0].id + ' ' + document.forms.f1.id + ' ' +"
                       " document.forms['f1'].elements.length",
     "1 f f 4"},
    {"form.elements", "$('f').elements.a.value + ' ' + $('f').elements[3].id + ' ' + $('f').length + ' ' +"
                      " $('f').elements('s').id + ' ' + document.forms(0).id",
     "1 b 4 s f"},
    {"rows", "$('t').rows.length + ' ' + $('t').rows[0].cells.length + ' ' + $('t').rows[0].cells[1].innerText", "1 2 2"},
    {"insertRow", "var r = $('t').insertRow(-1); var c = r.insertCell(0); c.innerText = 'n';"
                  " $('t').rows.length + ' ' + r.rowIndex + ' ' + $('t').tBodies[0].rows.length + ' ' + c.cellIndex",
     "2 1 2 0"},
    {"options", "$('s').options.length + ' ' + $('s').options[1].value + ' ' + $('s').options[0].text + ' ' + $('s').value",
     "2 Two One v1"},
    {"new Option", "$('s').options.add(new Option('Three', 'v3')); $('s').options[$('s').length] = new Option('Four', 'v4', false, true);"
                   " $('s').length + ' ' + $('s').value + ' ' + $('s').selectedIndex + ' ' + $('s').options[2].index",
     "4 v4 3 2"},
    {"select.remove", "$('s').remove(3); $('s').options.length = 2; $('s').length + ' ' + $('s').selectedIndex", "2 0"},
    // The window's objects
    {"navigator", "navigator.appName + '|' + (navigator.userAgent.indexOf('MSIE 9.0') > 0) + '|' + navigator.cookieEnabled",
     "Microsoft Internet Explorer|true|true"},
    {"screen", "screen.width > 0 && screen.height > 0 && screen.availWidth > 0 && screen.colorDepth > 0", "true"},
    {"XMLHttpRequest sync", "var q = new XMLHttpRequest(); q.open('GET', 'data.txt', false); q.send(null);"
                            " q.readyState + ' ' + q.status + ' ' + q.responseText",
     "4 200 hello data"},
    {"XMLHttpRequest async", "asyncResult", "4 hello data async"},
    {"document modes", "document.documentMode + ' ' + document.compatMode", "9 CSS1Compat"},
    // The script engine's ES5 built-ins
    {"JSON", "JSON.stringify({a: [1, 'x']}) + ' ' + JSON.parse('{\"b\": 2}').b", "{\"a\":[1,\"x\"]} 2"},
    {"Array.indexOf", "[3, 4, 5].indexOf(5) + ' ' + [1, 2, 3].map(function (v) { return v * 2; }).join(',') + ' ' +"
                      " [1, 2, 3, 4].filter(function (v) { return v % 2; }).length",
     "2 2,4,6 2"},
    {"Object.keys", "Object.keys({p: 1, q: 2}).join(',') + ' ' + typeof Array.isArray + ' ' + '  t '.trim()", "p,q function t"},
    // A box inside a box script scrolled is where it is shown.
    {"rect in a scrolled box", "var b = $('box'); b.scrollTop = 30; var t = $('child').getBoundingClientRect().top;"
                               " b.scrollTop = 0; t + ' ' + $('child').getBoundingClientRect().top",
     "-8 22"},
    {"handler attribute", "var d = document.createElement('div'); d.setAttribute('onclick', 'return 5');"
                          " typeof d.onclick + ' ' + d.onclick()",
     "function 5"},
    {"truth value attribute", "var d = document.createElement('div'); d.setAttribute('data-t', true); d.getAttribute('data-t')",
     "true"},
    {"cancelled radio click", "var g = document.createElement('form');"
                              " g.innerHTML = '<input type=\"radio\" name=\"r\" checked><input type=\"radio\" name=\"r\">';"
                              " document.body.appendChild(g); var r2 = g.lastChild; r2.onclick = function () { return false; };"
                              " r2.click(); var v = g.firstChild.checked + ' ' + r2.checked; document.body.removeChild(g); v",
     "true false"},
    {"listener removed on the way", "var seen = [], d = document.createElement('div'), later = function () { seen.push('later'); };"
                                    " d.addEventListener('x', function () { seen.push('first'); d.removeEventListener('x', later, false); }, false);"
                                    " d.addEventListener('x', later, false); var e = document.createEvent('Event'); e.initEvent('x', true, true);"
                                    " d.dispatchEvent(e); seen.join(' ')",
     "first"},
};

// The text as a JScript string literal.
std::string JsString(const std::string& text) {
  // The result goes into an inline script, so the text must hold no line break, which would break
  // the literal, and no closing script tag, which would end the script element early.
  std::string out = "'";
  for (char c : text) {
    // Expressions are full of single quotes that would otherwise end the literal: $('p') becomes
    // '$(\'p\')'. The backslash needs the same treatment, or it would swallow the character after
    // it when the page reads the literal.
    if (c == '\\' || c == '\'') out += '\\';
    // Other characters pass unchanged, including the double quotes in expressions that build
    // markup.
    out += c;
  }
  return out + "'";
}

// The script that evaluates the cases and logs "[DOM] name = value".
std::string Evaluate(const Case* cases, size_t count) {
  // Writes one check() call for each case, in table order. The expression travels as a string and
  // is parsed by eval at run time, inside check()'s try block, so even a syntax error spoils that
  // one case, logged as "error ...", and the calls after it still run.
  std::string script;
  for (size_t i = 0; i < count; ++i) {
    // Both the name and the expression are quoted through JsString. A case named screen becomes
    // check('screen', function () { return eval('screen.width > 0 ...'); }); on a line of its own.
    script += "check(" + JsString(cases[i].name) + ", function () { return eval(" + JsString(cases[i].expression) +
              "); });\r\n";
  }
  return script;
}

// Reads the values back out of the whole log. The mark is looked for anywhere, so text before it
// on a line does not matter, and lines without the mark are passed over. A case the page did not
// reach has no entry, which ExpectCases reports.
std::map<std::string, std::string> Logged(const std::string& log) {
  std::map<std::string, std::string> values;
  const std::string mark = "[DOM] ";
  // The search resumes one character past the last mark's start, which is enough to find the next
  // one. A mark inside a value would therefore be taken as an entry of its own.
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t start = at + mark.size();
    // A value ends at the first line break, so an expression must give text of a single line for
    // its value to be compared whole.
    const size_t end = log.find_first_of("\r\n", start);
    // The last line of the log may lack a line break; it is then taken up to the end of the log.
    const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Splits at the first " = ", so a value may contain that text itself while a name may not.
    const size_t equals = line.find(" = ");
    // Skips the three characters of " = " and no more, which keeps blanks that belong to the
    // value: "lastChild =  text" gives the value " text" with its leading blank, as the case
    // expects. A marked line without the separator is dropped.
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 3);
  }
  return values;
}

// The script helpers of the pages: $() and check(), which logs a case's value.
const char kHelpers[] =
    "var x = window.external;\r\n"
    "function $(id) { return document.getElementById(id); }\r\n"
    "function check(name, f) { var v; try { v = f(); } catch (e) { v = 'error ' + (e.message || e.description); }"
    " x.VYNLog('[DOM] ' + name + ' = ' + v); }\r\n";

// Starts the program with the folder's main.htm, which logs its cases and
// ends it, and gives the values the page logged by case name.
std::map<std::string, std::string> RunPage(const ScratchFolder& folder) {
  // The values are parsed after the run, from the text RunPageToEnd gives back.
  return Logged(program_run::RunPageToEnd(folder, kRunTimeoutMs));
}

// Checks one table against the logged values. Names in the map that the table lacks are ignored,
// which lets a test check two tables against the values of one run.
void ExpectCases(const std::map<std::string, std::string>& values, const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    auto found = values.find(cases[i].name);
    if (found == values.end()) {
      // A missing value is told apart from a wrong one: it means the page's script did not get as
      // far as this case. The failure is not fatal, so the remaining cases are still checked.
      ADD_FAILURE() << cases[i].name << " was not logged";
      continue;
    }
    // One operand is a std::string, so the contents are compared and not the pointers. The
    // expression is printed with the name because the table row alone gives no line number in the
    // failure.
    EXPECT_EQ(cases[i].expected, found->second) << cases[i].name << ": " << cases[i].expression;
  }
}

// Asks the inline cases while the parser is still inside the body and the large table after
// loading, in one run of the program. The large table starts after the asynchronous request has
// finished, as two of its cases read what the load event and that request left in loadType and
// asyncResult.
TEST(PageDomProcess, APageReadsTheMembersAndObjectsOfTheControlsDom) {
  ScratchFolder folder("dom");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Dom\r\n\tid: 15\r\n");
  // Fetched by both XMLHttpRequest cases, once synchronously and once asynchronously, so this text
  // is part of their expected values.
  program_run::WriteBytes(folder / "data.txt", "hello data");
  // The body comes before the script so that the inline cases find their elements, while the a2
  // anchor follows it and exists only by the time run() is called. The onload handler sends the
  // request, and its state 4 handler starts run() through a timer, outside the handler. The flag
  // sent is set after send() returns, so a request that completed inside send() would give "sync"
  // and fail the case. If state 4 never came, run() and the exit in it would not happen either.
  program_run::WriteBytes(
      folder / "main.htm",
      std::string("<!DOCTYPE html>\r\n<html><head><title>Dom</title><style>\r\n") + kStyle +
          "</style></head><body>\r\n" + kBody +
          "<script type=\"text/javascript\">\r\n" + kHelpers + "x.VYNShowWindow(true);\r\n" +
          Evaluate(kInlineCases, sizeof(kInlineCases) / sizeof(kInlineCases[0])) +
          "var asyncResult = 'not yet', loadType = 'none';\r\n"
          "window.addEventListener('load', function (e) { loadType = e.type; }, false);\r\n"
          "window.onload = function () {\r\n"
          "  var q = new XMLHttpRequest(), states = [];\r\n"
          "  q.onreadystatechange = function () { states.push(q.readyState);\r\n"
          "    if (q.readyState == 4) { asyncResult = q.readyState + ' ' + q.responseText + (sent ? ' async' : ' sync');\r\n"
          "      setTimeout(run, 0); } };\r\n"
          "  var sent = false; q.open('GET', 'data.txt', true); q.send(); sent = true;\r\n"
          "};\r\n"
          "function run() {\r\n" +
          Evaluate(kCases, sizeof(kCases) / sizeof(kCases[0])) +
          "  x.VYNCCExit(0);\r\n"
          "}\r\n"
          "</script>\r\n<a id=\"a2\" href=\"#p\">anchor</a>\r\n</body></html>\r\n");
  // One start of the program supplies the values for both tables.
  const std::map<std::string, std::string> values = RunPage(folder);
  // These values were taken before the rest of the page was parsed. They repeat two box
  // measurements of the large table, which shows that layout is already right when an inline
  // script asks.
  ExpectCases(values, kInlineCases, sizeof(kInlineCases) / sizeof(kInlineCases[0]));
  ExpectCases(values, kCases, sizeof(kCases) / sizeof(kCases[0]));
}

// A page whose doctype (HTML 4.0 Transitional without a URL) selects quirks
// mode, as old pages of the control are written: the control and the
// browsers lay it out with quirks that the same page with a standards
// doctype does not get.
TEST(PageDomProcess, APageInQuirksModeIsLaidOutWithTheQuirks) {
  // The cases run straight from onload here, as none of them waits for a request.
  ScratchFolder folder("quirks");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Quirks\r\n\tid: 16\r\n");
  // The numbers differ from what standards mode gives. The field's 100 by 24 includes its padding
  // and border, where standards mode would add 2*2 + 2*2 and give 108 by 32. The line holding just
  // the 20px inline-block is exactly 20 high, with no room added for the font's descent. The cell
  // shows 16px although the body sets 12px.
  const Case cases[] = {
      {"compatMode", "document.compatMode", "BackCompat"},
      {"body fills the view", "document.body.offsetHeight == document.documentElement.clientHeight && "
                              "document.body.offsetHeight > 100",
       "true"},
      {"field measures its border box", "$('field').offsetWidth + ' ' + $('field').offsetHeight", "100 24"},
      {"line without text has no strut", "$('boxes').offsetHeight", "20"},
      {"table does not inherit the font size", "$('cell').currentStyle.fontSize", "16px"},
  };
  // The style numbers and the cases above belong together: field, boxes and cell are the ids the
  // expressions ask for. The shared helpers supply $() and check(), so they must precede the
  // generated calls.
  program_run::WriteBytes(
      folder / "main.htm",
      std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
                  "<html><head><title>Quirks</title><style>\r\n"
                  "body { margin: 0; font-family: 'DejaVu Sans'; font-size: 12px; }\r\n"
                  "#field { width: 100px; height: 24px; padding: 2px; border: 2px solid #000; }\r\n"
                  ".ib { display: inline-block; width: 30px; height: 20px; }\r\n"
                  "</style></head><body>\r\n"
                  "<div><input id=\"field\"></div><div id=\"boxes\"><span class=\"ib\"></span></div>\r\n"
                  "<table><tr><td id=\"cell\">cell</td></tr></table>\r\n"
                  "<script type=\"text/javascript\">\r\n") +
          kHelpers +
          "x.VYNShowWindow(true);\r\n"
          "window.onload = function () {\r\n" +
          Evaluate(cases, sizeof(cases) / sizeof(cases[0])) +
          "  x.VYNCCExit(0);\r\n"
          "};\r\n"
          "</script>\r\n</body></html>\r\n");
  // The map RunPage returns is a temporary that lives until this call ends, which is as long as
  // ExpectCases needs it.
  ExpectCases(RunPage(folder), cases, sizeof(cases) / sizeof(cases[0]));
}

// Element behaviours in the started program: every kind but the base element
// and a container tells its element VYNOnInterfaceReady, and a container
// element's object names its container and the style given to its pages.
TEST(PageDomProcess, BehavioursTellTheirElementsTheyAreReady) {
  // Gives all three elements a VYNOnInterfaceReady function that records the element's id, the
  // base element included, so that a call it should not get would show up in the logged list.
  ScratchFolder folder("ready");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: Ready\r\n\tid: 17\r\n");
  // The handlers are set by the inline script, before onload starts report(). That function looks
  // again every 25 ms until two elements have reported and the container's TopMost reads as a
  // boolean. It gives up after 200 looks, about 5 seconds, and logs what it has, so a missing call
  // shows as a wrong line and not as a run that times out. Sorting the ids makes the order of the
  // calls irrelevant.
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>Ready</title></head><body>\r\n"
      "<div id=\"b1\" style=\"behavior: url(#default#VYNButton); width: 20px; height: 20px\"></div>\r\n"
      "<div id=\"base\" style=\"behavior: url(#default#VYNBase)\"></div>\r\n"
      "<div id=\"c1\" Name=\"c1\" LoaderCSS=\"P{ color: red; }\" style=\"behavior: url(#default#VYNContainer); "
      "width: 100px; height: 60px\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, ready = [], tries = 0;\r\n"
      "function mark(id) {\r\n"
      "  document.getElementById(id).VYNOnInterfaceReady = function() { ready.push(id); };\r\n"
      "}\r\n"
      "mark('b1'); mark('base'); mark('c1');\r\n"
      "function report() {\r\n"
      "  var c = document.getElementById('c1');\r\n"
      "  if ((ready.length < 2 || typeof c.TopMost != 'boolean') && ++tries < 200) {\r\n"
      "    window.setTimeout(report, 25);\r\n"
      "    return;\r\n"
      "  }\r\n"
      "  var id = c.VYNId ? c.VYNId.Name : 'none';\r\n"
      "  x.VYNLog('[PAGE] ' + ready.sort().join(',') + ' [' + c.LoaderCSS + '] ' + id);\r\n"
      "  x.VYNCCExit(0);\r\n"
      "}\r\n"
      "window.onload = report;\r\n"
      "</script></body></html>\r\n");
  // This run gets 60 seconds, twice the limit of RunPage, and its page logs a single "[PAGE]" line
  // in place of named case values.
  const std::vector<std::string> lines = program_run::PageLines(program_run::RunPageToEnd(folder, 60000));
  // Fatal, since the next line reads the first element and an empty vector has none.
  ASSERT_EQ(lines.size(), 1u);
  // Three parts are checked at once: the ids that reported, without base; the LoaderCSS text
  // exactly as written in the attribute; and the name found through the container's VYNId, which
  // would read "none" if that object were absent.
  EXPECT_EQ(lines[0], "b1,c1 [P{ color: red; }] c1");
}

// The end of a list page's script: it logs "[READY]" once its list's
// behaviour has started.
const char kListReadyScript[] =
    "function ready() {\r\n"
    "  if (l.VYNName != 'VYNListView') { setTimeout(ready, 25); return; }\r\n"
    "  x.VYNLog('[READY]');\r\n"
    "}\r\n"
    "window.onload = ready;\r\n"
    "</script></body></html>\r\n";

// Starts the program on the list page of the folder and finds its view and
// the list's control (null, the failure recorded, when it has none).
HWND StartListPage(const ScratchFolder& folder, Program* program, HWND* window, HWND* view) {
  // "[READY]" is logged once the list element answers with its VYNName, so the page is loaded and
  // the behaviour attached when this returns. The window and view found here are handed to the
  // caller for its clicks and for closing the program.
  if (!program_run::StartPageAndWaitForView(program, folder.Path(), "[READY]", window, view)) {
    ADD_FAILURE() << "the page did not start";
    return nullptr;
  }
  HWND list = nullptr;
  // The control is looked for repeatedly for up to 5 seconds, as the page's log line does not
  // prove that the window exists yet. The unsigned subtraction stays right even when the tick
  // count wraps round to zero.
  for (DWORD start = GetTickCount(); !list && GetTickCount() - start < 5000; Sleep(20)) {
    list = FindDescendantWindowByClass(*view, "SysListView32");
  }
  // Recorded here without ending the test, because a function that returns a value cannot use the
  // fatal assertions. Callers must check for null before they use the handle.
  if (!list) ADD_FAILURE() << "no control for the list";
  return list;
}

// A click on the page hides its list through the list element's style, the
// next shows it again: the list's window follows.
TEST(PageDomProcess, AListHiddenByThePageTakesItsWindowAlong) {
  // Drives the program from outside with real mouse clicks and watches the list's window with
  // Win32 calls, while the page's log tells when each click has been handled.
  ScratchFolder folder("listhide");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: ListHide\r\n\tid: 19\r\n");
  // The list covers x 10 to 210 and the clickable block x 260 to 360, so clicks on the block do
  // not land on the list. Odd clicks set display to none and even ones clear it, each logging its
  // number, so the test can wait for "[STATE1]" and "[STATE2]" separately. The script has to
  // define x and l, because the appended kListReadyScript uses both and closes the script and the
  // page.
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>ListHide</title><style>body { margin: 0; }</style></head><body>\r\n"
      "<div id=\"l1\" style=\"behavior: url(#default#VYNListView); position: absolute; left: 10px; top: 20px; "
      "width: 200px; height: 120px\"></div>\r\n"
      "<div id=\"k\" style=\"position: absolute; left: 260px; top: 20px; width: 100px; height: 60px; "
      "background: #c0c0c0\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, l = document.getElementById('l1'), clicks = 0;\r\n"
      "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
      "x.VYNSetWindowPos(me, 40, 40, 420, 240);\r\n"
      "x.VYNShowWindow(true);\r\n"
      "document.getElementById('k').onclick = function () {\r\n"
      "  ++clicks;\r\n"
      "  l.style.display = clicks % 2 ? 'none' : '';\r\n"
      "  x.VYNLog('[STATE' + clicks + '] ' + (l.style.display || 'shown'));\r\n"
      "};\r\n" + std::string(kListReadyScript));
  const std::string log = folder / "run.log";
  // Declared after the folder, so it is destroyed before the folder the program runs in.
  Program program;
  HWND window = nullptr, view = nullptr;
  HWND list = StartListPage(folder, &program, &window, &view);
  // The waits below are meaningless without a window to watch, so the test stops here;
  // StartListPage has already recorded which step failed.
  ASSERT_TRUE(list);
  // Polls for up to 5 seconds, since the window may change a little after the page has logged the
  // click. IsWindowVisible also takes the parents into account, so the list counts as hidden when
  // a window around it is hidden. It may return any nonzero value for true, hence the comparison
  // with FALSE before comparing with a bool.
  auto listShownBecomes = [&](bool shown) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(20)) {
      if ((IsWindowVisible(list) != FALSE) == shown) return true;
    }
    return false;
  };
  // Makes sure the list is shown to begin with; otherwise a window that was never shown would pass
  // the hidden check after the first click.
  EXPECT_TRUE(listShownBecomes(true));
  RECT area = {};
  // The mouse is moved in screen coordinates, so page positions are added to the view's top left
  // corner.
  GetWindowRect(view, &area);
  // The two clicks land apart, so that the second is no double click.
  auto clickAt = [&](LONG x, LONG y) {
    // Takes a point in the page. With the view's corner at 100, 80 the point 280, 30 gives
    // "mousemove 380 110 sleep 0.1 click 1", a left click after a short pause for the pointer to
    // arrive.
    return "mousemove " + std::to_string(area.left + x) + " " + std::to_string(area.top + y) + " sleep 0.1 click 1";
  };
  ASSERT_TRUE(program_run::Xdo(clickAt(280, 30)));
  // Waiting for the page's own line separates the two possible failures: a click that did not
  // reach the page stops here, while a window that did not follow fails in the next check.
  ASSERT_TRUE(program_run::WaitForText(log, "[STATE1] none", 10000)) << program_run::ReadBytes(log);
  EXPECT_TRUE(listShownBecomes(false)) << "the list's window stays shown";
  // Still inside the block, which spans 260 to 360 and 20 to 80, but 60 pixels right of the first
  // click and 40 below it.
  ASSERT_TRUE(program_run::Xdo(clickAt(340, 70)));
  ASSERT_TRUE(program_run::WaitForText(log, "[STATE2] shown", 10000)) << program_run::ReadBytes(log);
  EXPECT_TRUE(listShownBecomes(true)) << "the list's window stays hidden";
  // Posted and not sent, so the test does not wait inside the call for the program to handle the
  // message.
  PostMessageA(window, WM_CLOSE, 0, 0);
  // Starts as a value other than the expected 0, so an exit code that was not filled in could not
  // pass for success.
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// The user scrolls the page with the wheel: the list's window goes along
// with its element; a click then makes the page's window wider, which
// widens the list's element (half the page wide), and the list's window
// takes the element's new width.
TEST(PageDomProcess, AListsWindowFollowsItsElementAsThePageScrollsAndSizesIt) {
  // Checks the window's place in three steps that build on each other: at the start, after
  // scrolling, and after widening while still scrolled. The later steps use the width and the
  // scroll distance measured in the earlier ones.
  ScratchFolder folder("listscroll");
  program_run::WriteBytes(folder / "main.def", "application\r\n\tname: ListScroll\r\n\tid: 19\r\n");
  // The 2000px element gives the page something to scroll, and the list's width of 50% makes it
  // depend on the window's size. A click on the block widens the window from 420 to 560 without
  // moving it, so the view's corner measured before stays valid. The scroll handler logs the
  // distance, as the test does not assume how far one wheel notch goes.
  program_run::WriteBytes(
      folder / "main.htm",
      "<html><head><title>ListScroll</title><style>body { margin: 0; }</style></head><body>\r\n"
      "<div id=\"l1\" style=\"behavior: url(#default#VYNListView); position: absolute; left: 10px; top: 20px; "
      "width: 50%; height: 120px\"></div>\r\n"
      "<div id=\"k\" style=\"position: absolute; left: 260px; top: 200px; width: 100px; height: 60px; "
      "background: #c0c0c0\"></div>\r\n"
      "<div style=\"height: 2000px\"></div>\r\n"
      "<script type=\"text/javascript\">\r\n"
      "var x = window.external, l = document.getElementById('l1');\r\n"
      "var me = new VBArray(x.VYNGetWindow()).toArray()[1];\r\n"
      "x.VYNSetWindowPos(me, 40, 40, 420, 300);\r\n"
      "x.VYNShowWindow(true);\r\n"
      "window.onscroll = function () { x.VYNLog('[SCROLL] ' + document.body.scrollTop); };\r\n"
      "document.getElementById('k').onclick = function () {\r\n"
      "  x.VYNSetWindowPos(me, 40, 40, 560, 300);\r\n"
      "  x.VYNLog('[WIDER]');\r\n"
      "};\r\n" + std::string(kListReadyScript));
  const std::string log = folder / "run.log";
  Program program;
  HWND window = nullptr, view = nullptr;
  HWND list = StartListPage(folder, &program, &window, &view);
  ASSERT_TRUE(list);
  // The window measured from here on is the control's parent, whose rectangle is held against the
  // element's position and size.
  HWND host = GetParent(list);
  // The list's window in the view once it meets the test (the last seen).
  RECT rect = {};
  // Tries the given test on fresh positions for up to 5 seconds and tells whether it was ever met.
  // The test gets view coordinates, which can be compared directly with the element's left and top
  // in the page's style.
  auto placedSo = [&](const std::function<bool(const RECT&)>& test) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(20)) {
      GetWindowRect(host, &rect);
      // A RECT is laid out as two POINTs, so a count of 2 converts both corners from screen to
      // view coordinates in one call.
      MapWindowPoints(HWND_DESKTOP, view, reinterpret_cast<POINT*>(&rect), 2);
      if (test(rect)) return true;
    }
    return false;
  };
  // Half the page wide (give or take the rounding of the half).
  auto halfThePage = [&](const RECT& placed) {
    // Read anew on each try because the view grows during the test. The left edge of a client
    // rectangle is 0, so its right edge is the width: for 403 the half is 201 in whole numbers,
    // and widths from 200 to 202 are accepted.
    RECT client = {};
    GetClientRect(view, &client);
    return std::abs((placed.right - placed.left) - client.right / 2) <= 1;
  };
  // Settles the starting place before anything moves. It also leaves the settled rectangle in
  // rect, from which the next line takes the width.
  EXPECT_TRUE(placedSo([&](const RECT& r) { return r.left == 10 && r.top == 20 && halfThePage(r); }))
      << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom;
  // Kept to prove later that the list really grew. Being half the page wide would not show that,
  // as it is already true now.
  const LONG firstWidth = rect.right - rect.left;
  RECT area = {};
  // Taken once, since neither scrolling nor the widening at the same position moves the view's
  // corner.
  GetWindowRect(view, &area);
  // One notch of the wheel away from the list scrolls the page down.
  ASSERT_TRUE(program_run::Xdo("mousemove " + std::to_string(area.left + 300) + " " + std::to_string(area.top + 100) +
                               " sleep 0.1 click 5"));
  // At least one scroll line must be in the log before the wait below, which searches for the last
  // one and relies on finding it.
  ASSERT_TRUE(program_run::WaitForText(log, "[SCROLL] ", 10000)) << program_run::ReadBytes(log);
  // Where the page says it is scrolled to (its last line of it), once the
  // list's window stands there.
  LONG scrolled = 0;
  // The page may log several positions while it is still scrolling, so each try reads the log
  // again and compares with the newest one. The 9 skips the mark "[SCROLL] " with its blank. With
  // a logged value of 100 the list's top must be 20 - 100 = -80.
  const bool followed = placedSo([&](const RECT& r) {
    const std::string text = program_run::ReadBytes(log);
    scrolled = atol(text.c_str() + text.rfind("[SCROLL] ") + 9);
    return r.top == 20 - scrolled;
  });
  // Without a real scroll the previous check would hold trivially, with the list still at 20.
  ASSERT_GT(scrolled, 0) << program_run::ReadBytes(log);
  // Keeps the block reachable for the click below. It starts at 200 in the page, so even a scroll
  // of 199 leaves it at 1 to 61 in the view, with the click at 31.
  ASSERT_LT(scrolled, 200) << program_run::ReadBytes(log);
  EXPECT_TRUE(followed) << "the list's window stays where the element was: " << rect.top << " for " << 20 - scrolled;
  // Scrolling down must change the top alone: the left edge and the 120px height stay as the style
  // gives them.
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.bottom - rect.top, 120);
  // Aims at the middle of the block, 310 across and 230 down in the page, less the distance
  // scrolled. The list is still about half of the narrower page wide and does not reach that far
  // right.
  ASSERT_TRUE(program_run::Xdo("mousemove " + std::to_string(area.left + 310) + " " +
                               std::to_string(area.top + 230 - scrolled) + " sleep 0.1 click 1"));
  ASSERT_TRUE(program_run::WaitForText(log, "[WIDER]", 10000)) << program_run::ReadBytes(log);
  // All conditions must hold in the same reading. The top must still reflect the scroll, the width
  // must exceed the first one, and it must be half of the view's new width, so neither the old
  // size nor a window moved back to its unscrolled place passes.
  EXPECT_TRUE(placedSo([&](const RECT& r) {
    return r.left == 10 && r.top == 20 - scrolled && r.right - r.left > firstWidth && halfThePage(r);
  })) << "the list's window keeps its width: " << rect.left << ", " << rect.top << ", " << rect.right << ", "
      << rect.bottom;
  // Closes the program as a user would, since this page does not call VYNCCExit; the exit code
  // then shows that it ended in order.
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0xFFFFFFFF;
  ASSERT_TRUE(program.WaitForExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace
