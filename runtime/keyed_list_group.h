// KeyedListGroup: the three lists and two list holders that containers,
// windows, skins, script objects, SIP sessions and download callbacks keep
// for their named members. Always held by a LockedSharedPointer.
#pragma once

#include <windows.h>

#include "runtime/keyed_list.h"
#include "runtime/shared_pointer.h"

struct KeyedListGroup {
  KeyedList* listA = nullptr;   // script objects: member names (wide keys)
  KeyedList* listB = nullptr;
  KeyedList* listC = nullptr;
  KeyedListHolder* holderD = nullptr;  // script objects: member numbers
  KeyedListHolder* holderE = nullptr;
  DWORD gitCookie = 0;  // interface-table cookie, revoked at destruction
  LONG alive = 0;       // 1 after construction

  // Creates the three lists and two holders.
  KeyedListGroup();
  // Revokes the cookie, releases the stored member values of list A (the
  // installed member-value release), destroys the lists and holders.
  ~KeyedListGroup();
  KeyedListGroup(const KeyedListGroup&) = delete;
  KeyedListGroup& operator=(const KeyedListGroup&) = delete;

  // A new group attached to holder (count 1, no deleter); the holder's old
  // share is released first.
  static void CreateShared(LockedSharedPointer<KeyedListGroup>* holder);

};

// The member-value seam, installed by start-up for the script object model.
// releaseValues releases the stored member values of a group's list A; it
// runs on the thread that destroys the group, just before list A goes. The
// context must stay valid until other hooks are installed.
struct MemberValueHooks {
  void* context = nullptr;
  void (*releaseValues)(void* context, KeyedList* names) = nullptr;
};
// Installs the hooks; answers the ones installed before.
MemberValueHooks SetMemberValueHooks(const MemberValueHooks& hooks);
