// The window's members and the live collections on the standard engine: the window's members are
// accessors and functions on Window.prototype (names the window adds as the page runs still answer from
// below the global object), and collections answer indexes, names and length from their own list, as
// browsers answer them, following every change of the tree.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/page_host_test_support.h"

namespace {

class WindowCollectionMembersPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", "quickjs");
    PageHostTestSetUp();
  }
  void TearDown() override {
    _putenv_s("VYNCC_PAGE_SCRIPT", "");
    OleUninitialize();
  }
  HWND Open(const char* page) {
    folder_.Write("page.htm", page);
    HWND window = OpenPage(folder_.Url("page.htm"));
    return window && WaitPageReady(window) ? window : nullptr;
  }
  PageFolder folder_;
};

struct Case {
  const char* script;
  const wchar_t* expected;
};

TEST_F(WindowCollectionMembersPageTest, TheWindowsMembersLiveOnWindowPrototype) {
  HWND window = Open("<html><head><title>Members</title></head><body><div id=\"box\">x</div>"
                     "<script>var declared = 1;</script></body></html>");
  ASSERT_TRUE(window);
  const Case cases[] = {
      // Accessors on the prototype, read through the accessor; not the window's own properties.
      {"var d = Object.getOwnPropertyDescriptor(Window.prototype, 'document');"
       " return [typeof d.get, d.get.call(window) === document, window.hasOwnProperty('document'),"
       " 'document' in window, window.document === self.document, document.title].join()",
       L"function,true,false,true,true,Members"},
      // Methods are functions of the prototype, the same one at every read, and they run.
      {"var ran = typeof setTimeout(function () {}, 0);"
       " return [typeof Window.prototype.setTimeout, setTimeout === window.setTimeout, ran,"
       " typeof navigator.userAgent, typeof location.href, window.top === window, window.parent === self].join()",
       L"function,true,number,string,string,true,true"},
      // for-in over the window lists the page's globals, not the window's members.
      {"var seen = []; for (var k in window) if (/^(declared|document|setTimeout|navigator|location)$/.test(k))"
       " seen.push(k); return seen.join()",
       L"declared"},
      // What the window adds as the page runs (the object model's script classes and constants) answers
      // from below the global object.
      {"return [typeof new VYNList(), typeof VYNCC_CLSID, 'VYNList' in window].join()", L"object,string,true"},
      // Globals are the global object's own: made, read, deleted; handlers are there before they are set.
      {"window.made = 2; var had = made; delete window.made;"
       " return [had, typeof made, 'onload' in window, window.onload === null].join()",
       L"2,undefined,true,true"},
      // A property put reaches the window's member; a method set hides the prototype's.
      {"window.name = 'named'; window.alert = function (text) { return 'mine ' + text; };"
       " return [window.name, alert('x'), window.hasOwnProperty('alert')].join()",
       L"named,mine x,true"},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateText(window, c.script), c.expected) << c.script;
  ClosePage(window);
}

TEST_F(WindowCollectionMembersPageTest, CollectionsAnswerFromTheirListAsTheTreeChanges) {
  HWND window = Open(
      "<html><body><div id=\"box\"><p id=\"a\">one</p><p name=\"n\">two</p>text</div>"
      "<div id=\"twice\"><i name=\"same\">1</i><i name=\"same\">2</i></div>"
      "<form id=\"f\"><input name=\"q\" id=\"qq\"><select id=\"s\"><option>x</option><option>y</option></select>"
      "</form></body></html>");
  ASSERT_TRUE(window);
  const Case cases[] = {
      // Indexes: the listed nodes, nothing past the end; own, enumerable properties; length from the
      // prototype.
      {"var c = document.getElementById('box').childNodes;"
       " return [c.length, c[0].id, c[2].nodeType, c[3], '2' in c, '3' in c, c.hasOwnProperty('0'),"
       " c.hasOwnProperty('length'), 'length' in c, c['01']].join()",
       L"3,a,3,,true,false,true,false,true,"},
      {"var c = document.getElementById('box').children, k = []; for (var i in c) k.push(i);"
       " return [Object.keys(c).join(' '), k.join(' ')].join('|')",
       L"0 1|0 1 length item namedItem"},
      // item(), namedItem() and the collection called answer from the same list.
      {"var c = document.getElementById('box').children;"
       " return [c.item(1).getAttribute('name'), c.item('a').id, c.item(5), c.namedItem('n').innerHTML,"
       " c.namedItem('none'), c(1).nodeName, c('a').id].join()",
       L"n,a,,two,,P,a"},
      // Names: one element of the name, or a collection of those that have it; none is absent.
      {"var c = document.getElementById('box').children, t = document.getElementById('twice').children;"
       " return [c.a.id, c.n.innerHTML, c.none, 'a' in c, t.same.length, t.same[1].innerHTML].join()",
       L"a,two,,true,2,2"},
      {"var f = document.getElementById('f'); return [f.elements.length, f.elements.q.id, f.elements[0].id,"
       " document.all.box.id, document.all.tags('P').length].join()",
       L"2,qq,qq,box,2"},
      // Live: the list follows insertions and removals, also of a collection asked again.
      {"var box = document.getElementById('box'), c = box.getElementsByTagName('p'), before = c.length;"
       " var added = box.appendChild(document.createElement('p')); var grown = c.length;"
       " var again = box.getElementsByTagName('P').length; box.removeChild(added);"
       " return [before, grown, again, c.length, box.getElementsByTagName('p').length].join()",
       L"2,3,3,2,2"},
      {"var box = document.getElementById('box'), before = box.getElementsByClassName('k').length;"
       " box.firstChild.className = 'k'; var after = box.getElementsByClassName('k').length;"
       " box.firstChild.className = ''; return [before, after, box.getElementsByClassName('k').length].join()",
       L"0,1,0"},
      // Collections by tag or class made while the tree stays as it is share one list: each follows the
      // tree after a change all the same, names and document.all included.
      {"var box = document.getElementById('twice'), a = box.getElementsByTagName('i'),"
       " b = box.getElementsByTagName('I'), all = document.all.length, c = document.getElementsByClassName('x y');"
       " var before = [a.length, b.length, a.same.length, c.length].join(' ');"
       " var made = box.appendChild(document.createElement('i')); made.setAttribute('name', 'same');"
       " made.className = 'y x';"
       " return [before, a.length, b.length, a.same.length, b.namedItem('same').length, a[2] === made,"
       " document.all.length - all, c.length, c[0] === made].join()",
       L"2 2 2 0,3,3,3,3,true,1,1,true"},
      // The options: put in a place, cut by length.
      {"var o = document.getElementById('s').options; o[2] = new Option('z', 'z'); var n = o.length;"
       " o.length = 1; return [n, o.length, o[0].text, o.selectedIndex].join()",
       L"3,1,x,0"},
      // Array's methods take collections.
      {"var c = document.getElementById('box').childNodes;"
       " return Array.prototype.slice.call(c).length + ' ' +"
       " Array.prototype.map.call(document.getElementById('box').children, function (p) { return p.innerHTML; })",
       L"3 one,two"},
      // The prototypes' members on what is no collection: nothing read, a call refused.
      {"var d = Object.getOwnPropertyDescriptor(NodeList.prototype, 'length');"
       " var refused; try { NodeList.prototype.item.call({}, 0); } catch (e) { refused = e.name; }"
       " return [d.get.call({}), refused].join()",
       L",TypeError"},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateText(window, c.script), c.expected) << c.script;
  ClosePage(window);
}

}  // namespace
