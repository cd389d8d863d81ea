/*
 * Decides whether a call between containers may go on, and keeps the tokens that can lift a
 * refusal. One process-wide table holds the living tokens by id and, for each container, the ids
 * it accepted; its lock covers both maps. A token has to be created and then accepted by the
 * container it names before a check can spend it. The check weighs the member's flags first and
 * turns to the table only after a refusal. Ending a container or freeing a token removes its ids
 * from both maps together.
 */
#include "ui/container_access.h"

#include <map>
#include <memory>
#include <set>

#include "runtime/locks.h"
#include "runtime/text.h"

namespace {

struct VYNIBCACCESSTOKEN {
  DWORD flags = 0;
  LONG uses = 0;
  DWORD ownerId = 0;
  DWORD ownerThread = 0;
  DWORD access = 0;
  std::string target;
};

struct TokenTable {
  CriticalSection lock;
  DWORD nextId = 0;
  std::map<DWORD, VYNIBCACCESSTOKEN> tokens;
  // Holds ids, not tokens, so whoever erases a token must also erase its id here: after nextId
  // wraps, a stale id could otherwise match a newer token nobody accepted.
  std::map<DWORD, std::set<DWORD>> accepted;  // container id -> token ids
};

TokenTable& Table() {
  // Never deleted, so calls made while static objects are being destroyed still find a working
  // table and lock.
  static TokenTable* table = new TokenTable();
  return *table;
}

// The flags one word ("private" or "public") contributes.
DWORD WordFlags(const char* text, const char* word, DWORD flag, DWORD readOnly) {
  const char* mark = StrFindToken(text, word, 1);  // just after the word
  if (!mark) return 0;
  // Stepping only when a character is left keeps mark from running past the end of a text such as
  // "public".
  if (*mark) ++mark;  // one separator
  // The r must stand alone: "public:r" is read-only, while in "public relatetothread" the r is
  // followed by e and adds nothing.
  const bool isReadOnly = mark[0] == 'r' && (mark[1] == 0 || mark[1] == ' ' || mark[1] == ',' || mark[1] == ';');
  return flag | (isReadOnly ? readOnly : 0);
}

bool IsAssignment(WORD callFlags) { return (callFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }

// What the member's flags answer for the caller, before tokens.
HRESULT MemberAnswer(DWORD flags, bool trusted, WORD callFlags) {
  const DWORD needed = trusted ? kAccessTrusted : kAccessOthers;
  const DWORD readOnly = trusted ? kAccessTrustedReadOnly : kAccessOthersReadOnly;
  // The missing right is tested before the read-only mark, so a read-only bit without its access
  // bit grants nothing, not even a read.
  if (!(flags & needed)) return DISP_E_UNKNOWNINTERFACE;
  if ((flags & readOnly) && IsAssignment(callFlags)) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

// Takes one use of an accepted token that grants the call. Under the lock.
bool TakeTokenUse(TokenTable& table, const ContainerAccessCall& call) {
  auto held = table.accepted.find(call.targetId);
  if (held == table.accepted.end()) return false;
  // Ids are tried in ascending order and the first token that fits pays; one that fails a test
  // loses no use.
  for (DWORD id : held->second) {
    auto it = table.tokens.find(id);
    if (it == table.tokens.end()) continue;
    VYNIBCACCESSTOKEN& token = it->second;
    if (token.ownerId != call.callerId || token.uses <= 0) continue;
    if ((token.flags & kAccessTokenPerThread) && token.ownerThread != GetCurrentThreadId()) continue;
    // The token's own flags go through the same test as the member's, so a trusted caller needs a
    // token made with "private" and another caller one made with "public".
    if (MemberAnswer(token.access, call.trusted, call.callFlags) != S_OK) continue;
    --token.uses;
    return true;
  }
  return false;
}

}  // namespace

DWORD VYNParseAccessWords(const char* text) {
  if (!text) return 0;
  return WordFlags(text, "private", kAccessTrusted, kAccessTrustedReadOnly) |
         WordFlags(text, "public", kAccessOthers, kAccessOthersReadOnly);
}

DWORD VYNCreateAccessToken(const char* options, LONG uses, DWORD ownerId, const char* target) {
  if (!target) return 0;
  VYNIBCACCESSTOKEN token;
  token.flags = options && StrFindToken(options, "relatetothread", 1) ? kAccessTokenPerThread : 0;
  token.uses = uses > 0 ? uses : 0;
  token.ownerId = ownerId;
  token.ownerThread = GetCurrentThreadId();
  token.access = VYNParseAccessWords(options);
  token.target = target;
  TokenTable& table = Table();
  SectionLock guard(table.lock);
  DWORD id;
  do {
    id = ++table.nextId;
  } while (id == 0 || table.tokens.count(id));
  table.tokens[id] = token;
  return id;
}

bool VYNIsAccessToken(DWORD token) {
  TokenTable& table = Table();
  SectionLock guard(table.lock);
  return table.tokens.count(token) != 0;
}

bool VYNFreeAccessToken(DWORD token) {
  TokenTable& table = Table();
  SectionLock guard(table.lock);
  if (!table.tokens.erase(token)) return false;
  for (auto& held : table.accepted) held.second.erase(token);
  return true;
}

LONG VYNAccessTokenUses(DWORD token) {
  TokenTable& table = Table();
  SectionLock guard(table.lock);
  auto it = table.tokens.find(token);
  return it == table.tokens.end() ? -1 : it->second.uses;
}

int VYNAcceptAccessToken(DWORD containerId, const char* containerName, DWORD token, bool add) {
  TokenTable& table = Table();
  SectionLock guard(table.lock);
  auto it = table.tokens.find(token);
  if (it == table.tokens.end()) return 2;
  if (!add) {
    auto held = table.accepted.find(containerId);
    if (held == table.accepted.end() || !held->second.erase(token)) return 2;
    if (held->second.empty()) table.accepted.erase(held);
    return 0;
  }
  if (!containerName || it->second.target != containerName) return 2;
  // Accepting the same token again changes nothing, since the ids form a set; its uses belong to
  // the token and are not renewed.
  table.accepted[containerId].insert(token);
  return 0;
}

void VYNDropAcceptedTokens(DWORD containerId) {
  TokenTable& table = Table();
  SectionLock guard(table.lock);
  table.accepted.erase(containerId);
}

void VYNContainerAccessEnds(DWORD containerId) {
  TokenTable& table = Table();
  SectionLock guard(table.lock);
  table.accepted.erase(containerId);
  for (auto it = table.tokens.begin(); it != table.tokens.end();) {
    if (it->second.ownerId != containerId) {
      ++it;
      continue;
    }
    for (auto& held : table.accepted) held.second.erase(it->first);
    // The id is swept from the accepted sets before this erase, which invalidates the iterator and
    // returns the next one.
    it = table.tokens.erase(it);
  }
}

HRESULT VYNCheckContainerAccess(const ContainerAccessCall& call) {
  const HRESULT answer = MemberAnswer(call.memberFlags, call.trusted, call.callFlags);
  if (answer == S_OK || !call.useTokens) return answer;
  TokenTable& table = Table();
  SectionLock guard(table.lock);
  // When no token fits, the first refusal is returned, so a refused assignment keeps its
  // DISP_E_TYPEMISMATCH.
  return TakeTokenUse(table, call) ? S_OK : answer;
}
