// Background images of element behaviours.
#include "host/behavior_image_queue.h"

#include <urlmon.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "runtime/heap.h"
#include "runtime/locks.h"
#include "runtime/process_status.h"
#include "runtime/scoped_handle.h"
#include "runtime/window_messages.h"
#include "ui/behavior.h"
#include "ui/behavior_snap.h"

namespace {

struct BehaviorImageRequest {
  std::string url;
  LONG behavior = 0;  // checked behaviour id, 0 for none
  std::string second;
};

// One container's pending requests and whether its thread runs.
struct ContainerQueue {
  std::deque<BehaviorImageRequest> requests;
  bool threadRunning = false;
};

struct QueueTable {
  CriticalSection lock;
  std::map<DWORD, ContainerQueue> byContainer;  // by container id
};

QueueTable& Queues() {
  static QueueTable* table = new QueueTable();
  return *table;
}

volatile LONG g_threads = 0;

// The thread's parameter: the container's number in the object-handle table
// and its id.
struct ThreadStart {
  DWORD handle = 0;
  DWORD id = 0;
};

// Takes the next request of the container; false (and the thread marked
// ended) when the queue is empty.
bool TakeRequest(DWORD id, BehaviorImageRequest* out) {
  QueueTable& table = Queues();
  SectionLock lock(table.lock);
  auto found = table.byContainer.find(id);
  if (found == table.byContainer.end()) return false;
  if (found->second.requests.empty()) {
    table.byContainer.erase(found);
    return false;
  }
  *out = std::move(found->second.requests.front());
  found->second.requests.pop_front();
  return true;
}

// Drops the container's queue (its container went).
void DropQueue(DWORD id) {
  QueueTable& table = Queues();
  SectionLock lock(table.lock);
  table.byContainer.erase(id);
}

// Fetches one image into the URL cache and tells its behaviour.
void Fetch(const ContainerPointer& container, const BehaviorImageRequest& request) {
  std::string url = request.url;
  if (_strnicmp(url.c_str(), "vyn:", 4) == 0) url.erase(0, 4);
  char cached[MAX_PATH + 1] = {};
  if (url.empty() || FAILED(URLDownloadToCacheFileA(nullptr, url.c_str(), cached, MAX_PATH, 0, nullptr)) ||
      !cached[0]) {
    return;  // skipped: the next request goes on
  }
  if (!request.behavior) return;
  HWND host = container->hostWindow ? container->hostWindow : container->window;
  if (!host || !CMSG_REDRAWBEHAVIOR) return;
  PostRememberedText(host, CMSG_REDRAWBEHAVIOR, MemStrDup(cached), static_cast<LPARAM>(request.behavior));
}

DWORD WINAPI ImageThread(void* parameter) {
  auto* start = static_cast<ThreadStart*>(parameter);
  const DWORD handle = start->handle;
  const DWORD id = start->id;
  delete start;
  HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  for (;;) {
    ContainerPointer container;
    if (!container.TakeHandle(handle)) {
      DropQueue(id);
      break;
    }
    BehaviorImageRequest request;
    if (!TakeRequest(id, &request)) break;
    Fetch(container, request);
  }
  if (SUCCEEDED(entered)) CoUninitialize();
  InterlockedDecrement(&g_threads);
  return 0;
}

}  // namespace

int VYNQueueBehaviorImage(const ContainerPointer& container, const char* url, CVYNBehavior* behavior,
                          const char* second) {
  ContainerPointer copy(container);
  if (!copy.IsSet() || !url || !*url) return 0;
  BehaviorImageRequest request;
  request.url = url;
  request.behavior = behavior ? BehaviorIdOf(behavior) : 0;
  request.second = second ? second : "";
  const DWORD id = copy->reserved;
  QueueTable& table = Queues();
  SectionLock lock(table.lock);
  ContainerQueue& queue = table.byContainer[id];
  queue.requests.push_back(std::move(request));
  if (queue.threadRunning) return 1;
  auto* start = new ThreadStart;
  start->handle = copy.GetHandle();
  start->id = id;
  InterlockedIncrement(&g_threads);
  ScopedHandle thread(CreateThread(nullptr, 0, ImageThread, start, 0, nullptr));
  if (!thread.get()) {
    InterlockedDecrement(&g_threads);
    delete start;
    table.byContainer.erase(id);
    return 0;
  }
  queue.threadRunning = true;
  return 1;
}

int QueueBehaviorImageHook(void*, const ContainerPointer& container, const char* url, CVYNBehavior* behavior) {
  return VYNQueueBehaviorImage(container, url, behavior, nullptr);
}

bool VYNTakeFetchedBehaviorImage(WPARAM postedPath, LPARAM behaviorId) {
  char* path = reinterpret_cast<char*>(postedPath);
  if (!TakePostedText(path)) return false;
  HeapUniquePtr<char> owned(path);
  CVYNBehavior* behavior = BehaviorById(static_cast<LONG>(behaviorId));
  if (!behavior || !IsBehaviorRecord(behavior)) return false;
  behavior->SetFetchedImage(path);
  return true;
}

LONG VYNBehaviorImageThreads() { return g_threads; }

LONG VYNBehaviorImageRequests() {
  QueueTable& table = Queues();
  SectionLock lock(table.lock);
  LONG count = 0;
  for (const auto& entry : table.byContainer) count += static_cast<LONG>(entry.second.requests.size());
  return count;
}
