// The standard engine's context of a document, on its own (no page).
#include "host/stand_in/stand_in_script_context.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ScriptContextTest, RunsStandardScriptWithTheGlobalObjectAsWindow) {
  auto context = stand_in::ScriptContext::Create(nullptr);
  ASSERT_TRUE(context);
  EXPECT_EQ(stand_in::ScriptContext::Of(context->Js()), context.get());
  // Names the system's JScript refuses parse here.
  const char text[] = "var o = { get: 1, set: 2 }; globalThis.answer = o.get + o.set; answer";
  JSValue result = JS_Eval(context->Js(), text, std::strlen(text), "<test>", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(result));
  int32_t number = 0;
  EXPECT_EQ(JS_ToInt32(context->Js(), &number, result), 0);
  EXPECT_EQ(number, 3);
  JS_FreeValue(context->Js(), result);
  JSValue answer = JS_GetPropertyStr(context->Js(), context->Window(), "answer");
  EXPECT_EQ(JS_VALUE_GET_TAG(answer), JS_TAG_INT);
  JS_FreeValue(context->Js(), answer);
}

}  // namespace
