// The access check of calls between containers: a page that shares an
// object with other pages declares, member by member, who may call it
// (trusted callers, everyone, read-only or not); a refused call may still
// pass on an access token that the target page accepted from the caller.
//
// Access tokens are handed to script as ids checked against the table of
// tokens alive, never as addresses. A token is made by the page that wants
// access (its owner), names the container that may accept it, grants access
// words of its own and may be used a counted number of times.
//
// Threads: any; the token table and the accepted lists share one lock.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

// Member access flags (as object scopes declare them).
constexpr DWORD kAccessTrusted = 0x1;          // trusted callers may call
constexpr DWORD kAccessTrustedReadOnly = 0x2;  // ... but not assign
constexpr DWORD kAccessOthers = 0x4;           // every other caller may call
constexpr DWORD kAccessOthersReadOnly = 0x8;   // ... but not assign

// Token flags.
constexpr DWORD kAccessTokenPerThread = 0x1;  // usable only on the thread that made it

// Access flags of an options text: "private" gives kAccessTrusted,
// "public" kAccessOthers; either followed by one separator and the mark
// "r" adds its read-only flag. Words are case-sensitive.
DWORD VYNParseAccessWords(const char* text);

// Makes a token of the owner container (its id) for the container named
// `target`: the options words give its access flags (VYNParseAccessWords)
// and "relatetothread" its per-thread flag; `uses` above 0 is how often it
// may lift a refusal (0 or less: never). The token's id (never 0), or 0 for
// a missing target.
DWORD VYNCreateAccessToken(const char* options, LONG uses, DWORD ownerId, const char* target);
// Whether the id names a token alive.
bool VYNIsAccessToken(DWORD token);
// Frees a token (every container lets go of it). False for an unknown id.
bool VYNFreeAccessToken(DWORD token);
// The uses left of a token (-1 for an unknown id).
LONG VYNAccessTokenUses(DWORD token);

// The container (id, name) accepts a token, or lets go of it (add false).
// A token is accepted only by the container it names (exact comparison). 0
// when done, 2 when refused (unknown token, another name, or a token not
// held when letting go).
int VYNAcceptAccessToken(DWORD containerId, const char* containerName, DWORD token, bool add);
// Lets go of every token the container accepted (its end).
void VYNDropAcceptedTokens(DWORD containerId);
// A container ends: it lets go of the tokens it accepted, and the tokens it
// made (which no one else can use) are freed.
void VYNContainerAccessEnds(DWORD containerId);

// One call to check.
struct ContainerAccessCall {
  DWORD memberFlags = 0;  // the member's access flags on the target
  WORD callFlags = 0;     // DISPATCH_ flags of the call
  bool trusted = false;   // the root window, or a container the target lists
  DWORD callerId = 0;     // the calling container
  DWORD targetId = 0;     // the container called
  bool useTokens = false;  // the call carries rights: tokens may lift a refusal
};

// S_OK when the call may go on. A trusted caller needs kAccessTrusted,
// others kAccessOthers; with the matching read-only flag a property
// assignment answers DISP_E_TYPEMISMATCH; without the needed flag
// DISP_E_UNKNOWNINTERFACE. A refusal is lifted by a token the target
// accepted whose owner is the caller, with uses left and whose own access
// flags grant what was refused (a read-only token never lifts an
// assignment); one use is taken. The caller raises DISP_E_EXCEPTION for a
// refusal.
HRESULT VYNCheckContainerAccess(const ContainerAccessCall& call);
