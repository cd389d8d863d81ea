// Child containers: made inside another container's page.
#include "ui/child_container.h"

#include "runtime/text.h"
#include "runtime/window_helpers.h"
#include "ui/container_flags.h"
#include "ui/container_window.h"
#include "ui/page_host.h"
#include "ui/window_lists.h"

namespace {

// Where a child of the parent goes: its page's view window, else its host.
HWND ChildHostParent(const ContainerPointer& parent) {
  HWND host = parent.IsSet() ? parent->hostWindow : nullptr;
  if (!host || !IsWindow(host)) return nullptr;
  HWND view = VYNFindDescendantOfClass(host, "Internet Explorer_Server");
  return view ? view : host;
}

}  // namespace

bool VYNIsChildContainer(const ContainerPointer& container) {
  return container.IsSet() && container->childContainer != 0;
}

ContainerPointer VYNMakeChildContainer(HWND host, ContainerCreateParams* params) {
  ContainerPointer container;
  if (!host || !params) return container;
  container = ContainerPointer(new VYNBASECONTAINER());
  if (!container.IsSet()) return container;
  container->hostWindow = host;
  container->window = host;
  container->childContainer = 1;
  // A child is never the program's main window.
  params->flags &= ~WB_MAINWINDOW;
  VYNContainerApplyCreateParams(container.Get(), params);
  VYNSetWindowContainer(host, container);
  if (params->flags & WB_TOPWINDOW) SetPropA(host, kPropTopContainer, reinterpret_cast<HANDLE>(1));
  return container;
}

ContainerPointer VYNIBCCreateChildContainer(DWORD top, const char* name, const char* content,
                                            StoredVariant* scriptObject, const char* hostStyleSheet,
                                            const char* extraNamespaces, DWORD containerFlags,
                                            DWORD relationFlags, ContainerPointer caller,
                                            ContainerPointer parent, SkinPointer skin) {
  ContainerCreateParams params;
  params.scriptObject = scriptObject;  // freed with the parameters unless taken
  ContainerPointer result;
  HWND place = ChildHostParent(parent);
  if (!place) return result;
  HWND host = VYNCreateContainerHost(0, place);
  if (!host) return result;
  params.name = StrDuplicate(name, 0);
  params.url = StrDuplicate(content, 0);
  params.hostStyleSheet = StrDuplicate(hostStyleSheet, 0);
  params.extraNamespaces = StrDuplicate(extraNamespaces, 0);
  params.flags = (containerFlags & ~WB_TOPWINDOW) | (top ? WB_TOPWINDOW : 0);
  params.relationFlags = relationFlags;
  params.parentContainer.Assign(parent);
  params.callerContainer.Assign(caller);
  params.skin.Assign(skin);
  result = GetContainerPageHost()->CreateChildBrowserControl(host, &params);
  if (!result.IsSet()) {
    ContainerHostList()->RemoveKey(host);
    DestroyWindow(host);
    return result;
  }
  // The parent's thread loop lives while the child does.
  VYNShareUIThreadList(result, caller, parent);
  if (content && *content) GetContainerPageHost()->Navigate(result, content, params.flags);
  return result;
}

int VYNChildContainerTeardown(HWND host) {
  ContainerPointer container;
  VYNGetContainerOfWindow(host, &container);
  if (!VYNIsChildContainer(container) || container->hostWindow != host) return 0;
  GetContainerPageHost()->CloseBrowser(container);
  ContainerHostList()->RemoveKey(host);
  VYNLeaveUIThreadList(host);
  return 1;
}
