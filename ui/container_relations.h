// Relations between containers: the relation words a container was made
// with ("callerfriend", "parentfriend", "notifyparent", ui/container_flags.h)
// tie it to the container that asked for it (its caller) and to its parent
// container. A friend is entered in the container's relation list; a
// container that notifies its parent has its events addressed to the
// parent's page (its event window becomes the parent's host window). A page
// without the object model always notifies its parent.
//
// Relations are applied when a child container is made and again when a
// container element takes an existing container into another parent.
//
// Threads: the thread that makes or takes the container.
#pragma once

#include "ui/window_object.h"

// Kinds of the entries of a container's relation list.
constexpr LONG kRelationCaller = 2;
constexpr LONG kRelationParent = 3;

// Applies the container's relations against its caller and the given
// parent (which replaces the parent entry of an earlier application). 1, or
// 0 (nothing changed) when the container must notify its parent and has
// none.
int VYNContainerApplyRelations(const ContainerPointer& container, const ContainerPointer& parent);

// The kind of the container's relation to other (kRelationCaller or
// kRelationParent), 0 when none.
LONG VYNContainerRelationOf(const ContainerPointer& container, const ContainerPointer& other);
