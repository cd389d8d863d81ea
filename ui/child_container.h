// Child containers: containers whose page lives inside another container's
// page. Their host window (a "STATIC" child) is placed inside the parent
// page's view window ("Internet Explorer_Server"), so they move, hide and die
// with it; pages place and show them through their container objects.
//
// They are made for pages that ask for a detached container, for the
// browser's new windows (window.open in a page) and for nested container
// elements.
//
// Threads: call on the parent page's thread (the thread that owns the
// parent's host window); the new host window and its browser belong to that
// thread and the new container joins that thread's window list.
#pragma once

#include <windows.h>

#include "runtime/com_pointer.h"
#include "ui/window_object.h"

// Makes a child container inside the parent container's page and navigates
// it to content when content is not empty. top: nonzero marks it as the top
// container of its window tree ("VYNTOPCONTAINER" on its host window). The
// texts are copied; scriptObject passes to the new container (and is freed
// here when no container is made). caller: the container that asked (may
// be empty). The parent must be a container whose host window is alive.
// Answers the new container, or an empty pointer.
ContainerPointer VYNIBCCreateChildContainer(DWORD top, const char* name, const char* content,
                                            StoredVariant* scriptObject, const char* hostStyleSheet,
                                            const char* extraNamespaces, DWORD containerFlags,
                                            DWORD relationFlags, ContainerPointer caller,
                                            ContainerPointer parent, SkinPointer skin);

// Whether the container was made inside another container's page.
bool VYNIsChildContainer(const ContainerPointer& container);

struct ContainerCreateParams;
// For page hosts: makes the container record of a child container whose
// host window is host (filled from the creation parameters, set on the
// host's "VYNBASECONTAINER", and on "VYNTOPCONTAINER" for a top one). Its
// own window is the host window. Empty when no record could be made.
ContainerPointer VYNMakeChildContainer(HWND host, ContainerCreateParams* params);
// For page hosts, at WM_DESTROY of a host window: when it is a child
// container's host, shuts its browser down and takes the host out of the
// lists of hosts and of its thread's windows. 1 when it was one.
int VYNChildContainerTeardown(HWND host);
