// The standard engine's context of a document, on its own (no page).
#include "host/stand_in/stand_in_script_context.h"

#include <oleauto.h>

#include "host/stand_in/stand_in_script_bridge.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// JS_Eval gives back the value of the text's last expression, here 1 + 2 = 3. The same number must
// then be found as a property of Window(), which shows that a global made through globalThis lands
// on the object the context gives out as its window.
TEST(ScriptContextTest, RunsStandardScriptWithTheGlobalObjectAsWindow) {
  auto context = stand_in::ScriptContext::Create(nullptr);
  ASSERT_TRUE(context);
  // The way back from the engine's raw context to its owner must give this very object.
  EXPECT_EQ(stand_in::ScriptContext::Of(context->Js()), context.get());
  // Names the system's JScript refuses parse here.
  const char text[] = "var o = { get: 1, set: 2 }; globalThis.answer = o.get + o.set; answer";
  // The engine wants a zero byte after the given length; a string literal has one. The returned
  // value is owned here and must be freed, even when it is a plain number.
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

// The engine's memory keeps what it holds through blocks of every size: small and large objects and
// strings, arrays and strings that grow past their blocks and shrink again, cycles the collector frees.
TEST(ScriptContextTest, ValuesOfEverySizeKeepWhatTheyHoldAsTheyGrowAndGo) {
  // The sizes run 1, 3, 7 and so on up to 4095, twelve objects in all. Each keeps the first half
  // of its list and a text of its own length: for size 7 that is 0 + 1 + 2 from the list and 7
  // from the text, so 10.
  auto context = stand_in::ScriptContext::Create(nullptr);
  ASSERT_TRUE(context);
  const char text[] =
      "var kept = [], sum = 0;"
      "for (var size = 1; size <= 5000; size = size * 2 + 1) {"
      "  var list = [];"
      "  for (var i = 0; i < size; i++) list.push(i);"
      "  var text = new Array(size + 1).join('x');"
      "  var object = { size: size, list: list, text: text };"
      "  object.self = object;"  // a cycle, left for the collector
      "  kept.push(object);"
      "}"
      "for (var round = 0; round < 200; round++) { var a = {}; a.b = { a: a, n: round }; }"
      "for (var k = 0; k < kept.length; k++) {"
      "  var o = kept[k];"
      "  o.list.length = o.size >> 1;"
      "  var total = 0; for (var j = 0; j < o.list.length; j++) total += o.list[j];"
      "  sum += total + o.text.length;"
      "}"
      "kept.length = 3; sum";
  JSValue result = JS_Eval(context->Js(), text, std::strlen(text), "<test>", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(result));
  double expected = 0;
  // The same sum worked out without the engine: the numbers 0 to half - 1 add up to half * (half -
  // 1) / 2. Every term is a whole number far below 2^53, so the doubles can be compared exactly.
  for (long size = 1; size <= 5000; size = size * 2 + 1) {
    const long half = size >> 1;
    expected += static_cast<double>(half) * (half - 1) / 2 + static_cast<double>(size);
  }
  double sum = 0;
  EXPECT_EQ(JS_ToFloat64(context->Js(), &sum, result), 0);
  EXPECT_EQ(sum, expected);
  JS_FreeValue(context->Js(), result);
  // Cutting kept to three drops nine objects. The last of them is still held by the globals object
  // and o; the other eight hold themselves through self, which counting references cannot free.
  // What is left must read the same after the collection.
  JS_RunGC(JS_GetRuntime(context->Js()));
  const char check[] = "kept.length + kept[2].text.length";
  result = JS_Eval(context->Js(), check, std::strlen(check), "<test>", JS_EVAL_TYPE_GLOBAL);
  int32_t number = 0;
  EXPECT_EQ(JS_ToInt32(context->Js(), &number, result), 0);
  EXPECT_EQ(number, 3 + 7);  // the third kept object was made for 7
  JS_FreeValue(context->Js(), result);
}

}  // namespace

namespace {

// Gives a result as text, or "threw " and the error's text, so that a test compares one string
// either way. JS_GetException takes the pending error out of the context, so the next evaluation
// starts without it.
std::wstring Evaluate(stand_in::ScriptContext* context, const char* text) {
  JSValue result = JS_Eval(context->Js(), text, std::strlen(text), "<test>", JS_EVAL_TYPE_GLOBAL);
  if (JS_IsException(result)) {
    JSValue error = JS_GetException(context->Js());
    std::wstring message = L"threw " + stand_in::JsText(context->Js(), error);
    JS_FreeValue(context->Js(), error);
    return message;
  }
  std::wstring text16 = stand_in::JsText(context->Js(), result);
  JS_FreeValue(context->Js(), result);
  return text16;
}

class ScriptBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    context_ = stand_in::ScriptContext::Create(nullptr);
    ASSERT_TRUE(context_);
  }
  void TearDown() override {
    // The context goes before COM does: it may still hold COM objects, such as a dictionary a
    // script made, and their release needs COM running.
    context_.reset();
    CoUninitialize();
  }
  std::unique_ptr<stand_in::ScriptContext> context_;
};

