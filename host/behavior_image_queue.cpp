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

// The bind-status callback of one fetch: keeps the HTTP status the server
// answered (0 until one came). The platform's download reports a fetch as
// done whatever the status, and with an empty file when the server dropped
// the request; the caller checks both.
class FetchStatus final : public IBindStatusCallback, public IHttpNegotiate, public IServiceProvider {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
      *out = static_cast<IBindStatusCallback*>(this);
    } else if (iid == IID_IHttpNegotiate) {
      *out = static_cast<IHttpNegotiate*>(this);
    } else if (iid == IID_IServiceProvider) {
      *out = static_cast<IServiceProvider*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // Kept on the fetching thread's stack, which outlives the download.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  STDMETHODIMP GetPriority(LONG* priority) override {
    if (priority) *priority = THREAD_PRIORITY_NORMAL;
    return S_OK;
  }
  STDMETHODIMP OnLowResource(DWORD) override { return S_OK; }
  STDMETHODIMP OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
  STDMETHODIMP OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO*) override {
    if (flags) *flags = 0;
    return S_OK;
  }
  STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
  STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    return S_OK;
  }
  STDMETHODIMP OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    responseCode = code;
    return S_OK;
  }
  STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (service == IID_IHttpNegotiate) return QueryInterface(iid, out);
    return E_NOINTERFACE;
  }

  DWORD responseCode = 0;
};

// One download into the URL cache: the cache file's path, or "" when the
// download failed, the server answered anything but a success, or nothing
// came.
std::string DownloadToCache(const std::string& url, HRESULT* result) {
  FetchStatus status;
  char cached[MAX_PATH + 1] = {};
  *result = URLDownloadToCacheFileA(nullptr, url.c_str(), cached, MAX_PATH, 0, &status);
  if (FAILED(*result) || !cached[0]) return "";
  if (status.responseCode != 0 && (status.responseCode < 200 || status.responseCode > 299)) {
    *result = INET_E_DOWNLOAD_FAILURE;
    return "";
  }
  WIN32_FILE_ATTRIBUTE_DATA file = {};
  if (!GetFileAttributesExA(cached, GetFileExInfoStandard, &file) ||
      (file.nFileSizeLow == 0 && file.nFileSizeHigh == 0)) {
    *result = INET_E_DATA_NOT_AVAILABLE;
    return "";
  }
  return cached;
}

// The files a queue's thread fetched, by URL: a picture several behaviours ask
// for is fetched once. (A second download of a URL gives the cache a new file
// and deletes the one the first download gave, which a behaviour told of it
// may not have read yet.)
using FetchedFiles = std::map<std::string, std::string>;

// Fetches one image into the URL cache (unless this thread has it there
// already) and tells its behaviour.
void Fetch(const ContainerPointer& container, const BehaviorImageRequest& request, FetchedFiles* fetched) {
  std::string url = request.url;
  if (_strnicmp(url.c_str(), "vyn:", 4) == 0) url.erase(0, 4);
  if (url.empty()) return;
  HRESULT result = S_OK;
  std::string cached;
  const auto known = fetched->find(url);
  if (known != fetched->end() && GetFileAttributesA(known->second.c_str()) != INVALID_FILE_ATTRIBUTES) {
    cached = known->second;
  } else {
    cached = DownloadToCache(url, &result);
  }
  if (cached.empty()) return;  // skipped without a word: the next request goes on
  (*fetched)[url] = cached;
  if (!request.behavior) return;
  HWND host = container->hostWindow ? container->hostWindow : container->window;
  if (!host || !CMSG_REDRAWBEHAVIOR) return;
  PostRememberedText(host, CMSG_REDRAWBEHAVIOR, MemStrDup(cached.c_str()), static_cast<LPARAM>(request.behavior));
}

DWORD WINAPI ImageThread(void* parameter) {
  auto* start = static_cast<ThreadStart*>(parameter);
  const DWORD handle = start->handle;
  const DWORD id = start->id;
  delete start;
  HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  FetchedFiles fetched;
  for (;;) {
    ContainerPointer container;
    if (!container.TakeHandle(handle)) {
      DropQueue(id);
      break;
    }
    BehaviorImageRequest request;
    if (!TakeRequest(id, &request)) break;
    Fetch(container, request, &fetched);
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
