// Images that element behaviours name by URL, fetched in the background.
//
// A behaviour that shows a picture from the network queues its URL here; a
// thread of the container (one at most, running while its queue has
// entries) fetches each URL into the URL cache, one after the other. When a
// fetch succeeds, the behaviour is told on its page's thread: the cache file
// becomes its image path, its cached paint objects are dropped and it is
// drawn again. A fetch fails when the download fails, the server answers
// anything but a success or nothing comes; it is then skipped without a
// word, and the thread goes on with the next request.
//
// A request names its behaviour by its checked id (BehaviorIdOf), never by
// address, and holds no reference: a behaviour that went before its image
// arrived is simply not found. The finished fetch is posted to the
// container's host window as CMSG_REDRAWBEHAVIOR with the cache path as a
// remembered text (wParam, PostRememberedText) and the behaviour's id
// (lParam); the host window hands both to VYNTakeFetchedBehaviorImage.
//
// Threads: queue from any thread; the fetching thread has its own OLE
// apartment.
#pragma once

#include <windows.h>

#include "ui/window_object.h"

class CVYNBehavior;

// Queues the image at url ("vyn:" prefix allowed) for the behaviour (may be
// null: the image is only fetched into the cache); second is kept with the
// request. 1 when queued, 0 without a container or URL.
int VYNQueueBehaviorImage(const ContainerPointer& container, const char* url, CVYNBehavior* behavior,
                          const char* second);

// The receiving end of CMSG_REDRAWBEHAVIOR on the page's thread: takes the
// posted path text (a text this process did not post is ignored) and gives
// it to the behaviour of the id when it still lives. True when a behaviour
// took the image.
bool VYNTakeFetchedBehaviorImage(WPARAM postedPath, LPARAM behaviorId);

// The behaviours' seam to the queue (BehaviorHooks::queueImage): queues
// the URL for the behaviour. Installed from app/layer_wiring.cpp.
int QueueBehaviorImageHook(void* context, const ContainerPointer& container, const char* url,
                           CVYNBehavior* behavior);

// Image threads running now and requests waiting (for tests).
LONG VYNBehaviorImageThreads();
LONG VYNBehaviorImageRequests();
