// The script context of a document on the standard engine (see stand_in_script_context.h), and the page
// engine's seam for it: a page whose scripts run here (PageScriptsOnStandardEngine) starts it in place
// of the system's JScript.
#include "host/stand_in/stand_in_script_context.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <vector>

#include "host/com_object.h"
#include "host/stand_in/stand_in_internal.h"
#include "host/stand_in/stand_in_script_bridge.h"
#include "host/stand_in/stand_in_script_events.h"
#include "runtime/thread_slot.h"

namespace stand_in {

// The engine's memory: small blocks come from free lists of their size, carved from large pieces the
// runtime keeps until it goes; larger blocks from the process's heap. The engine makes and frees small
// blocks at a great rate (objects, shapes, strings), and the process's heap takes a lock and asks a
// block's size again at each of them. A runtime is used by one thread at a time, so the lists take no
// lock. Each block has a header before it: its size class, or its size for a large one.
class EnginePool {
 public:
  EnginePool() = default;
  EnginePool(const EnginePool&) = delete;
  EnginePool& operator=(const EnginePool&) = delete;
  ~EnginePool() {
    for (void* piece : pieces_) std::free(piece);
  }

  static const JSMallocFunctions* Functions() {
    static const JSMallocFunctions functions = {Allocate, Free, Reallocate, UsableSize};
    return &functions;
  }

 private:
  static constexpr size_t kHeader = 16;  // keeps blocks aligned as malloc's are
  static constexpr size_t kGrain = 16;
  static constexpr size_t kClasses = 32;  // up to 512 bytes
  // Each size class takes a piece at its first block, twice as large at each next one up to the
  // largest: a page that uses few blocks of most classes (a context alone uses some of twenty classes)
  // holds little more than it uses, and a large one takes pieces as large as before.
  static constexpr size_t kFirstPieceSize = 1024;
  static constexpr size_t kPieceSize = 8 * 1024;
  static constexpr size_t kLarge = ~static_cast<size_t>(0);

  struct Header {
    size_t sizeClass;  // 0 .. kClasses-1, or kLarge
    size_t size;       // what the block holds
  };
  struct FreeBlock {
    FreeBlock* next;
  };

  static Header* HeaderOf(const void* block) {
    return reinterpret_cast<Header*>(static_cast<char*>(const_cast<void*>(block)) - kHeader);
  }
  static size_t UsableSize(const void* block) { return block ? HeaderOf(block)->size : 0; }

