// KeyedListGroup.
#include "runtime/keyed_list_group.h"

#include "runtime/com_pointer.h"
#include "runtime/hook_slot.h"

namespace {
HookSlot<MemberValueHooks> g_memberValueHooks;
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
  // The hook record is copied to a local and its function pointer tested, since start-up may not
  // have installed one. List A must still be whole at the call, so the hook comes before the
  // deletes.
  MemberValueHooks hooks = g_memberValueHooks.Get();
  if (hooks.releaseValues && listA) hooks.releaseValues(hooks.context, listA);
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
  // If this was the last share, the old group's destructor and its hook run here, on the calling
  // thread, before the new group is built.
  holder->Release();
  holder->Attach(new KeyedListGroup());
}

MemberValueHooks SetMemberValueHooks(const MemberValueHooks& hooks) {
  return g_memberValueHooks.Install(hooks);
}