TEST_F(ScriptBridgeTest, AScriptFunctionIsACallableDispatchKeptForItsValue) {
  Evaluate(context_.get(), "var calls = 0; function twice(x) { calls++; return x * 2 + (this.base || 0); }");
  JSValue function = JS_GetPropertyStr(context_->Js(), context_->Window(), "twice");
  VARIANT first, second;
  ASSERT_EQ(context_->ToVariant(function, &first), S_OK);
  ASSERT_EQ(context_->ToVariant(function, &second), S_OK);
  ASSERT_EQ(V_VT(&first), VT_DISPATCH);
  EXPECT_EQ(V_DISPATCH(&first), V_DISPATCH(&second)) << "one value, one dispatch object";
  // Called by DISPID_VALUE with `this` as the named argument.
  Evaluate(context_.get(), "var holder = { base: 100 };");
  JSValue holder = JS_GetPropertyStr(context_->Js(), context_->Window(), "holder");
  // Named arguments come first in the array, so arguments[0] pairs with DISPID_THIS and
  // arguments[1] is the function's x. With x = 21 and base = 100 the call gives 21 * 2 + 100 =
  // 142.
  VARIANT arguments[2];
  context_->ToVariant(holder, &arguments[0]);
  V_VT(&arguments[1]) = VT_I4;
  V_I4(&arguments[1]) = 21;
  DISPID named = DISPID_THIS;
  DISPPARAMS params = {arguments, &named, 2, 1};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(V_DISPATCH(&first)->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(V_VT(&result), VT_I4);
  EXPECT_EQ(V_I4(&result), 142);
  // Coming back, it is the function itself.
  JSValue back = context_->FromVariant(first);
  // The same pointer means the dispatch object was unwrapped, not wrapped once more as a foreign
  // object.
  EXPECT_EQ(JS_VALUE_GET_PTR(back), JS_VALUE_GET_PTR(function));
  for (JSValue value : {back, function, holder}) JS_FreeValue(context_->Js(), value);
  for (VARIANT* value : {&first, &second, &arguments[0], &result}) VariantClear(value);
}

TEST_F(ScriptBridgeTest, SafeArraysAreReadWithVBArray) {
  SAFEARRAYBOUND bound = {3, 0};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
  for (LONG i = 0; i < 3; ++i) {
    VARIANT item;
    V_VT(&item) = VT_I4;
    V_I4(&item) = (i + 1) * 10;
    SafeArrayPutElement(array, &i, &item);
  }
  VARIANT value;
  V_VT(&value) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&value) = array;
  JSValue wrapped = context_->FromVariant(value);
  // JS_SetPropertyStr takes over the reference to the value, so wrapped is not freed here.
  JS_SetPropertyStr(context_->Js(), context_->Window(), "values", wrapped);
  EXPECT_EQ(Evaluate(context_.get(), "new VBArray(values).toArray().join()"), L"10,20,30");
  EXPECT_EQ(Evaluate(context_.get(), "var v = new VBArray(values); [v.lbound(), v.ubound(), v.getItem(1), v.dimensions()].join()"),
            L"0,2,20,1");
  // Handed back to native code it is a SAFEARRAY again.
  JSValue back = JS_GetPropertyStr(context_->Js(), context_->Window(), "values");
  VARIANT out;
  ASSERT_EQ(context_->ToVariant(back, &out), S_OK);
  EXPECT_EQ(V_VT(&out), VT_ARRAY | VT_VARIANT);
  JS_FreeValue(context_->Js(), back);
  VariantClear(&out);
  VariantClear(&value);
}

TEST_F(ScriptBridgeTest, ActiveXObjectsAreCalledByNameAndEnumerated) {
  const std::wstring answer = Evaluate(context_.get(),
                                       "var d = new ActiveXObject('Scripting.Dictionary');\n"
                                       "d.Add('a', 1); d.Add('b', 2);\n"
                                       "var keys = [];\n"
                                       "for (var e = new Enumerator(d); !e.atEnd(); e.moveNext()) keys.push(e.item());\n"
                                       "[typeof d, d.Count, d.Item('b'), keys.join(''), new VBArray(d.Keys()).toArray().join('')].join()");
  EXPECT_EQ(answer, L"object,2,2,ab,ab");
  EXPECT_EQ(Evaluate(context_.get(), "try { new ActiveXObject('No.Such.Class'); 'made' } catch (e) { e.name }"),
            L"TypeError");
}

TEST_F(ScriptBridgeTest, ConditionalCompilationCommentsStayCommentsWithoutCcOn) {
  // Were conditional compilation on, this would read !false and give true; as a plain comment it
  // leaves false.
  EXPECT_TRUE(context_->Run(L"var plain = /*@!@*/false;", L"test", 0));
  EXPECT_EQ(Evaluate(context_.get(), "String(plain)"), L"false");
  // The first comment turns conditional compilation on and sets @level to the version 9 plus 1;
  // the second then reads @level + 0, which gives 10.
  EXPECT_TRUE(context_->Run(L"/*@cc_on @set @level = @_jscript_version + 1 @*/\nvar level = /*@cc_on @level + @*/0;",
                            L"test", 0));
  EXPECT_EQ(Evaluate(context_.get(), "String(level)"), L"10");
}

}  // namespace
