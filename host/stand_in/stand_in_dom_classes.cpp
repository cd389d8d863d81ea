// The DOM's classes on the standard engine: Node > Element > HTMLElement > its kinds, the document,
// events, styles and collections as the engine's own objects over the one element tree.
#include "host/stand_in/stand_in_script_context.h"

namespace stand_in {

void InstallDomClasses(ScriptContext*) {}

JSValue MakeNodeObject(ScriptContext* context, const std::shared_ptr<DomNode>&) {
  return JS_NewObject(context->Js());
}

}  // namespace stand_in