  void* Take(size_t size) {
    if (size == 0) size = 1;
    if (size > kClasses * kGrain) {
      auto* header = static_cast<Header*>(std::malloc(kHeader + size));
      if (!header) return nullptr;
      header->sizeClass = kLarge;
      header->size = size;
      return reinterpret_cast<char*>(header) + kHeader;
    }
    const size_t sizeClass = (size - 1) / kGrain;
    if (!free_[sizeClass] && !Carve(sizeClass)) return nullptr;
    FreeBlock* block = free_[sizeClass];
    free_[sizeClass] = block->next;
    return block;
  }
  void Give(void* block) {
    Header* header = HeaderOf(block);
    if (header->sizeClass == kLarge) {
      std::free(header);
      return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = free_[header->sizeClass];
    free_[header->sizeClass] = free;
  }
  // A new piece cut into blocks of the class, put on its list.
  bool Carve(size_t sizeClass) {
    const size_t pieceSize = nextPiece_[sizeClass] ? nextPiece_[sizeClass] : kFirstPieceSize;
    char* piece = static_cast<char*>(std::malloc(pieceSize));
    if (!piece) return false;
    pieces_.push_back(piece);
    nextPiece_[sizeClass] = pieceSize < kPieceSize ? pieceSize * 2 : kPieceSize;
    const size_t size = (sizeClass + 1) * kGrain;
    for (size_t at = 0; at + kHeader + size <= pieceSize; at += kHeader + size) {
      auto* header = reinterpret_cast<Header*>(piece + at);
      header->sizeClass = sizeClass;
      header->size = size;
      auto* block = reinterpret_cast<FreeBlock*>(piece + at + kHeader);
      block->next = free_[sizeClass];
      free_[sizeClass] = block;
    }
    return true;
  }

  static void* Allocate(JSMallocState* state, size_t size) {
    if (state->malloc_size + size > state->malloc_limit) return nullptr;
    void* block = static_cast<EnginePool*>(state->opaque)->Take(size);
    if (!block) return nullptr;
    state->malloc_count++;
    state->malloc_size += UsableSize(block) + kHeader;
    return block;
  }
  static void Free(JSMallocState* state, void* block) {
    if (!block) return;
    state->malloc_count--;
    state->malloc_size -= UsableSize(block) + kHeader;
    static_cast<EnginePool*>(state->opaque)->Give(block);
  }
  static void* Reallocate(JSMallocState* state, void* block, size_t size) {
    if (!block) return size == 0 ? nullptr : Allocate(state, size);
    if (size == 0) {
      Free(state, block);
      return nullptr;
    }
    const size_t old = UsableSize(block);
    if (size <= old && (HeaderOf(block)->sizeClass != kLarge || size > old / 2)) return block;
    void* moved = Allocate(state, size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, old < size ? old : size);
    Free(state, block);
    return moved;
  }

  FreeBlock* free_[kClasses] = {};
  size_t nextPiece_[kClasses] = {};  // the size of the class's next piece (0: its first)
  std::vector<void*> pieces_;
};

namespace {

// JScript's error numbers for the engine's kinds of error (as the control's site sees them).
constexpr LONG kCodeSyntax = static_cast<LONG>(0x800A03EA);
constexpr LONG kCodeUndefined = static_cast<LONG>(0x800A1391);
constexpr LONG kCodeType = static_cast<LONG>(0x800A01B6);
constexpr LONG kCodeRange = static_cast<LONG>(0x800A01BD);
constexpr LONG kCodeThrown = static_cast<LONG>(0x800A139E);
constexpr LONG kCodeReported = static_cast<LONG>(0x80020101);

// The deepest the engine's stack may grow below the point native code entered it.
constexpr size_t kStackLimit = 512 * 1024;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

int Interrupt(JSRuntime*, void* opaque) {
  auto* context = static_cast<ScriptContext*>(opaque);
  return context->Retired() || (context->OwnerPage() && context->OwnerPage()->stopped) ? 1 : 0;
}

// Native code entering the engine: the outermost entry takes the stack's top, and runs the jobs
// (promise reactions) the script left when it returns.
class Entry {
 public:
  explicit Entry(ScriptContext* context) : context_(context) {
    if (context_->Internal().depth++ == 0) JS_UpdateStackTop(JS_GetRuntime(context_->Js()));
  }
  ~Entry() {
    if (--context_->Internal().depth != 0) return;
    JSContext* pending = nullptr;
    for (int i = 0; i < 10000 && JS_ExecutePendingJob(JS_GetRuntime(context_->Js()), &pending) > 0; ++i) {
    }
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

 private:
  ScriptContext* context_;
};

JSValue ScriptEngineName(JSContext* context, JSValueConst, int, JSValueConst*) {
  return JS_NewString(context, "JScript");
}
JSValue ScriptEngineVersion(JSContext* context, JSValueConst, int, JSValueConst*, int part) {
  return JS_NewInt32(context, part == 0 ? 9 : part == 1 ? 0 : 16384);
}
JSValue CollectGarbage(JSContext* context, JSValueConst, int, JSValueConst*) {
  JS_RunGC(JS_GetRuntime(context));
  return JS_UNDEFINED;
}

// ---------------------------------------------------------------------------
// Conditional compilation: after "@cc_on", the text of "/*@ ... @*/" and "//@" comments is script,
// "@if (...)", "@elif", "@else", "@end" keep or drop what they enclose, "@set @name = value" sets a
// variable, and "@name" is the variable's value (NaN when it has none). Dropped text keeps its line
// breaks, so that lines stay where they were.
class ConditionalText {
 public:
  ConditionalText(JSContext* context, const std::wstring& text) : context_(context), text_(text) {
    values_[L"_jscript"] = L"true";
    values_[L"_jscript_version"] = L"9";
    values_[L"_jscript_build"] = L"16384";
    values_[L"_win32"] = L"true";
    values_[L"_win64"] = sizeof(void*) == 8 ? L"true" : L"NaN";
    values_[L"_x86"] = sizeof(void*) == 8 ? L"NaN" : L"true";
    values_[L"_amd64"] = sizeof(void*) == 8 ? L"true" : L"NaN";
    values_[L"_microsoft"] = L"true";
  }

