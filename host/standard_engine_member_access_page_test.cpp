// What a read of a member costs least on the standard engine must answer as before on both engines: a
// node's childNodes is one collection while anything holds it (as in the browsers), the collections the
// members answer are made straight with their interface's prototype and still come back through COM as
// themselves, and the prototypes' members found in their tables leave expandos set, deleted, enumerated
// and defined on nodes, the document and the window as they were.
#include <winsock2.h>

#include <gtest/gtest.h>

#include "host/engine_cases_test_support.h"
#include "host/page_host_test_support.h"

namespace {

const char kAccessPage[] =
    "<html><body><div id=\"box\"><span id=\"s\">one</span>text<b name=\"named\">two</b></div>"
    "<select id=\"pick\"><option>a</option><option>b</option></select>"
    "<script>\r\n"
    "function back(o) {\r\n"
    "  var id = new VBArray(window.external.VYNObjectToId(o)).toArray()[1];\r\n"
    "  var found = new VBArray(window.external.VYNIdToObject(id)).toArray()[1];\r\n"
    "  window.external.VYNCloseId(id);\r\n"
    "  return found;\r\n"
    "}\r\n"
    "function keys(o) { var k = []; for (var n in o) k.push(n); return k; }\r\n"
    "function has(list, name) { for (var i = 0; i < list.length; i++) if (list[i] === name) return true;"
    " return false; }\r\n"
    "</script></body></html>";

// Run in order on one page of each engine.
const EngineCase kChildNodesCases[] = {
    // One collection for a node, live, keeping what script put on it, also for a text node, a node out
    // of the document and the body.
    {"var box = document.getElementById('box'), c = box.childNodes;"
     " var seen = [box.childNodes === box.childNodes, c === box.childNodes, c.length];"
     " var b = document.createElement('i'); box.appendChild(b);"
     " seen.push(c.length, c === box.childNodes, c[3] === b); box.removeChild(b);"
     " seen.push(box.childNodes.length);"
     " var t = box.childNodes[1], d = document.createElement('div');"
     " seen.push(t.childNodes === t.childNodes, t.childNodes.length, d.childNodes === d.childNodes,"
     " document.body.childNodes === document.body.childNodes, box.childNodes !== document.body.childNodes);"
     " return seen.join(',')",
     L"true,true,3,4,true,true,3,true,0,true,true,true"},
    // Through COM the collection is itself, and a node's collection is not another node's.
    {"var box = document.getElementById('box'), c = box.childNodes, s = document.getElementById('s');"
     " return [back(c) === c, back(c) === box.childNodes, s.childNodes !== c, s.childNodes.length,"
     " s.childNodes[0].nodeValue].join(',')",
     L"true,true,true,1,one"},
};

const EngineCase kCollectionCases[] = {
    // Each kind of collection comes back through COM as itself, with its indexes and names.
    {"var box = document.getElementById('box'), pick = document.getElementById('pick');"
     " var lists = [box.childNodes, box.getElementsByTagName('*'), box.children, document.all, pick.options];"
     " var seen = [];"
     " for (var i = 0; i < lists.length; i++) seen.push(back(lists[i]) === lists[i], lists[i].length > 0,"
     " lists[i][0].nodeType, lists[i].item(0) === lists[i][0]);"
     " return seen.join(',')",
     L"true,true,1,true,true,true,1,true,true,true,1,true,true,true,1,true,true,true,1,true"},
    {"var all = document.getElementById('box').getElementsByTagName('*');"
     " return [all.length, all[1].tagName, all.named.tagName, all.namedItem('s').tagName, all.item(1).tagName,"
     " all[5] === undefined].join(',')",
     L"2,B,B,SPAN,B,true"},
};

// The standard engine's own questions of the objects (JScript's objects of COM answer them otherwise).
const EngineCase kStandardEngineCases[] = {
    // Each kind of collection has its interface's prototype; indexes are its own properties, its members
    // its prototype's; what script puts on a node's childNodes stays while the node answers that
    // collection.
    {"var box = document.getElementById('box'), pick = document.getElementById('pick');"
     " var lists = [box.childNodes, box.getElementsByTagName('*'), box.children, document.all, pick.options];"
     " var seen = [];"
     " for (var i = 0; i < lists.length; i++) seen.push(Object.prototype.toString.call(lists[i]));"
     " seen.push(Object.getPrototypeOf(box.childNodes) === NodeList.prototype, box.children instanceof HTMLCollection,"
     " document.all instanceof HTMLAllCollection, Object.keys(box.childNodes).join('+'), '0' in box.children,"
     " '5' in box.children, box.children.hasOwnProperty('length'), 'length' in box.children);"
     " box.childNodes.note = 'kept'; seen.push(box.childNodes.note, delete box.childNodes.note,"
     " box.childNodes.note === undefined);"
     " return seen.join(',')",
     L"[object NodeList],[object HTMLCollection],[object HTMLCollection],[object HTMLAllCollection],"
     L"[object HTMLOptionsCollection],true,true,true,0+1+2,true,false,false,true,kept,true,true"},
    // A node's members are its prototypes', its expandos its own: set, read, in, for-in, own names,
    // defined, deleted.
    {"var s = document.getElementById('s'); s.mark = 5;"
     " Object.defineProperty(s, 'fixed', {value: 'f', enumerable: false, configurable: true});"
     " var seen = [s.mark, s.fixed, 'mark' in s, 'fixed' in s, 'className' in s, s.hasOwnProperty('mark'),"
     " s.hasOwnProperty('className'), s.hasOwnProperty('fixed'), has(keys(s), 'mark'), has(keys(s), 'fixed'),"
     " has(Object.getOwnPropertyNames(s), 'mark'), has(Object.getOwnPropertyNames(s), 'className'), s.id];"
     " delete s.mark; delete s.fixed;"
     " seen.push('mark' in s, s.mark === undefined, s.fixed === undefined, s.id); return seen.join(',')",
     L"5,f,true,true,true,true,false,true,true,false,true,false,s,false,true,true,s"},
    // A method set on an element hides its prototype's, and deleting it shows the prototype's again.
    {"var s = document.getElementById('s'), seen = [];"
     " s.appendChild = function () { return 'own'; }; seen.push(s.appendChild(), s.hasOwnProperty('appendChild'));"
     " delete s.appendChild; seen.push(s.hasOwnProperty('appendChild'), typeof s.appendChild);"
     " s.className = 'c'; seen.push(s.className, s.getAttribute('class'), s.hasOwnProperty('className'));"
     " return seen.join(',')",
     L"own,true,false,function,c,c,false"},
    // The document's and the window's expandos, beside their members.
    {"document.mark = 'd'; window.mark2 = 'w'; var seen = [document.mark, 'mark' in document, window.mark2,"
     " 'mark2' in window, has(keys(document), 'mark'), has(keys(window), 'mark2'), typeof document.getElementById,"
     " document.hasOwnProperty('getElementById'), 'title' in document];"
     " delete document.mark; delete window.mark2;"
     " seen.push('mark' in document, typeof window.mark2); return seen.join(',')",
     L"d,true,w,true,true,true,function,false,true,false,undefined"},
};

// Names an object's prototypes do not carry, each kind of object asked for them first by its own: what its
// dispatch or its list answers beside its members, absent names absent.
const EngineCase kOwnNameCases[] = {
    {"var s = document.getElementById('s');"
     " return [s.nothing === undefined, s.tagName, s.firstChild.nodeValue].join(',')",
     L"true,SPAN,one"},
    {"var c = document.getElementById('box').childNodes, all = document.all;"
     " return [c[0].id, c[9] === undefined, all.s.id, all['named'].tagName, c.length].join(',')",
     L"s,true,s,B,3"},
    // The window: what it adds as the page runs (a VBScript name) beside its members.
    {"window.execScript('vbAdded = 7', 'VBScript');"
     " return [vbAdded, window.vbAdded, 'vbAdded' in window, typeof document, document.getElementById('s').id,"
     " typeof window.noSuchName, 'noSuchName' in window].join(',')",
     L"7,7,true,object,s,undefined,false"},
    {"var e = document.createEvent('Event'); e.initEvent('ping', true, false);"
     " return [e.type, e.bubbles, e.cancelable, e.nothing === undefined].join(',')",
     L"ping,true,false,true"},
    {"document.noted = 'n'; return [document.noted, document.getElementById('s').id,"
     " document.nothing === undefined].join(',')",
     L"n,s,true"},
};

// The same asked with the standard engine's questions (`in`, delete), which JScript's objects of COM
// answer otherwise.
const EngineCase kStandardEngineOwnNameCases[] = {
    // A node's handlers are its own and null before one is set.
    {"var s = document.getElementById('s');"
     " return [s.onclick === null, 'onclick' in s, 'nothing' in s, 'tagName' in s].join(',')",
     L"true,true,false,true"},
    {"var c = document.getElementById('box').childNodes;"
     " return ['0' in c, '2' in c, '3' in c, 'length' in c].join(',')",
     L"true,true,false,true"},
    {"var e = document.createEvent('Event'); return ['type' in e, 'nothing' in e].join(',')", L"true,false"},
    {"document.noted = 'n'; var seen = ['noted' in document, 'nothing' in document, 'title' in document];"
     " delete document.noted; seen.push('noted' in document); return seen.join(',')",
     L"true,false,true,false"},
};

using StandardEngineMemberAccessTest = EnginePagesTest;

TEST_F(StandardEngineMemberAccessTest, ANodesChildNodesIsOneLiveCollection) {
  folder_.Write("page.htm", kAccessPage);
  ExpectEveryEngineAnswers(folder_, "page.htm", kChildNodesCases);
}

TEST_F(StandardEngineMemberAccessTest, CollectionsHaveTheirInterfaceAndComeBackAsThemselves) {
  folder_.Write("page.htm", kAccessPage);
  ExpectEveryEngineAnswers(folder_, "page.htm", kCollectionCases);
}

TEST_F(StandardEngineMemberAccessTest, CollectionsAndExpandosAnswerTheStandardEnginesQuestions) {
  folder_.Write("page.htm", kAccessPage);
  ExpectEngineAnswers("quickjs", folder_, "page.htm", kStandardEngineCases);
}

TEST_F(StandardEngineMemberAccessTest, EachKindOfObjectAnswersTheNamesItsPrototypesLack) {
  folder_.Write("page.htm", kAccessPage);
  ExpectEveryEngineAnswers(folder_, "page.htm", kOwnNameCases);
  ExpectEngineAnswers("quickjs", folder_, "page.htm", kStandardEngineOwnNameCases);
}

}  // namespace
