// System area families of the VYNCC object: the shared call shape.
//
// Each family (text, log, processes, ...) is a table of members with their
// numbers, names and argument ranges; its dispatch callback (the shape of
// DispatchExCallback) answers only its own numbers, so the VYNCC object can
// try the families in turn as rows of its area chain:
//   - housekeeping registration: registers the family's names (kind method);
//   - a number the family does not own, or a call without DISPATCH_METHOD:
//     DISP_E_MEMBERNOTFOUND (the next area is asked);
//   - a count outside the member's range: DISP_E_BADPARAMCOUNT;
//   - else the member runs and its status number or result list is written.
// The VYNCC object itself checks `new` and the owner window's container
// before the families are asked.
//
// Result lists start as [2]; a member that succeeds makes them [0, values
// ...]. Status numbers start at 2.
//
// Threads: the calling thread (usually the page's); families keep no state
// except what each names.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "runtime/script_array.h"
#include "runtime/secure_text.h"
#include "script/dispatch_ex.h"
#include "ui/window_object.h"

// Status numbers.
constexpr LONG kStatusNoError = 0;
constexpr LONG kStatusGeneralFailure = 2;
constexpr LONG kStatusNotFound = 104;
constexpr LONG kStatusAlreadyExists = 105;
constexpr LONG kStatusTimeout = 201;
constexpr LONG kStatusNotPrepared = 309;
constexpr LONG kStatusUnexpected = 311;
constexpr LONG kStatusNotApplicable = 502;
constexpr LONG kStatusNotSupported = 503;
constexpr LONG kStatusReading = 603;
constexpr LONG kStatusWriting = 604;
constexpr LONG kStatusNoData = 701;

// One call of a member.
struct SystemAreaCall {
  CVYNDispatchEx* object = nullptr;
  DISPPARAMS* params = nullptr;
  IServiceProvider* caller = nullptr;
  JSARRAY list;              // the result list, [2] at the start
  LONG status = kStatusGeneralFailure;
  bool answersList = true;   // false: the status number is the answer
  bool unsignedStatus = false;  // the status number goes out as VT_UI4
  bool boolAnswer = false;      // the status (nonzero true) goes out as VT_BOOL
  bool refuse = false;          // the call answers DISP_E_MEMBERNOTFOUND
  bool textAnswer = false;      // answerText goes out as VT_BSTR
  bool emptyAnswer = false;     // the result stays VT_EMPTY
  std::string answerText;

  UINT Count() const;
  const VARIANT* Arg(UINT position) const;
  bool Given(UINT position) const;
  std::string Text(UINT position) const;    // system code page ("" when absent)
  std::wstring Wide(UINT position) const;   // the page's own text
  // A key or password argument in the system code page, into a holder
  // that zeroes it; the converted copy on the way is zeroed too.
  void Secret(UINT position, SecureText* out) const;
  LONG Int(UINT position, LONG fallback = 0) const;
  double Double(UINT position) const;
  bool Bool(UINT position) const;
  // The list becomes [0].
  void Succeed();
  // The list becomes [code].
  void Fail(LONG code);
  void AddText(const std::string& text);  // VT_BSTR from the system code page
  void AddWide(const std::wstring& text);
  void AddUInt(ULONG value);
  void AddInt(LONG value);
  void AddArray(JSARRAY* items);
  // The window of the caller's container (the owner window when it has
  // none): where waits pump and what new handles belong to.
  HWND ContainerWindow() const;
};

// The container a script object argument stands for (its owner window's
// container); empty for anything else.
ContainerPointer ContainerOfArgument(const VARIANT* value);

// A new UUID as text without braces ("%08lx-%04x-..."); empty on failure.
std::string NewUuidText();

typedef void (*SystemMemberHandler)(SystemAreaCall* call);

// How a member treats the call kind.
enum SystemMemberCallRule {
  kMethodOnly = 0,      // other call kinds go on down the chain
  kCountBeforeKind = 1, // the count is checked first, then the method flag
  kAnyCallKind = 2,     // runs also when read or written as a property
};

struct SystemAreaMember {
  DISPID number;
  const wchar_t* name;
  UINT minArgs;
  UINT maxArgs;
  SystemMemberHandler handler;
  SystemMemberCallRule callRule;
};

// The callback body shared by every family.
HRESULT SystemAreaFamilyDispatch(const SystemAreaMember* members, size_t count,
                                 CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                                 DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 IServiceProvider* caller);

// VariantToDouble: text through the C library, small integers by their
// value, 32-bit integers as signed values, doubles as they are (references
// followed); VT_R4 and every other type give 0.
double VariantToDouble(const VARIANT* value);
