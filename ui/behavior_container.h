// The container behaviour ("VYNContainer"): a child container, with a page
// of its own, shown over a page element. At content-ready it asks the
// nested-container machinery (ui/child_container.h) for a container whose
// loader, arguments, flags and name come from the element; once the
// container exists the behaviour places its host window over the element,
// gives the element the members of a "VYNContainer" object, raises
// "VYNOnInterfaceReady" and navigates the container to its loader.
//
// Threads: the page's user-interface thread.
#pragma once

class CVYNBehavior;

void ContainerBehaviorContentReady(CVYNBehavior* behavior);
void ContainerBehaviorDocumentReady(CVYNBehavior* behavior);
void ContainerBehaviorDetach(CVYNBehavior* behavior);

// Member numbers of the "VYNContainer" object.
constexpr long kContainerLoader = 1;
constexpr long kContainerLoaderAsCode = 2;
constexpr long kContainerVYNId = 4;
constexpr long kContainerTopMost = 5;
constexpr long kContainerResetNavigationState = 6;
constexpr long kContainerLoaderCSS = 7;
constexpr long kContainerRegisterEvent = 8;
constexpr long kContainerQuit = 1000;