  std::wstring Result() {
    const size_t n = text_.size();
    size_t i = 0;
    while (i < n) {
      const wchar_t c = text_[i];
      if (StartsWith(i, L"/*@cc_on") || StartsWith(i, L"//@cc_on")) {
        active_ = true;
        Emit(L"        ");
        i += 8;
        continue;
      }
      if (active_ && StartsWith(i, L"@*/")) {
        Emit(L"   ");
        i += 3;
        continue;
      }
      if (active_ && (StartsWith(i, L"/*@") || StartsWith(i, L"//@"))) {
        Emit(L"   ");
        i += 3;
        continue;
      }
      if (c == L'"' || c == L'\'') {
        i = CopyString(i);
        continue;
      }
      if (StartsWith(i, L"//") || StartsWith(i, L"/*")) {
        i = CopyComment(i);
        continue;
      }
      if (active_ && c == L'@' && i + 1 < n && IsNameStart(text_[i + 1])) {
        i = Directive(i);
        continue;
      }
      Emit(c);
      ++i;
    }
    return out_;
  }

 private:
  struct Branch {
    bool outerTaking;
    bool taken;  // a branch of this @if was taken
  };

  bool StartsWith(size_t at, const wchar_t* prefix) const { return text_.compare(at, wcslen(prefix), prefix) == 0; }
  static bool IsNameStart(wchar_t c) { return std::iswalpha(c) || c == L'_' || c == L'$'; }
  static bool IsNamePart(wchar_t c) { return std::iswalnum(c) || c == L'_' || c == L'$'; }
  bool Taking() const { return branches_.empty() || taking_; }
  void Emit(wchar_t c) {
    if (Taking() || c == L'\n' || c == L'\r') {
      out_ += c;
    } else {
      out_ += L' ';
    }
  }
  void Emit(const wchar_t* text) {
    for (; *text; ++text) Emit(*text);
  }
  size_t CopyString(size_t i) {
    const wchar_t quote = text_[i];
    Emit(text_[i++]);
    while (i < text_.size() && text_[i] != quote && text_[i] != L'\n') {
      if (text_[i] == L'\\' && i + 1 < text_.size()) Emit(text_[i++]);
      Emit(text_[i++]);
    }
    if (i < text_.size()) Emit(text_[i++]);
    return i;
  }
  size_t CopyComment(size_t i) {
    const bool line = text_[i + 1] == L'/';
    const size_t end = line ? text_.find(L'\n', i) : text_.find(L"*/", i + 2);
    const size_t stop = end == std::wstring::npos ? text_.size() : line ? end : end + 2;
    for (; i < stop; ++i) Emit(text_[i]);
    return i;
  }
  std::wstring Name(size_t* i) const {
    size_t j = *i;
    while (j < text_.size() && IsNamePart(text_[j])) ++j;
    std::wstring name = text_.substr(*i, j - *i);
    *i = j;
    return name;
  }
  // The balanced "(...)" from i (blanks before it skipped), with its variables replaced by their values.
  std::wstring Condition(size_t* i) {
    size_t j = *i;
    while (j < text_.size() && std::iswspace(text_[j])) ++j;
    if (j >= text_.size() || text_[j] != L'(') {
      *i = j;
      return L"false";
    }
    int depth = 0;
    std::wstring expression;
    for (; j < text_.size(); ++j) {
      const wchar_t c = text_[j];
      if (c == L'(') ++depth;
      if (c == L')') --depth;
      if (c == L'@' && j + 1 < text_.size() && IsNameStart(text_[j + 1])) {
        ++j;
        expression += Value(Name(&j));
        --j;
        continue;
      }
      expression += c;
      if (depth == 0) {
        ++j;
        break;
      }
    }
    *i = j;
    return expression;
  }
  std::wstring Value(const std::wstring& name) const {
    auto found = values_.find(name);
    return found == values_.end() ? L"NaN" : L"(" + found->second + L")";
  }
  bool Evaluate(const std::wstring& expression) {
    JSValue value = Compute(expression);
    const int truth = JS_ToBool(context_, value);
    JS_FreeValue(context_, value);
    return truth > 0;
  }
  JSValue Compute(const std::wstring& expression) {
    const std::string text = Utf8(expression);
    JSValue value = JS_Eval(context_, text.c_str(), text.size(), "<conditional>", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(value)) {
      JS_FreeValue(context_, JS_GetException(context_));
      return JS_NewFloat64(context_, std::nan(""));
    }
    return value;
  }
  size_t Directive(size_t i) {
    size_t j = i + 1;
    const std::wstring word = Name(&j);
    if (word == L"cc_on") {
      for (; i < j; ++i) Emit(L' ');
      return j;
    }
    if (word == L"if") {
      const std::wstring condition = Condition(&j);
      const bool outer = Taking();
      const bool truth = outer && Evaluate(condition);
      branches_.push_back({outer, truth});
      taking_ = truth;
      Blank(i, j);
      return j;
    }
    if ((word == L"elif" || word == L"else" || word == L"end") && !branches_.empty()) {
      Branch& branch = branches_.back();
      if (word == L"elif") {
        const std::wstring condition = Condition(&j);
        const bool truth = branch.outerTaking && !branch.taken && Evaluate(condition);
        if (truth) branch.taken = true;
        taking_ = truth;
      } else if (word == L"else") {
        taking_ = branch.outerTaking && !branch.taken;
        branch.taken = true;
      } else {
        taking_ = branch.outerTaking;
        branches_.pop_back();
      }
      Blank(i, j);
      return j;
    }
    if (word == L"set") {
      size_t k = j;
      while (k < text_.size() && std::iswspace(text_[k]) && text_[k] != L'\n') ++k;
      if (k < text_.size() && text_[k] == L'@') {
        ++k;
        const std::wstring name = Name(&k);
        size_t end = k;
        while (end < text_.size() && text_[end] != L'\n' && text_[end] != L';' && !StartsWith(end, L"@*/")) ++end;
        std::wstring expression = text_.substr(k, end - k);
        const size_t equals = expression.find(L'=');
        if (equals != std::wstring::npos && Taking()) {
          std::wstring replaced;
          const std::wstring right = expression.substr(equals + 1);
          for (size_t m = 0; m < right.size(); ++m) {
            if (right[m] == L'@' && m + 1 < right.size() && IsNameStart(right[m + 1])) {
              size_t p = m + 1;
              while (p < right.size() && IsNamePart(right[p])) ++p;
              replaced += Value(right.substr(m + 1, p - m - 1));
              m = p - 1;
            } else {
              replaced += right[m];
            }
          }
          JSValue value = Compute(replaced);
          values_[name] = JsText(context_, value);
          if (JS_IsString(value)) values_[name] = L"\"" + values_[name] + L"\"";
          JS_FreeValue(context_, value);
        }
        Blank(i, end);
        return end;
      }
    }
    // A variable: its value.
    if (Taking()) {
      out_ += Value(word);
    }
    return j;
  }
  void Blank(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) out_ += text_[k] == L'\n' || text_[k] == L'\r' ? text_[k] : L' ';
  }

