// The script context of a document on the standard engine (QuickJS): one context per document, whose
// global object is the document's window. Page scripts, the DOM's classes and the bridge to COM objects
// (window.external, the script classes, every IDispatch a page meets) all live in it. Everything here
// runs on the page's thread.
//
// The DOM's classes hang on the context: each file of classes adds its prototypes and interface objects
// to a new context from InstallDomClasses, and the context keeps one engine object per node of the
// element tree (the same object for every question about that node, holding its expandos).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <quickjs/quickjs.h>

#include "host/stand_in/stand_in_script_error.h"

#include <memory>
#include <string>

namespace stand_in {

class DomNode;
class EnginePool;
class Page;

class ScriptContext {
 public:
  // A new context for the page's document with its window installed as the global object (the window's
  // own members, window.external and the script classes, then the DOM's classes). Null when the engine
  // cannot start.
  static std::unique_ptr<ScriptContext> Create(Page* page);
  ~ScriptContext();
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  // The context a native function of the engine runs in (null for a context not made here).
  static ScriptContext* Of(JSContext* context);

  JSContext* Js() const { return context_; }
  Page* OwnerPage() const { return page_; }
  // True while native code is inside the engine (a script, a handler or a function it called runs).
  bool Busy() const;
  // The page is gone while a script of it runs (it closed the page): the context forgets the page and
  // runs nothing more (the running script stops at its next check); it is freed once it is not busy.
  void Retire();
  bool Retired() const { return retired_; }
  // The window: the global object (not a new reference).
  JSValueConst Window() const { return window_; }
  // The global object as a dispatch whose names are its own properties (what the window's dispatch
  // forwards names it does not own to); not a new reference.
  IDispatch* GlobalDispatch() const;

  // Runs script text (a page's script block, execScript, a timer's text). Conditional compilation
  // comments are read first. An error goes to the host site; false when the text did not run to its
  // end or the page's scripts are stopped.
  bool Run(const std::wstring& text, const std::wstring& source, LONG firstLine);
  // Calls a function value with this and arguments, reporting an error to the site; JS_EXCEPTION when
  // it threw (the caller frees the result).
  JSValue Call(JSValueConst function, JSValueConst self, int count, JSValueConst* arguments);
  // The error the engine holds (JS_GetException) as the site sees it, taken from the engine.
  ScriptErrorInfo TakeError();
  // Tells the host site of the error; when it answers "stop" the page's scripts stop.
  void ReportError(const ScriptErrorInfo& error);

  // The bridge to COM. A VARIANT as an engine value: texts, numbers, truth values, null and empty as
  // themselves, a SAFEARRAY as a VBArray, the dispatch of one of the engine's own objects as that object,
  // any other IDispatch as an object forwarding members by name, calls and puts. A new value.
  JSValue FromVariant(const VARIANT& value);
  // An engine value as a VARIANT (cleared first by the caller): functions and objects as IDispatchEx
  // objects that call them and reach their properties, a node of the tree as the page's element object.
  HRESULT ToVariant(JSValueConst value, VARIANT* out);

  // The one engine object of a node of the tree (made by MakeNodeObject when script holds none); a new
  // reference. JS_NULL for null.
  JSValue NodeObject(const std::shared_ptr<DomNode>& node);

  // The prototypes and interface objects the DOM's classes made, by interface name ("HTMLDivElement"):
  // kept by the context, not a new reference; JS_UNDEFINED when no class of that name was added.
  JSValueConst Prototype(const std::string& interfaceName) const;
  void SetPrototype(const std::string& interfaceName, JSValue prototype);  // takes the value

  // What the context keeps for the bridge and the DOM's classes (stand_in_script_bridge.h).
  struct State;
  State& Internal() { return *state_; }

 private:
  ScriptContext() = default;
  Page* page_ = nullptr;
  bool retired_ = false;
  std::unique_ptr<EnginePool> pool_;  // the runtime's memory: goes after the runtime
  JSRuntime* runtime_ = nullptr;
  JSContext* context_ = nullptr;
  JSValue window_ = JS_UNDEFINED;
  std::unique_ptr<State> state_;
};

// Added by the files of DOM classes (stand_in_dom_classes.cpp): defines their classes in a new context,
// with the prototype chain (Node > Element > HTMLElement > HTMLDivElement ...) and the interface objects
// on the window.
void InstallDomClasses(ScriptContext* context);
// The prototype of an interface of the DOM's classes not made yet, made now with its interface object
// and members (for Prototype); JS_UNDEFINED for a name that is no such interface.
JSValueConst PrototypeOnFirstUse(ScriptContext* context, const std::string& interfaceName);
// The engine object of a node for NodeObject: an object of the class of the node's kind (a new value).
JSValue MakeNodeObject(ScriptContext* context, const std::shared_ptr<DomNode>& node);

// True when page scripts run on the standard engine (QuickJS), as they do unless VYNCC_PAGE_SCRIPT=jscript
// is in the environment (read as each page starts), which runs them on the system's JScript.
bool PageScriptsOnStandardEngine();

}  // namespace stand_in
