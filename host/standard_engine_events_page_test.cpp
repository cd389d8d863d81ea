// Events answer the standard engine through Event.prototype's members and the elements' own
// dispatchEvent, and JScript through the event object's and the element's dispatch: one table of cases,
// run in order on a page of each engine, must give both the same answers (the way an event goes, `this`,
// window.event, stopping and cancelling, listeners added and removed while an event goes its way, an event
// dispatched again or from within another, a target taken out of the tree on the way, event objects script
// makes with createEventObject).
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/engine_cases_test_support.h"
#include "host/page_host_test_support.h"
#include "host/stand_in/stand_in_engine.h"

namespace {

const char kEventsPage[] =
    "<html><body><div id=\"outer\" onpong=\"log.push('outer-attribute:' + window.event.eventPhase)\">"
    "<div id=\"middle\"><div id=\"inner\"><span id=\"leaf\">x</span></div></div></div>"
    "<script>var log = []; function $(id) { return document.getElementById(id); }"
    "function note(name) { return function (e) { log.push(name + ':' + e.eventPhase + ':' + e.currentTarget.id"
    " + ':' + (this === e.currentTarget) + ':' + (window.event === e)); }; }</script></body></html>";

// Run in order on one page: later cases see the listeners earlier ones left.
const EngineCase kEventCases[] = {
    // A made event has no values before initEvent; its type is kept in lower case without "on", and its
    // values read by name are its members.
    {"var e = document.createEvent('Event'); var seen = [String(e.getAttribute('type'))];"
     " e.initEvent('OnPing', true, false);"
     " seen.push(e.type, e.bubbles, e.cancelable, e.getAttribute('type'), e.defaultPrevented);"
     " e.setAttribute('keyCode', 13); e.type = 'pang'; seen.push(e.keyCode, e.getAttribute('type'));"
     " return seen.join('|')",
     L"null|ping|true|false|ping|false|13|pang"},
    // Types of other kinds are read as their text; letters other than A-Z keep their case.
    {"var e = document.createEvent('Event'); var seen = []; e.initEvent(5, 1, 0);"
     " seen.push(e.type, e.bubbles, e.cancelable); e.initEvent('\\u00c7A', true, true); seen.push(e.type);"
     " return seen.join('|')",
     L"5|true|false|\u00c7a"},
    // The way down and up: capturing listeners outermost first, then the target's, then the handler
    // attribute, attached functions (`this` the window) and listeners of each ancestor, then the
    // document's; window.event is the event all the way.
    {"$('outer').addEventListener('pong', note('outer-capture'), true);"
     " $('inner').addEventListener('pong', note('inner-capture'), true);"
     " $('leaf').addEventListener('pong', note('leaf-bubble'), false);"
     " $('leaf').addEventListener('pong', note('leaf-capture'), true);"
     " $('inner').attachEvent('onpong', function () { log.push('inner-attached:' + (this === window) + ':'"
     "   + window.event.srcElement.id + ':' + window.event.target.id); });"
     " $('inner').addEventListener('pong', note('inner-bubble'), false);"
     " document.attachEvent('onpong', function () { log.push('document:' + window.event.currentTarget.nodeType); });"
     " log = []; var e = document.createEvent('Event'); e.initEvent('pong', true, true);"
     " var answer = $('leaf').dispatchEvent(e); log.push(answer, String(window.event), e.eventPhase);"
     " return log.join('|')",
     L"outer-capture:1:outer:true:true|inner-capture:1:inner:true:true|leaf-bubble:2:leaf:true:true|"
     L"leaf-capture:2:leaf:true:true|inner-attached:true:leaf:leaf|inner-bubble:3:inner:true:true|"
     L"outer-attribute:3|document:9|true|null|0"},
    // An event that does not bubble reaches its target only (capturing listeners on the way down).
    {"log = []; var e = document.createEvent('Event'); e.initEvent('pong', false, true);"
     " log.push($('leaf').dispatchEvent(e)); return log.join('|')",
     L"outer-capture:1:outer:true:true|inner-capture:1:inner:true:true|leaf-bubble:2:leaf:true:true|"
     L"leaf-capture:2:leaf:true:true|true"},
    // A listener that stops the event: stopPropagation lets the element's other listeners run,
    // stopImmediatePropagation does not; cancelBubble set stops it as stopPropagation does.
    {"var seen = []; var stop = function (e) { seen.push('stop'); e.stopPropagation(); };"
     " var after = function () { seen.push('after'); }; var up = function () { seen.push('up'); };"
     " $('leaf').addEventListener('ding', stop, false); $('leaf').addEventListener('ding', after, false);"
     " $('inner').addEventListener('ding', up, false);"
     " var e = document.createEvent('Event'); e.initEvent('ding', true, true); $('leaf').dispatchEvent(e);"
     " $('leaf').removeEventListener('ding', stop, false);"
     " $('leaf').addEventListener('ding', function (e) { seen.push('now'); e.stopImmediatePropagation(); }, false);"
     " $('leaf').removeEventListener('ding', after, false); $('leaf').addEventListener('ding', after, false);"
     " e = document.createEvent('Event'); e.initEvent('ding', true, true); $('leaf').dispatchEvent(e);"
     " var f = document.createEvent('Event'); f.initEvent('dong', true, true);"
     " $('leaf').addEventListener('dong', function (e) { seen.push('cancel'); e.cancelBubble = true; }, false);"
     " $('inner').addEventListener('dong', up, false); $('leaf').dispatchEvent(f);"
     " return seen.join('|') + '|' + e.cancelBubble + '|' + f.cancelBubble",
     L"stop|after|now|cancel|false|false"},
    // Cancelling the default: preventDefault, returnValue set false, an attached function or a handler
    // attribute returning false; dispatchEvent answers false and defaultPrevented tells it.
    {"function cancelled(type, listen) { var e = document.createEvent('Event'); e.initEvent(type, true, true);"
     "   listen(); var answer = $('leaf').dispatchEvent(e); return answer + ':' + e.defaultPrevented; }"
     " var seen = [];"
     " seen.push(cancelled('a1', function () { $('leaf').addEventListener('a1', function (e) { e.preventDefault(); }, false); }));"
     " seen.push(cancelled('a2', function () { $('inner').addEventListener('a2', function (e) { e.returnValue = false; }, false); }));"
     " seen.push(cancelled('a3', function () { $('inner').attachEvent('ona3', function () { return false; }); }));"
     " seen.push(cancelled('a4', function () { $('outer').setAttribute('ona4', 'return false'); }));"
     " seen.push(cancelled('a5', function () { $('inner').addEventListener('a5', function () { return false; }, false); }));"
     " return seen.join('|')",
     L"false:true|false:true|false:true|false:true|true:false"},
    // Listeners added while the event goes its way: one added to an element still ahead runs (each
    // element's listeners are taken at its turn), one added to the element whose turn it is waits for
    // the next event; one removed is not called by the next event.
    {"var seen = []; var late = function () { seen.push('late'); }; var ahead = function () { seen.push('ahead'); };"
     " var first = function () { seen.push('first'); $('leaf').addEventListener('tick', late, false);"
     "   $('outer').addEventListener('tick', ahead, false); };"
     " $('leaf').addEventListener('tick', first, false);"
     " var e = document.createEvent('Event'); e.initEvent('tick', true, true); $('leaf').dispatchEvent(e);"
     " seen.push('/'); $('leaf').removeEventListener('tick', first, false);"
     " e = document.createEvent('Event'); e.initEvent('tick', true, true); $('leaf').dispatchEvent(e);"
     " return seen.join('|')",
     L"first|ahead|/|late|ahead"},
    // A listener that an earlier one of the same element removes while the event is there is not
    // called; one removed and added again waits for the next event.
    {"var seen = []; var gone = function () { seen.push('gone'); }; var back = function () { seen.push('back'); };"
     " $('leaf').addEventListener('tock', function () { seen.push('remover');"
     "   $('leaf').removeEventListener('tock', gone, false); $('leaf').removeEventListener('tock', back, false);"
     "   $('leaf').addEventListener('tock', back, false); }, false);"
     " $('leaf').addEventListener('tock', gone, false); $('leaf').addEventListener('tock', back, false);"
     " var e = document.createEvent('Event'); e.initEvent('tock', true, true); $('leaf').dispatchEvent(e);"
     " return seen.join('|')",
     L"remover"},
    // A capturing listener put on an element no script had met, while the event goes down, runs at its turn.
    {"var seen = []; var down = function () { seen.push('middle'); };"
     " var on = function () { seen.push('outer'); document.getElementById('middle').addEventListener('tock', down, true); };"
     " $('outer').addEventListener('tock', on, true);"
     " var e = document.createEvent('Event'); e.initEvent('tock', true, true); $('leaf').dispatchEvent(e);"
     " return seen.join('|')",
     L"outer|middle"},
    // The mouse event's values from initMouseEvent.
    {"var m = document.createEvent('MouseEvents');"
     " m.initMouseEvent('click', true, true, window, 2, 10, 20, 30, 40, true, false, true, false, 1, null);"
     " return [m.type, m.detail, m.screenX, m.screenY, m.clientX, m.clientY, m.ctrlKey, m.altKey, m.shiftKey,"
     " m.metaKey, m.button, m.which, String(m.relatedTarget)].join('|')",
     L"click|2|10|20|30|40|true|false|true|false|1|2|null"},
    // An event object script made with createEventObject, raised by fireEvent, carries its values back.
    {"var seen = []; var o = document.createEventObject();"
     " $('leaf').onclick = function () { seen.push(window.event.type, window.event.srcElement.id);"
     "   window.event.returnValue = false; };"
     " var answer = $('leaf').fireEvent('onclick', o); $('leaf').onclick = null;"
     " seen.push(answer, o.type, o.returnValue, $('leaf').dispatchEvent(o)); return seen.join('|')",
     L"click|leaf|false|click|false|false"},
    // One event dispatched again, at another target: its target and phases are those of its new way;
    // once that ends it is nowhere, as after the first.
    {"var seen = []; var at = function (e) { seen.push(this.id + ':' + e.eventPhase + ':' + e.target.id); };"
     " $('leaf').addEventListener('again', at, false); $('middle').addEventListener('again', at, false);"
     " var e = document.createEvent('Event'); e.initEvent('again', true, true);"
     " seen.push($('leaf').dispatchEvent(e)); seen.push($('middle').dispatchEvent(e));"
     " seen.push(e.target.id, String(e.currentTarget), e.eventPhase); return seen.join('|')",
     L"leaf:2:leaf|middle:3:leaf|true|middle:2:middle|true|middle|null|0"},
    // An event stopped on its way is dispatched again: a stop lasts for one dispatch, as chromium has it
    // (cancelBubble reads false once the dispatch ended) and the event goes its whole way again.
    {"var n = 0; $('leaf').addEventListener('st', function (e) { n++; e.stopPropagation(); }, false);"
     " $('middle').addEventListener('st', function () { n += 10; }, false);"
     " var e = document.createEvent('Event'); e.initEvent('st', true, true); $('leaf').dispatchEvent(e);"
     " var first = n + ':' + e.cancelBubble; $('middle').dispatchEvent(e); return first + '|' + n + ':' + e.cancelBubble",
     L"1:false|11:false"},
    // An event dispatched from an attached function of another: window.event is the inner event while it
    // goes its way and the outer one again after; none once both are done.
    {"var seen = []; var inner = document.createEvent('Event'); inner.initEvent('nested', true, true);"
     " $('middle').attachEvent('onouter1', function () { seen.push(window.event.type);"
     "   $('leaf').dispatchEvent(inner); seen.push(window.event.type + ':' + window.event.srcElement.id); });"
     " $('middle').attachEvent('onnested', function () {"
     "   seen.push(window.event.type + ':' + window.event.srcElement.id + ':' + (window.event === inner)); });"
     " var e = document.createEvent('Event'); e.initEvent('outer1', true, true); $('inner').dispatchEvent(e);"
     " return seen.join('|') + '|' + String(window.event)",
     L"outer1|nested:leaf:true|outer1:inner|null"},
    // A target its own listener takes out of the tree: the event still goes up the way it had.
    {"var seen = []; var box = document.createElement('b'); box.id = 'box'; $('inner').appendChild(box);"
     " box.addEventListener('lost', function (e) { this.parentNode.removeChild(this); seen.push('box'); }, false);"
     " $('middle').addEventListener('lost', function (e) {"
     "   seen.push(this.id + ':' + e.eventPhase + ':' + e.target.id + ':' + e.target.parentNode); }, false);"
     " var e = document.createEvent('Event'); e.initEvent('lost', true, true); seen.push(box.dispatchEvent(e));"
     " return seen.join('|')",
     L"box|middle:3:box:null|true"},
    // Nodes of the way script never met, taken out of the tree and let go by a listener at the target:
    // the event still goes up the way it had, through them to the element above.
    {"var seen = []; var box = document.createElement('div'); box.id = 'box2'; $('inner').appendChild(box);"
     " box.innerHTML = '<p><i><b id=\"deep\">x</b></i></p>';"
     " $('deep').addEventListener('gone', function (e) { box.innerHTML = ''; CollectGarbage(); seen.push('deep'); }, false);"
     " box.addEventListener('gone', function (e) { seen.push(this.id + ':' + e.eventPhase + ':' + e.target.id); }, false);"
     " var e = document.createEvent('Event'); e.initEvent('gone', true, true); seen.push($('deep').dispatchEvent(e));"
     " box.parentNode.removeChild(box); return seen.join('|')",
     L"deep|box2:3:deep|true"},
    // The type of each event read again is the same text, past the first types a page reads too, and
    // one given as a number reads as its text.
    {"var seen = []; for (var i = 0; i < 20; i++) { var e = document.createEvent('Event');"
     "   e.initEvent('kind' + i, true, true); seen.push(e.type === 'kind' + i && e.type === e.type); }"
     " var n = document.createEvent('Event'); n.initEvent(7, true, true);"
     " seen.push(n.type, typeof n.type, n.type + n.type); return seen.join('|')",
     L"true|true|true|true|true|true|true|true|true|true|true|true|true|true|true|true|true|true|true|true|"
     L"7|string|77"},
    // Where the event is and its type, put by a listener while it goes its way: the values put are the
    // event's own (read back, kept after its way); the way puts where it is again at the next element and
    // leaves it nowhere at its end; the listeners found by the type it had still run.
    {"var seen = []; $('leaf').addEventListener('lend', function (e) { e.currentTarget = $('outer');"
     "   e.type = 'renamed'; seen.push(e.currentTarget.id, e.type); }, false);"
     " $('inner').addEventListener('lend', function (e) { seen.push(e.currentTarget.id, e.type); }, false);"
     " var e = document.createEvent('Event'); e.initEvent('lend', true, true); seen.push($('leaf').dispatchEvent(e));"
     " seen.push(String(e.currentTarget), e.eventPhase, e.type); e.initEvent('lend', true, true);"
     " seen.push(e.type, $('middle').dispatchEvent(e), e.type); return seen.join('|')",
     L"outer|renamed|inner|renamed|true|null|0|renamed|lend|true|lend"},
    // A new event is nowhere yet: no target, no current target, phase 0 (as chromium has it).
    {"var e = document.createEvent('Event'); return [String(e.target), String(e.currentTarget),"
     " String(e.srcElement), e.eventPhase, typeof e.eventPhase].join('|')",
     L"null|null|null|0|number"},
    // What is no event is refused with the member's error.
    {"try { $('leaf').dispatchEvent({}); return 'none'; } catch (e) { return String(e.number); }",
     L"-2147024809"},
    // An event a listener keeps is the one script made, read after its dispatch with the values its way
    // left (its target; no current target and phase 0, its way ended), initialised and dispatched again.
    {"window.keptEvent = null; var made = document.createEvent('Event'); made.initEvent('keep', true, true);"
     " $('inner').addEventListener('keep', function (e) { if (!keptEvent) keptEvent = e; }, false);"
     " var answer = $('leaf').dispatchEvent(made); made = null;"
     " var seen = [answer, keptEvent.type, keptEvent.target.id, String(keptEvent.currentTarget), keptEvent.eventPhase,"
     "   keptEvent.bubbles, keptEvent.defaultPrevented];"
     " keptEvent.initEvent('KEEP', false, false); seen.push(keptEvent.type, keptEvent.bubbles);"
     " seen.push($('inner').dispatchEvent(keptEvent), keptEvent.eventPhase, keptEvent.target.id); return seen.join('|')",
     L"true|keep|leaf|null|0|true|false|keep|false|true|0|inner"},
    // An event the document made for a COM caller (createEventObject) raised by fireEvent, and one
    // fireEvent made itself: listeners and attached functions read them as they read a created one, the
    // first being the object script holds.
    {"var seen = []; var o = document.createEventObject();"
     " $('middle').addEventListener('comed', function (e) { seen.push(e.type + ':' + (e === o) + ':' + e.target.id); }, false);"
     " seen.push($('leaf').fireEvent('oncomed', o), o.type, o.srcElement.id);"
     " var heard = function () { var e = window.event; seen.push(e.type + ':' + e.srcElement.id + ':' + e.target.id); };"
     " $('inner').attachEvent('onfired', heard); seen.push($('leaf').fireEvent('onfired'));"
     " $('inner').detachEvent('onfired', heard); return seen.join('|')",
     L"comed:true:leaf|true|comed|leaf|fired:leaf:leaf|true"},
    // A listener that takes itself and the element's next listener away and lets go of both while it
    // runs: it ends, the next is not called, a later one is; the next event calls that one alone.
    {"var seen = []; var a = function () { $('leaf').detachEvent('onlast', a);"
     "   $('leaf').removeEventListener('last', b, false); a = b = null; CollectGarbage(); seen.push('a'); };"
     " var b = function () { seen.push('b'); }; var c = function () { seen.push('c:' + window.event.type); };"
     " $('leaf').attachEvent('onlast', a); $('leaf').addEventListener('last', b, false);"
     " $('leaf').attachEvent('onlast', c);"
     " for (var i = 0; i < 2; i++) { $('leaf').fireEvent('onlast'); seen.push('/'); }"
     " $('leaf').detachEvent('onlast', c); return seen.join('|')",
     L"a|c:last|/|c:last|/"},
    // Where an event is, read during its way and once it returned: each listener sees its own element and
    // phase; after dispatchEvent (whole way, not bubbling, stopped at the target, cancelled, a document
    // listener last, an object of createEventObject raised by fireEvent) there is no current target and
    // the phase is 0, the target staying.
    {"var seen = []; var at = function (e) { seen.push(e.eventPhase + ':' + e.currentTarget.nodeName); };"
     " $('leaf').addEventListener('where', at, false); $('inner').addEventListener('where', at, true);"
     " $('outer').addEventListener('where', at, false);"
     " $('leaf').addEventListener('where2', function (e) { at(e); e.stopPropagation(); e.preventDefault(); }, false);"
     " $('outer').addEventListener('where2', at, false);"
     " document.attachEvent('onwhere3', function () { seen.push(window.event.eventPhase + ':'"
     "   + window.event.currentTarget.nodeType); });"
     " function after(e) { seen.push('after:' + e.eventPhase + ':' + String(e.currentTarget) + ':' + e.target.id); }"
     " function go(type, bubbles) { var e = document.createEvent('Event'); e.initEvent(type, bubbles, true);"
     "   seen.push($('leaf').dispatchEvent(e)); after(e); seen.push('/'); }"
     " go('where', true); go('where', false); go('where2', true); go('where3', true);"
     " var o = document.createEventObject(); $('inner').attachEvent('onwhere4', function () {"
     "   seen.push(window.event.eventPhase); }); seen.push($('leaf').fireEvent('onwhere4', o));"
     " seen.push(o.eventPhase + ':' + String(o.currentTarget)); return seen.join('|')",
     L"1:DIV|2:SPAN|3:DIV|true|after:0:null:leaf|/|1:DIV|2:SPAN|true|after:0:null:leaf|/|"
     L"2:SPAN|false|after:0:null:leaf|/|3:9|true|after:0:null:leaf|/|3|true|0:null"},
    // A listener that removes itself and the element's next listener, and one of an element further up,
    // while the event is at its own element: the next is not called, the one further up is not either.
    {"var seen = []; var next = function () { seen.push('next'); }; var up = function () { seen.push('up'); };"
     " var self = function () { seen.push('self'); $('leaf').removeEventListener('drop', self, false);"
     "   $('leaf').removeEventListener('drop', next, false); $('outer').removeEventListener('drop', up, false); };"
     " $('leaf').addEventListener('drop', self, false); $('leaf').addEventListener('drop', next, false);"
     " $('outer').addEventListener('drop', up, false);"
     " for (var i = 0; i < 2; i++) { var e = document.createEvent('Event'); e.initEvent('drop', true, true);"
     "   $('leaf').dispatchEvent(e); seen.push('/'); }"
     " return seen.join('|')",
     L"self|/|/"},
};

// What only the standard engine has: Event.prototype's members called on objects that are no event.
const EngineCase kEventPrototypeCases[] = {
    {"var type = Object.getOwnPropertyDescriptor(Event.prototype, 'type').get;"
     " var e = document.createEvent('Event'); e.initEvent('proto', true, true);"
     " return [String(type.call($('leaf'))), String(type.call({})), type.call(e)].join('|')",
     L"undefined|undefined|proto"},
    {"var seen = [];"
     " for (var target of [$('leaf'), document, {}, document.createEventObject]) {"
     "   try { Event.prototype.initEvent.call(target, 'x', true, true); seen.push('called'); }"
     "   catch (e) { seen.push(e instanceof TypeError); } }"
     " return seen.join('|')",
     L"true|true|true|true"},
};

class StandardEngineEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  PageFolder folder_;
};