  JSContext* context_;
  const std::wstring& text_;
  std::wstring out_;
  bool active_ = false;
  bool taking_ = true;
  std::vector<Branch> branches_;
  std::map<std::wstring, std::wstring> values_;
};

// The line and column of the first frame of an error's stack ("at f (file:12:5)"), or 0.
void StackPosition(const std::wstring& stack, LONG* line, LONG* column) {
  const std::wstring first = stack.substr(0, stack.find(L'\n'));
  for (size_t end = first.size(); end > 0; --end) {
    // Digits ":" digits ending the frame's place.
    size_t j = end;
    while (j > 0 && std::iswdigit(first[j - 1])) --j;
    if (j == end || j == 0 || first[j - 1] != L':') continue;
    size_t k = j - 1;
    while (k > 0 && std::iswdigit(first[k - 1])) --k;
    if (k == j - 1 || k == 0 || first[k - 1] != L':') continue;
    *line = std::wcstol(first.c_str() + k, nullptr, 10);
    *column = std::wcstol(first.c_str() + j, nullptr, 10);
    return;
  }
}

// The script file of the first frame of an error's stack ("at f (file:12:5)"), or empty.
std::wstring StackSource(const std::wstring& stack) {
  const std::wstring first = stack.substr(0, stack.find(L'\n'));
  const size_t at = first.find(L"at ");
  if (at == std::wstring::npos) return std::wstring();
  std::wstring place = first.substr(at + 3);
  const size_t open = place.find(L'(');
  if (open != std::wstring::npos) {
    place.erase(0, open + 1);
    if (!place.empty() && place.back() == L')') place.pop_back();
  }
  // Without its line and column.
  for (int part = 0; part < 2; ++part) {
    const size_t colon = place.rfind(L':');
    if (colon == std::wstring::npos || colon + 1 == place.size()) break;
    bool digits = true;
    for (size_t i = colon + 1; i < place.size(); ++i) digits = digits && std::iswdigit(place[i]);
    if (!digits) break;
    place.erase(colon);
  }
  return place;
}

}  // namespace

bool PageScriptsOnStandardEngine() {
  const char* value = std::getenv("VYNCC_PAGE_SCRIPT");
  return value == nullptr || _stricmp(value, "jscript") != 0;
}

std::unique_ptr<ScriptContext> ScriptContext::Create(Page* page) {
  std::unique_ptr<ScriptContext> made(new ScriptContext());
  made->page_ = page;
  made->state_ = std::make_unique<State>();
  made->pool_ = std::make_unique<EnginePool>();
  made->runtime_ = JS_NewRuntime2(EnginePool::Functions(), made->pool_.get());
  if (made->runtime_ == nullptr) return nullptr;
  JS_SetMaxStackSize(made->runtime_, kStackLimit);
  made->context_ = JS_NewContext(made->runtime_);
  if (made->context_ == nullptr) return nullptr;
  JSContext* context = made->context_;
  JS_SetContextOpaque(context, made.get());
  made->window_ = JS_GetGlobalObject(context);
  InstallBridge(made.get());
  if (page && page->window) {
    IDispatch* window = static_cast<IDispatchEx*>(page->window);
    window->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&made->state_->windowIdentity));
    JSValue members = MakeWindowMembers(made.get(), window);
    JS_SetPrototype(context, made->window_, members);
    JS_FreeValue(context, members);
    JS_SetInterruptHandler(made->runtime_, Interrupt, made.get());
  }
  for (const char* name : {"window", "self"}) {
    JS_DefinePropertyValueStr(context, made->window_, name, JS_DupValue(context, made->window_),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }
  // The functions JScript offers beside the language.
  JS_SetPropertyStr(context, made->window_, "ScriptEngine",
                    JS_NewCFunction(context, ScriptEngineName, "ScriptEngine", 0));
  const char* versions[] = {"ScriptEngineMajorVersion", "ScriptEngineMinorVersion", "ScriptEngineBuildVersion"};
  for (int part = 0; part < 3; ++part) {
    JS_SetPropertyStr(context, made->window_, versions[part],
                      JS_NewCFunctionMagic(context, ScriptEngineVersion, versions[part], 0, JS_CFUNC_generic_magic,
                                           part));
  }
  JS_SetPropertyStr(context, made->window_, "CollectGarbage",
                    JS_NewCFunction(context, CollectGarbage, "CollectGarbage", 0));
  InstallDomClasses(made.get());
  made->state_->globalDispatch = MakeJsDispatch(made.get(), made->window_, true);
  return made;
}

ScriptContext::~ScriptContext() {
  // The engine measures its stack from the top it took when native code last entered it; the freeing
  // may come from elsewhere on the thread's stack (a timer, the thread's end).
  if (runtime_ != nullptr) JS_UpdateStackTop(runtime_);
  if (context_ != nullptr) {
    DetachJsDispatches(this);
    for (auto& entry : state_->prototypes) JS_FreeValue(context_, entry.second);
    state_->prototypes.clear();
    for (auto& entry : state_->interfaces) JS_FreeValue(context_, entry.second);
    state_->interfaces.clear();
    JS_FreeAtom(context_, state_->toStringTag);
    for (auto& entry : state_->kept) JS_FreeValue(context_, entry.second);
    state_->kept.clear();
    state_->nodes.clear();  // not held
    state_->accessors.clear();
    for (JSAtom atom : state_->atoms) JS_FreeAtom(context_, atom);
    state_->atoms.clear();
    for (auto& entry : state_->names) JS_FreeAtom(context_, entry.first);
    state_->names.clear();
    // The window's members go before the window: what they hold of the page is let go.
    JS_SetPrototype(context_, window_, JS_NULL);
    JS_FreeValue(context_, window_);
    JS_FreeContext(context_);
  }
  if (runtime_ != nullptr) JS_FreeRuntime(runtime_);
  if (state_ && state_->windowIdentity) state_->windowIdentity->Release();
}

ScriptContext* ScriptContext::Of(JSContext* context) {
  return context == nullptr ? nullptr : static_cast<ScriptContext*>(JS_GetContextOpaque(context));
}

IDispatch* ScriptContext::GlobalDispatch() const { return state_->globalDispatch; }

bool ScriptContext::Busy() const { return state_->depth > 0; }

void ScriptContext::Retire() {
  retired_ = true;
  page_ = nullptr;
}

bool ScriptContext::Run(const std::wstring& text, const std::wstring& source, LONG firstLine) {
  if (retired_ || (page_ && page_->stopped)) return false;
  std::wstring prepared = text;
  if (text.find(L"@cc_on") != std::wstring::npos) prepared = ConditionalText(context_, text).Result();
  const std::string code = std::string(static_cast<size_t>(firstLine > 0 ? firstLine : 0), '\n') + Utf8(prepared);
  const std::string name = Utf8(source.empty() && page_ ? page_->url : source);
  Entry entry(this);
  JSValue result = JS_Eval(context_, code.c_str(), code.size(), name.c_str(), JS_EVAL_TYPE_GLOBAL);
  if (JS_IsException(result)) {
    ReportError(TakeError());
    return false;
  }
  JS_FreeValue(context_, result);
  return true;
}

JSValue ScriptContext::Call(JSValueConst function, JSValueConst self, int count, JSValueConst* arguments) {
  if (retired_ || (page_ && page_->stopped)) return JS_EXCEPTION;
  if (page_) EnterPageScript(page_);
  Entry entry(this);
  JSValue result = JS_Call(context_, function, self, count, arguments);
  if (JS_IsException(result)) ReportError(TakeError());
  return result;
}

ScriptErrorInfo ScriptContext::TakeError() {
  ScriptErrorInfo info;
  if (page_) info.source = page_->url;
  JSValue error = JS_GetException(context_);
  if (JS_IsError(context_, error)) {
    JSValue message = JS_GetPropertyStr(context_, error, "message");
    JSValue name = JS_GetPropertyStr(context_, error, "name");
    JSValue stack = JS_GetPropertyStr(context_, error, "stack");
    JSValue number = JS_GetPropertyStr(context_, error, "number");
    info.message = JsText(context_, message);
    const std::wstring kind = JsText(context_, name);
    LONG column = 0;
    if (JS_IsString(stack)) {
      const std::wstring frames = JsText(context_, stack);
      StackPosition(frames, &info.line, &column);
      // The script file it was thrown in (handlers and the engine's own code are the page's).
      const std::wstring file = StackSource(frames);
      if (!file.empty() && file[0] != L'<') info.source = file;
    }
    info.character = column > 0 ? column - 1 : 0;
    int32_t code = 0;
    if (JS_IsNumber(number) && JS_ToInt32(context_, &code, number) == 0 && code != 0) {
      info.code = code;
    } else {
      info.code = kind == L"SyntaxError"      ? kCodeSyntax
                  : kind == L"ReferenceError" ? kCodeUndefined
                  : kind == L"TypeError"      ? kCodeType
                  : kind == L"RangeError"     ? kCodeRange
                                              : kCodeThrown;
    }
    for (JSValue value : {message, name, stack, number}) JS_FreeValue(context_, value);
  } else {
    info.code = kCodeThrown;
    info.message = L"Exception thrown and not caught";
  }
  JS_FreeValue(context_, error);
  return info;
}

void ScriptContext::ReportError(const ScriptErrorInfo& error) {
  if (!page_ || page_->stopped) return;
  // An error native code reported already (a script it ran on another engine).
  if (error.code == kCodeReported) return;
  page_->ReportError(error);
}

JSValue ScriptContext::NodeObject(const std::shared_ptr<DomNode>& node) {
  if (!node) return JS_NULL;
  auto found = state_->nodes.find(node.get());
  if (found != state_->nodes.end()) return JS_DupValue(context_, found->second);
  return MakeNodeObject(this, node);  // the bridge puts it in the nodes
}

JSValueConst ScriptContext::Prototype(const std::string& interfaceName) const {
  const auto found = state_->prototypes.find(interfaceName);
  if (found != state_->prototypes.end()) return found->second;
  // An interface of the DOM's classes is made on its first use; the context stays what it was to its
  // callers.
  return PrototypeOnFirstUse(const_cast<ScriptContext*>(this), interfaceName);
}

void ScriptContext::SetPrototype(const std::string& interfaceName, JSValue prototype) {
  auto found = state_->prototypes.find(interfaceName);
  if (found != state_->prototypes.end()) {
    JS_FreeValue(context_, found->second);
    found->second = prototype;
  } else {
    state_->prototypes.emplace(interfaceName, prototype);
  }
}

// ---------------------------------------------------------------------------
// The page's scripts on the standard engine.

namespace {

// Contexts whose page closed while one of its scripts ran: freed on the thread's next messages once
// the script has returned, or as the thread ends (a page that closes itself from its script often ends
// its thread's message loop with it). One still busy then is left: the thread ended inside its script,
// and the engine's frames of it are gone.
struct RetiredContexts {
  std::vector<ScriptContext*> waiting;
  ~RetiredContexts() {
    // Freeing one may retire another (what it held closes a page).
    while (!waiting.empty()) {
      std::vector<ScriptContext*> now;
      now.swap(waiting);
      for (ScriptContext* context : now) {
        if (!context->Busy()) delete context;
      }
    }
  }
};
ThreadSlot<RetiredContexts> t_retired;
thread_local UINT_PTR t_retiredTimer = 0;
constexpr UINT kRetiredCheckMs = 20;

void CALLBACK FreeRetired(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  t_retiredTimer = 0;
  std::vector<ScriptContext*> waiting;
  std::vector<ScriptContext*>& retired = t_retired.Get().waiting;
  waiting.swap(retired);
  for (ScriptContext* context : waiting) {
    if (context->Busy()) {
      retired.push_back(context);
    } else {
      delete context;
    }
  }
  if (!retired.empty()) t_retiredTimer = SetTimer(nullptr, 0, kRetiredCheckMs, FreeRetired);
}

void RetireLater(std::unique_ptr<ScriptContext> context) {
  context->Retire();
  t_retired.Get().waiting.push_back(context.release());
  if (!t_retiredTimer) t_retiredTimer = SetTimer(nullptr, 0, kRetiredCheckMs, FreeRetired);
}

class StandardEngine final : public PageScriptEngine {
 public:
  explicit StandardEngine(std::unique_ptr<ScriptContext> context) : context_(std::move(context)) {}
  IDispatch* Global() const override { return context_ ? context_->GlobalDispatch() : nullptr; }
  HRESULT Execute(const wchar_t* code, ULONG startLine, const wchar_t* source) override {
    if (!context_) return E_UNEXPECTED;
    return context_->Run(code, source ? source : L"", static_cast<LONG>(startLine)) ? S_OK : E_FAIL;
  }
  IDispatch* CompileHandler(const std::wstring& code, IDispatch* const (&scope)[3]) override {
    if (!context_) return nullptr;
    // The attribute's text as the body of a function of the event, made
    // inside the scope objects when there are any.
    const std::string text = scope[0] ? Utf8(kScopedHandler[0] + code + kScopedHandler[1])
                                      : "(function (event) {\n" + Utf8(code) + "\n})";
    JSContext* js = context_->Js();
    JSValue function = JS_Eval(js, text.c_str(), text.size(), "<handler>", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(function)) {
      context_->ReportError(context_->TakeError());
      return nullptr;
    }
    if (scope[0]) {
      JSValue arguments[3];
      for (int i = 0; i < 3; ++i) {
        VARIANT value;
        V_VT(&value) = scope[2 - i] ? VT_DISPATCH : VT_NULL;
        V_DISPATCH(&value) = scope[2 - i];
        arguments[i] = context_->FromVariant(value);
      }
      JSValue made = JS_Call(js, function, JS_UNDEFINED, 3, arguments);
      for (JSValue& argument : arguments) JS_FreeValue(js, argument);
      JS_FreeValue(js, function);
      if (JS_IsException(made)) {
        context_->ReportError(context_->TakeError());
        return nullptr;
      }
      function = made;
    }
    VARIANT value;
    context_->ToVariant(function, &value);
    JS_FreeValue(js, function);
    if (V_VT(&value) != VT_DISPATCH) {
      VariantClear(&value);
      return nullptr;
    }
    return V_DISPATCH(&value);
  }
  bool CallOwnFunction(IDispatch* function, Element* self, IDispatch* argument, bool* returnedFalse) override {
    return context_ && stand_in::CallOwnFunction(context_.get(), function, self, argument, returnedFalse);
  }
  bool Running() const override { return context_ && context_->Busy(); }
  ULONG UnreachableReferences(const Element* element) const override {
    return context_ ? KeptOnlyReferences(context_.get(), element) : 0;
  }
  void ForgetUnreachable(const Element* element) override {
    if (context_) ForgetKeptNodeObject(context_.get(), element);
  }
  ULONG ObjectReferences(const Element* element) const override {
    return context_ ? NodeObjectReferences(context_.get(), element) : 0;
  }
  ULONG NodeReferences(const DomNode* node) const override {
    return context_ ? LazyNodeObjectReferences(context_.get(), node) : 0;
  }
  void CollectHeldTrees(const ScriptHeldTrees& trees) override {
    if (context_ && !context_->Busy()) stand_in::CollectHeldTrees(context_.get(), trees);
  }
  void Close() override {
    if (context_ && context_->Busy()) RetireLater(std::move(context_));
    context_.reset();
  }

 private:
  std::unique_ptr<ScriptContext> context_;
};

}  // namespace

std::unique_ptr<PageScriptEngine> StartStandardEngine(Page* page) {
  std::unique_ptr<ScriptContext> context = ScriptContext::Create(page);
  if (!context) return nullptr;
  return std::make_unique<StandardEngine>(std::move(context));
}

}  // namespace stand_in
