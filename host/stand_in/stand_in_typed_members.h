// The standard engine's typed path to the members of the tree's nodes and to the document's factories
// (stand_in_typed_members.cpp): the prototypes' accessors call the member's own function with the
// engine's values, without IDispatch, VARIANTs or BSTRs where the member allows it; JScript and the
// members left out keep the COM path to the same functions. Everything here runs on the page's thread.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <quickjs/quickjs.h>

namespace stand_in {

class Element;
class ScriptContext;
struct DomNode;

// Calls a member of a node object of the tree (id the member's number as the prototypes carry it;
// flags DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT with one argument, or DISPATCH_METHOD) and puts the
// answer, or the exception thrown, in *answer. False when the member has no typed entry for that call:
// the caller goes through COM, and nothing was done.
bool CallTypedNodeMember(JSContext* context, Element* element, DISPID id, WORD flags, int count,
                         JSValueConst* arguments, JSValue* answer);
// The same for a node object that has no element yet (WrapNewLazyNodeObject): also false, nothing done,
// when the member needs the node's element (its own values, listeners, a script's text, its tag name;
// getAttribute of a name the tree lacks once the page made an element for the node): the caller gives
// the object its element and calls again.
bool CallTypedLazyNodeMember(JSContext* context, DomNode* node, DISPID id, WORD flags, int count,
                             JSValueConst* arguments, JSValue* answer);

// The getter of the document's member of that name on its interface's prototype when the typed path
// answers it (createElement, getElementById...): on the page's own document it reads as one function of
// the engine's that calls the member; on any other object it answers as `fallback` does. JS_UNDEFINED
// for the other members. A new value.
JSValue MakeTypedDocumentGetter(ScriptContext* owner, const wchar_t* name, JSCFunctionData* fallback,
                                int dataCount, JSValue* data);

}  // namespace stand_in
