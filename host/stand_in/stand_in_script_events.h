// Events on the standard engine (stand_in_script_events.cpp): the members of Event on its prototype,
// document.createEvent, and the page's calls of the engine's own functions as handlers and listeners.
#pragma once

#include <oaidl.h>

namespace stand_in {

class Element;
class ScriptContext;

// Puts the event's members on Event.prototype (accessors of the event object's values by their place,
// its methods) and createEvent on the document's prototype; after the DOM's classes are made.
void InstallEventMembers(ScriptContext* context);
// Calls a function of the context's own directly: `this` the element's object (null: none), the
// object argument stands for as its argument (null: none). False when function is no function of the
// context (its dispatch is to be called); else true, *returnedFalse telling whether it returned false.
bool CallOwnFunction(ScriptContext* context, IDispatch* function, Element* self, IDispatch* argument,
                     bool* returnedFalse);

}  // namespace stand_in