// The cases on the standard engine, then on JScript.
TEST_F(StandardEngineEventsTest, EventsAnswerAsThroughCom) {
  folder_.Write("page.htm", kEventsPage);
  ExpectEveryEngineAnswers(folder_, "page.htm", kEventCases);
}

TEST_F(StandardEngineEventsTest, EventMembersRefuseWhatIsNoEvent) {
  folder_.Write("page.htm", kEventsPage);
  ExpectEngineAnswers("quickjs", folder_, "page.htm", kEventPrototypeCases);
}

// An element script let go of whose listener is called keeps the values the listener gives it, event
// after event and through the page's sweeps, while it is in the tree.
TEST_F(StandardEngineEventsTest, AnElementWhoseListenerRunsKeepsWhatItWasGivenThroughSweeps) {
  folder_.Write("page.htm", kEventsPage);
  const char* const kDispatch =
      "for (var i = 0; i < 3; i++) { var e = document.createEvent('Event'); e.initEvent('count', true, true);"
      " $('counted').dispatchEvent(e); }"
      " CollectGarbage(); var el = $('counted'); return el.seen + ':' + el.last";
  for (const char* engine : {"quickjs", "jscript"}) {
    _putenv_s("VYNCC_PAGE_SCRIPT", engine);
    HWND window = OpenPage(folder_.Url("page.htm"));
    ASSERT_TRUE(window && WaitPageReady(window)) << engine;
    EXPECT_EQ(EvaluateText(window,
                           "(function () { var d = document.createElement('div'); d.id = 'counted';"
                           " $('middle').appendChild(d);"
                           " d.addEventListener('count', function (e) { this.seen = (this.seen || 0) + 1;"
                           "   this.last = e.type; }, false); })(); CollectGarbage(); return 'listening'"),
              L"listening")
        << engine;
    EXPECT_EQ(EvaluateText(window, kDispatch), L"3:count") << engine;
    EXPECT_GE(StandInSweepPage(window), 0) << engine;
    EXPECT_EQ(EvaluateText(window, kDispatch), L"6:count") << engine;
    EXPECT_GE(StandInSweepPage(window), 0) << engine;
    EXPECT_EQ(EvaluateText(window, "var el = $('counted'); return el.seen + ':' + el.parentNode.id"), L"6:middle")
        << engine;
    // Taken out and let go, it goes with the sweep; elements made after it (perhaps in its place) are
    // `this` of their own listeners, with values of their own.
    EXPECT_EQ(EvaluateText(window, "var el = $('counted'); el.parentNode.removeChild(el); el = null; return 'out'"),
              L"out")
        << engine;
    EXPECT_GE(StandInSweepPage(window), 0) << engine;
    EXPECT_EQ(EvaluateText(window,
                           "var seen = []; for (var i = 0; i < 6; i++) { var d = document.createElement('div');"
                           " d.id = 'new' + i; $('middle').appendChild(d);"
                           " d.addEventListener('count', function (e) { this.seen = (this.seen || 0) + 1;"
                           "   seen.push(this.id + ':' + this.seen + ':' + (e.target === this)); }, false);"
                           " var e = document.createEvent('Event'); e.initEvent('count', true, true); d.dispatchEvent(e);"
                           " d.parentNode.removeChild(d); } return seen.join('|') + '|' + String($('counted'))"),
              L"new0:1:true|new1:1:true|new2:1:true|new3:1:true|new4:1:true|new5:1:true|null")
        << engine;
    ClosePage(window);
  }
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
}

}  // namespace
