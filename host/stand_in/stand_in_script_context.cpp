// The script context of a document on the standard engine (see stand_in_script_context.h).
#include "host/stand_in/stand_in_script_context.h"

#include <cstdlib>
#include <map>

namespace stand_in {

struct ScriptContext::State {
  std::map<std::string, JSValue> prototypes;
};

bool PageScriptsOnStandardEngine() {
  static const bool on = [] {
    const char* value = std::getenv("VYNCC_PAGE_SCRIPT");
    return value != nullptr && _stricmp(value, "quickjs") == 0;
  }();
  return on;
}

std::unique_ptr<ScriptContext> ScriptContext::Create(Page* page) {
  std::unique_ptr<ScriptContext> made(new ScriptContext());
  made->page_ = page;
  made->state_ = std::make_unique<State>();
  made->runtime_ = JS_NewRuntime();
  if (made->runtime_ == nullptr) return nullptr;
  made->context_ = JS_NewContext(made->runtime_);
  if (made->context_ == nullptr) return nullptr;
  JS_SetContextOpaque(made->context_, made.get());
  made->window_ = JS_GetGlobalObject(made->context_);
  InstallDomClasses(made.get());
  return made;
}

ScriptContext::~ScriptContext() {
  if (context_ != nullptr) {
    if (state_) {
      for (auto& entry : state_->prototypes) JS_FreeValue(context_, entry.second);
      state_->prototypes.clear();
    }
    JS_FreeValue(context_, window_);
    JS_FreeContext(context_);
  }
  if (runtime_ != nullptr) JS_FreeRuntime(runtime_);
}

ScriptContext* ScriptContext::Of(JSContext* context) {
  return context == nullptr ? nullptr : static_cast<ScriptContext*>(JS_GetContextOpaque(context));
}

JSValueConst ScriptContext::Prototype(const std::string& interfaceName) const {
  const auto found = state_->prototypes.find(interfaceName);
  return found == state_->prototypes.end() ? JS_UNDEFINED : found->second;
}

void ScriptContext::SetPrototype(const std::string& interfaceName, JSValue prototype) {
  JSValue& slot = state_->prototypes[interfaceName];
  JS_FreeValue(context_, slot);
  slot = prototype;
}

}  // namespace stand_in
