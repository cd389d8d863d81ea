// Relations between containers (see container_relations.h).
#include "ui/container_relations.h"

#include "ui/container_flags.h"

namespace {

// Relations are keyed by host window, so a container without one can be neither entered nor found.
HWND KeyOf(const ContainerPointer& container) { return container.IsSet() ? container->hostWindow : nullptr; }

// Removes every entry of the kind.
void DropKind(KeyedList* list, LONG kind) {
  // Goes from the end so that a removal does not shift the positions still to be visited.
  for (LONG position = list->Count() - 1; position >= 0; --position) {
    if (reinterpret_cast<LONG_PTR>(list->GetItemDataAt(position)) == kind) list->RemoveAt(position);
  }
}

void Enter(KeyedList* list, const ContainerPointer& other, LONG kind) {
  HWND key = KeyOf(other);
  if (!key) return;
  // The kind itself is stored in the data pointer; it points to nothing and must not be
  // dereferenced or freed.
  list->Set(key, 0, reinterpret_cast<void*>(static_cast<LONG_PTR>(kind)), nullptr, 0, LLF_POINTER_KEY);
}

}  // namespace

int VYNContainerApplyRelations(const ContainerPointer& container, const ContainerPointer& parent) {
  ContainerPointer self(container);
  if (!self.IsSet()) return 0;
  // Worked on as a copy, so the early return below leaves the container's own flags untouched.
  DWORD flags = self->relationFlags;
  // A page without the object model reports to its parent.
  if (!(self->flags & WB_ALLOWSVYN)) flags |= WR_NOTIFYPARENT;
  if ((flags & WR_NOTIFYPARENT) && !parent.IsSet()) return 0;
  self->relationFlags = flags;
  KeyedList* list = self->relations.List();
  if (list) {
    // Held across the removal and both entries, so VYNContainerRelationOf, which takes the same
    // lock, never sees the list half rebuilt.
    KeyedListLock lock(list);
    DropKind(list, kRelationParent);
    ContainerPointer caller(self->caller);
    if ((flags & WR_CALLERFRIEND) && caller.IsSet()) Enter(list, caller, kRelationCaller);
    if ((flags & WR_PARENTFRIEND) && parent.IsSet()) Enter(list, parent, kRelationParent);
  }
  // The check above guarantees a parent here; one without a host window leaves the former event
  // window in place.
  if ((flags & WR_NOTIFYPARENT) && parent->hostWindow) self->eventWindow = parent->hostWindow;
  return 1;
}

LONG VYNContainerRelationOf(const ContainerPointer& container, const ContainerPointer& other) {
  ContainerPointer self(container);
  HWND key = KeyOf(other);
  if (!self.IsSet() || !key) return 0;
  KeyedList* list = self->relations.List();
  if (!list) return 0;
  KeyedListLock lock(list);
  LONG position = list->FindKey(key, 0, 0);
  return position < 0 ? 0 : static_cast<LONG>(reinterpret_cast<LONG_PTR>(list->GetItemDataAt(position)));
}
