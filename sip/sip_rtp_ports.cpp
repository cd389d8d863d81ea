#include "sip/sip_rtp_ports.h"

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/scoped_handle.h"
#include "sip/sip_session.h"

namespace {

constexpr int kFirstRTPPort = 8192;

struct Reservation {
  uint32_t handle;
  const SIPTransaction* owner;
  int port;
  // The RTP and RTCP ports stay bound here until the call's media take
  // them, so that no other program (another instance, say) takes them
  // meanwhile.
  std::shared_ptr<ScopedSocket> rtp, rtcp;
};

struct ReservationTable {
  CriticalSection lock;
  std::vector<Reservation> entries;
  uint32_t next = 0;
};

ReservationTable& Table() {
  static ReservationTable* table = new ReservationTable();  // records may go late in shutdown
  return *table;
}

// A handle no reservation holds: a counter started at a value of the
// process's own, so that handles of one run are not those of another.
uint32_t NewHandle(ReservationTable& t) {
  if (t.next == 0) t.next = (GetTickCount() ^ (GetCurrentProcessId() << 16)) | 1;
  for (;;) {
    uint32_t h = t.next++;
    if (h == 0) continue;
    bool used = false;
    for (const Reservation& r : t.entries) used = used || r.handle == h;
    if (!used) return h;
  }
}

// A socket bound to the port on the address (all interfaces when empty), or
// none.
std::shared_ptr<ScopedSocket> Bound(const char* address, int port) {
  auto s = std::make_shared<ScopedSocket>(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!*s) return nullptr;
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = inet_addr(address && *address ? address : "0.0.0.0");
  local.sin_port = htons(static_cast<u_short>(port));
  if (bind(s->get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) return nullptr;
  return s;
}

void Drop(ReservationTable& t, const SIPTransaction* owner) {
  for (size_t i = 0; i < t.entries.size(); ++i) {
    if (t.entries[i].owner == owner) {
      t.entries.erase(t.entries.begin() + static_cast<long>(i));
      return;
    }
  }
}

}  // namespace

int SIPReserveRTPPort(SIPTransaction* record, const char* address) {
  ReservationTable& t = Table();
  SectionLock lock(t.lock);
  Drop(t, record);
  record->rtpPort = 0;
  for (int port = kFirstRTPPort; port < 65000; port += 2) {
    bool taken = false;
    for (const Reservation& r : t.entries) taken = taken || r.port == port;
    if (taken) continue;
    std::shared_ptr<ScopedSocket> rtp = Bound(address, port);
    std::shared_ptr<ScopedSocket> rtcp = rtp ? Bound(address, port + 1) : nullptr;
    if (!rtcp) continue;
    t.entries.push_back({NewHandle(t), record, port, rtp, rtcp});
    record->rtpPort = port;
    return port;
  }
  return 0;
}

uint32_t SIPRTPPortHandle(const SIPTransaction* record) {
  ReservationTable& t = Table();
  SectionLock lock(t.lock);
  for (const Reservation& r : t.entries) {
    if (r.owner == record) return r.handle;
  }
  return 0;
}

bool SIPTakeRTPPort(SIPTransaction* record, uint32_t handle) {
  ReservationTable& t = Table();
  SectionLock lock(t.lock);
  Reservation* found = nullptr;
  for (Reservation& r : t.entries) {
    if (handle != 0 && r.handle == handle) found = &r;
  }
  if (!found) {
    LogPrintf("SIPReserveRTPPort: SIP: %08X [REFUSED] no reservation %08X",
              static_cast<unsigned>(record->instanceNumber), static_cast<unsigned>(handle));
    return false;
  }
  if (found->owner == record) return true;
  Reservation moved = *found;
  // The record it came from holds none. (A record in the table is alive: it
  // leaves the table, under this lock, before it goes.)
  const_cast<SIPTransaction*>(moved.owner)->rtpPort = 0;
  Drop(t, moved.owner);
  Drop(t, record);
  moved.owner = record;
  t.entries.push_back(moved);
  record->rtpPort = moved.port;
  return true;
}

bool SIPTakeRTPPortSockets(const SIPTransaction* record, ScopedSocket* rtp, ScopedSocket* rtcp) {
  rtp->reset();
  rtcp->reset();
  ReservationTable& t = Table();
  SectionLock lock(t.lock);
  for (Reservation& r : t.entries) {
    if (r.owner != record) continue;
    if (r.rtp && r.rtcp && *r.rtp && *r.rtcp) {
      *rtp = std::move(*r.rtp);
      *rtcp = std::move(*r.rtcp);
    }
    r.rtp.reset();
    r.rtcp.reset();
    return rtp->IsValid();
  }
  return false;
}

void SIPReleaseRTPPort(const SIPTransaction* record) {
  ReservationTable& t = Table();
  SectionLock lock(t.lock);
  Drop(t, record);
}

int SIPRTPPortReservations() {
  ReservationTable& t = Table();
  SectionLock lock(t.lock);
  return static_cast<int>(t.entries.size());
}
