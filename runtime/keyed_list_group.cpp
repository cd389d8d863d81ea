// KeyedListGroup.
#include "runtime/keyed_list_group.h"

#include "runtime/com_pointer.h"

namespace {
KeyedListGroup::MemberValueRelease g_memberValueRelease = nullptr;
}  // namespace

KeyedListGroup::KeyedListGroup()
    : listA(KeyedList::Create()),
      listB(KeyedList::Create()),
      listC(KeyedList::Create()),
      holderD(KeyedListHolder::Create()),
      holderE(KeyedListHolder::Create()),
      gitCookie(0),
      alive(1) {}

KeyedListGroup::~KeyedListGroup() {
  if (gitCookie) {
    GITRevokeInterface(gitCookie);
    gitCookie = 0;
  }
  MemberValueRelease release = g_memberValueRelease;
  if (release && listA) release(listA);
  KeyedList::Delete(listA);
  KeyedList::Delete(listB);
  KeyedList::Delete(listC);
  listA = listB = listC = nullptr;
  KeyedListHolder::Delete(holderD);
  KeyedListHolder::Delete(holderE);
  holderD = holderE = nullptr;
  alive = 0;
}

void KeyedListGroup::CreateShared(LockedSharedPointer<KeyedListGroup>* holder) {
  holder->Release();
  holder->Attach(new KeyedListGroup());
}

void KeyedListGroup::SetMemberValueRelease(MemberValueRelease release) {
  InterlockedExchangePointer(reinterpret_cast<PVOID*>(&g_memberValueRelease),
                             reinterpret_cast<PVOID>(release));
}
