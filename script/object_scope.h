// Object scopes (VYNCCObjectScope): a page object wrapped so that script of
// other pages and other threads can use it. Every call through a scope runs
// on the wrapped object's page thread (posted and waited for when it comes
// from another thread); a scope made over a constructor ("prototype") makes
// new page objects, each wrapped in a scope of its own. Scopes carry a small
// event mechanism (RegisterEvent, AddEventListener, RemoveEventListener,
// FireEvent), a notification handler (OnInitialize) and Based (the wrapped
// object).
//
// Calls: a call through a scope, and a construction from a prototype, come
// from a page (its container found through the caller's services, else the
// page running script on this thread); without one they are refused
// (DISP_E_EXCEPTION).
//
// Access: the scope's own page and its friend containers (Define("#friend",
// container)) are inside; other pages reach only what is
// "public". A page may Define the access of single members ("public r",
// "private", "exclusive", "notify"); "r" marks a member read-only for that
// side. "exclusive" serialises calls; "notify" reports each call to the
// OnInitialize handler. Only the scope's own page defines.
//
// Ownership: a scope lives by its reference count and keeps its wrapped
// object alive through the interface table until it is destroyed.
#pragma once

#include <windows.h>

#include "script/dispatch_ex.h"
#include "ui/window_object.h"

// Scope flags.
constexpr DWORD kScopePrivate = 0x1;
constexpr DWORD kScopePrivateReadOnly = 0x2;
constexpr DWORD kScopePublic = 0x4;
constexpr DWORD kScopePublicReadOnly = 0x8;
constexpr DWORD kScopePrototype = 0x10;
constexpr DWORD kScopeInstance = 0x20;
constexpr DWORD kScopeNotify = 0x40000000;
constexpr DWORD kScopeExclusive = 0x80000000;

// Scope members.
constexpr DISPID kScopeRegisterEvent = 0x800201;
constexpr DISPID kScopeAddEventListener = 0x800202;
constexpr DISPID kScopeRemoveEventListener = 0x800203;
constexpr DISPID kScopeFireEvent = 0x800204;
constexpr DISPID kScopeOnInitialize = 0x800205;

// Longest wait of a call for its turn at an exclusive member.
constexpr DWORD kScopeExclusiveWaitMs = 30000;

// The flags of an access text: those of the words "private" and "public"
// (ScopeWordFlags), and kScopePrototype where "prototype" stands as a word.
DWORD ScopeAccessFlags(const wchar_t* text);
// The flags one word ("private" or "public") gives a text, matched with its
// case: the word's flag when the text holds it, its read-only flag when the
// mark after it (what follows the word and one more character, up to the
// next blank) is "r", and kScopeExclusive and kScopeNotify where "exclusive"
// and "notify" occur anywhere. 0 when the text lacks the word. So "public r
// exclusive" gives 0x8000000C and "public r, exclusive" 0x80000004.
DWORD ScopeWordFlags(const wchar_t* word, const wchar_t* text);
// Whether the word stands in the text as a word: between the text's ends,
// blanks, commas or semicolons.
bool ScopeTextHasWord(const wchar_t* text, const wchar_t* word);

// Where the calling page cannot be learnt from the caller's services, the
// page host tells a window of the page that runs script on this thread (or
// null); installed once at start-up.
typedef HWND (*CallerPageFallback)();
void SetCallerPageFallback(CallerPageFallback fallback);

// The container of the page that makes a call (from the caller's services,
// else the page running script on this thread); empty for native callers.
void VYNCallerContainerOf(IServiceProvider* caller, ContainerPointer* out);

// Fires an event of the scope: params are the script arguments, the event
// name first ("sync:" / "async:" in front is taken off; "async:" posts each
// call, coalesced per listener), the rest go to every listener registered
// for the name. Nothing is fired unless the scope's page runs its base
// behaviour. A listener that is a function is called, an object has its
// member named like the event called (or is called itself when it has none),
// a container object has its page's function of that name called, a scope
// stands for the object it wraps; each runs in its page. result (optional,
// initialised) receives the listeners' answers in order (VT_ARRAY of
// VT_VARIANT; an uncalled one stays empty) when any listener is registered
// for the name. Answers the last delivery's code (page_call.h), 2 when none
// was called, 104 when the scope has no listener at all.
LONG ScopeFireEvent(CVYNDispatchEx* scope, const DISPPARAMS* params, VARIANT* result);

// Wraps a page object of the container's page (null for no object) in a
// scope private, public and read-only for others (flags 13): new on it
// wraps its argument, as on the class object. One reference for the caller.
// Call on the page's thread.
CVYNDispatchEx* VYNCreateObjectScope(IDispatch* pageObject, const ContainerPointer& container);

// A scope that wraps no object, for a page that carries the scope members
// on an object of its own (the container object, a thread's interface
// object): the event members (RegisterEvent, AddEventListener,
// RemoveEventListener, FireEvent, OnInitialize), Define of friends and Based
// (empty). The container's page is the scope's own; listeners run in the
// pages that added them. Constructing from it is refused. One reference for
// the caller; null without a container that has a window. typeName: the
// object's type name (null: "VYNCCObjectScope").
CVYNDispatchEx* VYNCreateEventScope(const ContainerPointer& container, const wchar_t* typeName = nullptr);
// Whether the member number is one of the scope's own members (Define,
// Based and the event members), which ObjectScopeDispatch answers itself.
bool VYNIsScopeMember(DISPID member);

// The name resolver and dispatch callback of scope objects (and of the
// "VYNCCObjectScope" class object that pages construct them with).
HRESULT VYNCCObjectScopeGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD fdexFlags, DISPID* outMember);
HRESULT ObjectScopeDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, IServiceProvider* caller);
