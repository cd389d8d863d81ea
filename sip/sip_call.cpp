#include "sip/sip_call.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "media/voice_channel.h"
#include "media/voice_engine_impl.h"
#include "runtime/locks.h"
#include "runtime/process_log.h"
#include "runtime/records.h"
#include "runtime/scoped_handle.h"
#include "sip/sip_builders.h"
#include "sip/sip_call_media.h"
#include "sip/sip_challenge.h"
#include "sip/sip_connection.h"
#include "sip/sip_digest.h"
#include "sip/sip_expiry_timer.h"
#include "runtime/queued_messages.h"
#include "runtime/script_array.h"
#include "sip/sip_rtp_ports.h"
#include "sip/sip_send.h"
#include "sip/sip_subscription.h"
#include "sip/sip_text.h"
#include "sip/sip_trace.h"
#include "sip/sip_transaction.h"
#include "sip/sip_transaction_internal.h"

namespace {

// Delivery flags of call events.
constexpr DWORD kCallEventFlags = 0x200;
// Seconds a REFER's subscription, sent or received, lasts until it is told
// otherwise (SIPSetReferSubscriptionSeconds).
volatile LONG referSubscriptionSeconds = 60;

struct CallEntry;

// A transfer this side asked for, while the subscription its REFER made
// lasts (the fields under the call table's lock): the timer that ends the
// subscription when it runs out, set to the 60 s of a new subscription,
// then to the expiry that the 2xx to the REFER, the NOTIFYs or the 2xx to a
// refresh give it.
struct Transfer {
  std::weak_ptr<CallEntry> entry;  // of the call transferred
  SIPTransactionHolder refer;      // empty once the subscription ended
  // The Event id of the subscription's NOTIFYs and refreshes: the REFER's
  // CSeq number.
  std::string id;
  VYNTIMER* expiry = nullptr;
  // Seconds the peer gave the subscription: its first NOTIFY, then the 2xx
  // to each refresh SUBSCRIBE.
  int expires = 0;
  // The refresh SUBSCRIBE whose answer times the next one; once one was
  // answered the NOTIFYs no longer time it.
  SIPTransactionHolder refresh;
  bool refreshAnswered = false;
  // A NOTIFY's final status told the page the outcome (accepted, or ended
  // Refused): the subscription's end tells it nothing more.
  bool outcomeTold = false;
};

struct CallEntry {
  SIPTransactionHolder call;
  SIPTransactionHolder account;
  SIPServerTransaction dialog;
  sockaddr_in peer = {};     // where an incoming call's requests came from
  bool incoming = false;
  // Claimed with Claim() by the one thread that answers or ends the call
  // (the page's thread and the listener may try at the same time).
  volatile LONG ringing = 0;      // an incoming call not yet answered
  volatile LONG pageAnswers = 0;  // the page began its answer to it (no 180 from then on)
  volatile LONG established = 0;  // answered and not ended
  // The ACK of the 2xx that answered this side's INVITE went out: a
  // re-INVITE of this side never overtakes it.
  volatile LONG acked = 0;
  bool ringingReported = false;
  bool provisional = false;    // a 1xx arrived for the outgoing INVITE
  bool cancelPending = false;  // cancelled before any 1xx: CANCEL waits for one
  int mediaChannel = -1;       // the engine channel while the media stream
  // The call's media thread (reports the streams to the page while the
  // channel runs) and the event that ends it, which the thread holds too.
  // The media's start, move and stop take mediaLock one at a time; none of
  // them holds it while it waits for the thread (whose last events wait
  // for the page, which may stop the media from them).
  ScopedHandle mediaThread;
  std::shared_ptr<void> mediaStop;
  CriticalSection mediaLock;
  SIPTransactionHolder reinvite;  // this side's re-INVITE (hold change) while it runs
  bool reinviteHold = false;      // what that re-INVITE asks for
  bool glareHold = false;         // what a re-INVITE refused with 491 asked for, tried again
  // A change of the page's focus or conference came while that re-INVITE
  // ran: the hold they ask for is sent once it has its answer.
  bool focusHoldPending = false;
  // This side's transfers of the call while their subscriptions last,
  // oldest first (under the call table's lock).
  std::vector<std::shared_ptr<Transfer>> transfers;
  // A call placed for a REFER received on another call: that call's entry,
  // which hears of this one's progress in NOTIFYs.
  // Both are set while the REFER's subscription lasts (under the call
  // table's lock): a final NOTIFY ends it, and so does its expiry timer,
  // which each NOTIFY of the call's progress sets anew.
  std::shared_ptr<CallEntry> referredBy;
  SIPTransactionHolder referRequest;  // the REFER received on it
  VYNTIMER* referExpiry = nullptr;
  int notifyCSeq = 0;  // of the NOTIFYs this side sends in the referring call
  // What the running media were last set to (destination, codec, events).
  VoiceChannelSetup applied;
  // The remote side's direction in force (a c= address 0.0.0.0 counts as
  // inactive), and whether the media started from a provisional answer.
  int remoteDirection = kSDPSendRecv;
  bool earlyMedia = false;
  // The phase of the running media that "VYNOnPlayRTPMedia" tells the
  // page: 0 early (an outgoing call not answered yet), 1 the session, -1 no
  // media; and whether the media thread has told it.
  volatile LONG mediaPhase = -1;
  volatile LONG mediaReported = 0;
  // The record whose 2xx carried this side's offer (a call answered that
  // came without one, or a re-INVITE without SDP): its ACK brings the answer.
  SIPTransactionHolder offerInAnswer;
  // The early dialog of a call not answered yet: of an outgoing call, made
  // by a provisional answer with a To tag (the last such answer's); of an
  // incoming one, made with its INVITE. The Call-ID, this side's tag and the
  // remote side's. Under the call table's lock.
  std::string earlyCallID, earlyLocalTag, earlyRemoteTag;
};

struct CallTable {
  CriticalSection lock;
  std::vector<std::shared_ptr<CallEntry>> entries;
};

CallTable& Calls() {
  static CallTable* table = new CallTable();  // never destroyed: listener threads may run late
  return *table;
}

// Takes a flag that another thread may take too: true for the one that got it.
bool Claim(volatile LONG* flag) { return InterlockedExchange(flag, 0) != 0; }

// %XX escapes for a header value carried in a URI, and back.
std::string EscapeURIHeader(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || strchr("-_.!~*'()", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string UnescapeURIHeader(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

unsigned Id(const SIPTransaction* record) {
  return record ? static_cast<unsigned>(record->instanceNumber) : 0u;
}

// The sound devices the page chose for the call (-1: the engine's own
// choice, left as it is).
void AdjustAudioDevices(const SIPTransaction* call) {
  VoiceEngineHost& host = VoiceEngineHost::Process();
  if (call->microphoneDevice != -1) host.SetRecordingDevice(call->microphoneDevice);
  if (call->speakerDevice != -1) host.SetPlayoutDevice(call->speakerDevice);
  LogPrintf("SIPAdjustAudioDevices: Input: %d, Output: %d", static_cast<int>(call->microphoneDevice),
            static_cast<int>(call->speakerDevice));
}

// What an ACK was matched to: the INVITE of a 2xx (or none), of an error
// answer, and the call of its dialog.
void LogAckMatch(const SIPTransactionHolder& ack, const SIPTransactionHolder& found, bool of2xx) {
  const bool other = SIPIsOtherRecord(found, ack);
  if (of2xx && !other) {
    LogPrintf("SIPACKProccessRequest: SIP: %08X - [NOT FOUND 2xx]", Id(ack.Get()));
    return;
  }
  if (!other) return;
  const int ready = (found->endCode & ~0x80000000) == 0 ? 1 : 0;
  if (of2xx) {
    LogPrintf("SIPACKProccessRequest: SIP: %08X - [FOUND 2xx] - Transaction: %08X, Ready: %d, State: %d.",
              Id(ack.Get()), Id(found.Get()), ready, static_cast<int>(SIPGetTransactionState(found)));
  } else {
    LogPrintf("SIPACKProccessRequest: SIP: %08X - [FOUND non-2xx] - Transaction: %08X, Ready: %d...", Id(ack.Get()),
              Id(found.Get()), ready);
  }
  // A re-INVITE's call is its first link.
  const SIPTransaction* related = found->firstLinked.IsSet() ? found->firstLinked.Get() : found.Get();
  LogPrintf("SIPACKProccessRequest: SIP: %08X - [FOUND Dialog] - Related: %08X, Type: %d", Id(ack.Get()),
            Id(related), static_cast<int>(related->kind));
}

// The Reason header of a request that ends a call (BYE, CANCEL) goes into
// the call's record, where the page reads it (the call's Reason).
void CopyReason(const SIPTransactionHolder& call, const SIPTransactionHolder& request) {
  if (!call.IsSet() || !request.IsSet()) return;
  SIPMessageFields& to = call->fields;
  const SIPMessageFields& from = request->fields;
  to.reasonProtocol = from.reasonProtocol;
  to.reasonCause = from.reasonCause;
  to.reasonText = from.reasonText;
}

// A request of a call that could not go out leaves the transaction list.
void ErrorSendingRequest(const SIPTransactionHolder& request) {
  LogPrintf("SIPErrorSendindRequest: [FAILED] SIP: %08X", Id(request.Get()));
  SIPPopTransaction(request);
}

std::shared_ptr<CallEntry> EntryOf(const SIPTransaction* call) {
  SectionLock lock(Calls().lock);
  for (const auto& e : Calls().entries) {
    if (e->call.Get() == call) return e;
  }
  return nullptr;
}

void EndTransfer(const std::shared_ptr<Transfer>& transfer, LONG endCode);

// Under the call table's lock: the call leaves the table with its REFER
// subscriptions (of the REFER that asked for the call, and of this side's
// REFERs, whose transfers it hands to the caller to end outside the lock).
void TakeEntryLocked(size_t index, std::vector<std::shared_ptr<Transfer>>* transfers) {
  auto& v = Calls().entries;
  CallEntry* entry = v[index].get();
  if (entry->referExpiry) VYNKillTimer(&entry->referExpiry);
  entry->referredBy.reset();
  entry->referRequest.Release();
  transfers->insert(transfers->end(), entry->transfers.begin(), entry->transfers.end());
  entry->transfers.clear();
  v.erase(v.begin() + static_cast<long>(index));
}

// The transfers of a call that ended: each ends Finalized (unless a
// NOTIFY told its outcome), heard with the call.
void EndTransfersOfEndedCall(const std::vector<std::shared_ptr<Transfer>>& transfers) {
  for (const auto& t : transfers) EndTransfer(t, kSIPEndFinalized);
}

void Forget(const SIPTransaction* call) {
  std::vector<std::shared_ptr<Transfer>> transfers;
  {
    SectionLock lock(Calls().lock);
    auto& v = Calls().entries;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i]->call.Get() == call) {
        TakeEntryLocked(i, &transfers);
        break;
      }
    }
  }
  EndTransfersOfEndedCall(transfers);
}

// A new request record in the call's dialog: it answers the challenges the
// call's requests met with the call's own credentials.
SIPTransactionHolder NewCallRequest(const std::shared_ptr<CallEntry>& entry) {
  SIPTransactionHolder request = SIPNewTransaction(entry->account);
  request->credentials = SIPCredentialsOf(entry->call.Get());
  return request;
}

// The media thread of a call: tells the page that the media play, then
// once a second whether audio goes out and comes in (the first time as
// "VYNOnRTPStartStreaming" with role 2 for sending and 1 for receiving,
// every time as a trace record), and when the call's media stop, that the
// streams and the media stopped. Mode: 1 the remote side's media come from
// the answer (this side called), 2 from the offer.
struct MediaWatch {
  std::shared_ptr<CallEntry> entry;
  SIPTransactionHolder call;
  int channel = -1;
  int mode = 0;
  std::shared_ptr<void> stop;  // kept by the thread, however long it runs after a stop
};

// The media thread's start record: the watch, which the thread copies
// before the starter goes on and frees the record.
struct MediaWatchStart : BEGINTHREADEXPARAM {
  MediaWatch watch;
};

// Delivery flags of the media events: the thread waits for the page.
constexpr DWORD kMediaEventFlags = 0x200;

void TraceStream(const MediaWatch& w, bool sending) {
  const SIPTransaction* call = w.call.Get();
  const SDPRecord& remote = call->kind == kSIPKindInviteServer ? call->sdpOffer : call->sdpAnswer;
  int port = sending ? remote.port : call->rtpPort;
  std::string details = "RTPPort: " + std::to_string(port) + ", RTCPPort: " +
                        std::to_string(port + 1) + ", " + (sending ? "Encoder" : "Decoder") +
                        ": Name=\"" + call->channelCodec.plname + "\", Payload=\"" +
                        std::to_string(call->channelCodec.pltype) + "\"";
  const webrtc::CodecInst& codec = call->channelCodec;
  std::string format = "Rate=\"" + std::to_string(codec.rate) + "\", Frequency=\"" + std::to_string(codec.plfreq) +
                       "\", Channels=\"" + std::to_string(codec.channels) + "\", Packet Size=\"" +
                       std::to_string(codec.pacsize) + "\"";
  SIPTraceRecord("SIP:RTPStreamInfo", details, format, 0, "",
                 sending ? kSIPTraceOut : kSIPTraceIn, sending ? remote.address : call->rtpAddress,
                 port, w.call);
}

DWORD WINAPI MediaWatchThread(void* parameter) {
  auto* start = static_cast<MediaWatchStart*>(parameter);
  auto w = std::make_unique<MediaWatch>(start->watch);
  start->Taken();
  HRESULT ole = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  SIPInvokeEvent(w->call, "VYNOnPlayRTPMedia", w->mode, kMediaEventFlags);
  InterlockedExchange(&w->entry->mediaReported, 1);
  bool sending = false, receiving = false;
  ULONGLONG next = GetTickCount64() + 1000;
  while (WaitForSingleObject(w->stop.get(), 10) == WAIT_TIMEOUT && IsSIPTransactionValid(w->call)) {
    if (GetTickCount64() < next) continue;
    next = GetTickCount64() + 1000;
    // The call's audio hooks say whether the engine hands it microphone
    // frames (sending) and speaker frames (receiving).
    const SIPCallAudio* audio = w->call->audio.get();
    if (!audio) continue;
    if (audio->microphoneFrames) {
      if (!sending) SIPInvokeEvent(w->call, "VYNOnRTPStartStreaming", 2, kSIPEventPosted);
      sending = true;
      TraceStream(*w, true);
    }
    if (audio->speakerFrames) {
      if (!receiving) SIPInvokeEvent(w->call, "VYNOnRTPStartStreaming", 1, kSIPEventPosted);
      receiving = true;
      TraceStream(*w, false);
    }
  }
  if (sending) SIPInvokeEvent(w->call, "VYNOnRTPStopStreaming", 2, kMediaEventFlags);
  if (receiving) SIPInvokeEvent(w->call, "VYNOnRTPStopStreaming", 1, kMediaEventFlags);
  SIPInvokeEvent(w->call, "VYNOnStopRTPMedia", w->mode, kMediaEventFlags);
  if (SUCCEEDED(ole)) CoUninitialize();
  return 0;
}

// The remote RTP address of an SDP into a channel setup. The engine sends to
// a numeric address, which always fits; a longer one (a host name) is no
// address the media could be sent to, and is never cut into another one.
bool TakeRemoteAddress(VoiceChannelSetup* setup, const SDPRecord& remote) {
  if (remote.address.size() >= sizeof(setup->remoteAddress)) {
    LogPrintf("SIPCall: [REFUSED] remote media address of %u characters",
              static_cast<unsigned>(remote.address.size()));
    return false;
  }
  memcpy(setup->remoteAddress, remote.address.c_str(), remote.address.size() + 1);
  return true;
}

// The media thread of the call's running channel: it tells the page that
// the media play (mode: 1 the remote side's media come from the answer, 2
// from the offer) and watches the streams until TakeWatch. Under the
// entry's media lock; a call whose channel does not run gets no thread.
void StartWatch(const std::shared_ptr<CallEntry>& entry, int mode) {
  if (entry->mediaChannel < 0 || entry->mediaThread) return;
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!stop) return;
  entry->mediaStop = std::shared_ptr<void>(stop, [](HANDLE event) { CloseKernelHandle(event); });
  entry->mediaPhase = entry->incoming || entry->established ? 1 : 0;
  InterlockedExchange(&entry->mediaReported, 0);
  auto start = std::make_unique<MediaWatchStart>();
  start->watch = MediaWatch{entry, entry->call, entry->mediaChannel, mode, entry->mediaStop};
  // Without its event the record could not be freed safely: no thread.
  HANDLE thread = start->ready ? CreateThread(nullptr, 0, MediaWatchThread, start.get(), 0, nullptr) : nullptr;
  if (!thread) {
    InterlockedExchange(&entry->mediaReported, 1);  // no thread tells the page
    return;
  }
  // The thread's handle stays with the call, which waits for the thread
  // when its media stop.
  start->thread = thread;
  start->WaitUntilTaken();
  entry->mediaThread.reset(thread);
}

// Tells the media thread to end and hands its handle to the caller, the
// one thread that waits for it (JoinWatch); under the entry's media lock.
ScopedHandle TakeWatch(const std::shared_ptr<CallEntry>& entry) {
  if (entry->mediaStop) SetEvent(entry->mediaStop.get());
  entry->mediaStop.reset();
  return std::move(entry->mediaThread);
}

// Waits until the media thread taken ended: it raises its last events (the
// streams and the media stopped) first. The caller may be the page's
// thread, which must keep answering them, or the thread itself (a page
// that ends the call from one of them), which does not wait for itself.
// Not under the media lock.
void JoinWatch(ScopedHandle thread) {
  if (!thread || GetThreadId(thread.get()) == GetCurrentThreadId()) return;
  HANDLE handle = thread.get();
  ULONGLONG end = GetTickCount64() + 10000;
  while (MsgWaitForMultipleObjects(1, &handle, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0 &&
         GetTickCount64() < end) {
    if (!DispatchQueuedMessages()) WaitForSingleObject(handle, 10);
  }
}

// The call's media on the engine, from the chosen codec and the remote SDP,
// and the media thread that reports them. From the set-up to the teardown
// the call counts among the calls whose media run (the engine's state lines
// are held back and the process's working set is not trimmed meanwhile).
void StartMedia(const std::shared_ptr<CallEntry>& entry, const SDPRecord& remote, int mode) {
  SIPTransaction* call = entry->call.Get();
  SectionLock lock(entry->mediaLock);
  if (entry->mediaChannel >= 0 || !call->codecChosen || !remote.port) return;
  // Every set-up counts, one that fails too.
  SIPNoteMediaSetUp(entry->call);
  VoiceChannelSetup setup;
  setup.codec = call->channelCodec;
  setup.dtmfPayload = call->dtmfPayload;
  setup.localPort = call->rtpPort;
  if (!TakeRemoteAddress(&setup, remote)) {
    lock.Unlock();
    SIPRaiseTransactionError(entry->call, 900);  // the media could not start
    return;
  }
  setup.remotePort = remote.port;
  // The devices the page chose for the call, which another call may have
  // changed since (they are the process's).
  AdjustAudioDevices(call);
  VoiceEngineMediaCallStarted();
  // The channel receives on the reservation's sockets: the port is never
  // let go between the SDP and the media.
  VoiceChannelSockets reserved;
  SIPTakeRTPPortSockets(call, &reserved.rtp, &reserved.rtcp);
  entry->mediaChannel = VoiceEngineHost::Process().StartChannel(setup, &reserved);
  call->mediaChannel = entry->mediaChannel;
  entry->applied = setup;
  if (entry->mediaChannel < 0) {
    VoiceEngineMediaCallEnded();
    lock.Unlock();
    SIPRaiseTransactionError(entry->call, 900);  // the media could not start
    return;
  }
  if (SIPAttachCallAudio(entry->call, entry->mediaChannel) != 0) {
    LogPrintf("StartMedia - SIP: %08X, channel %d: no audio hooks", Id(call), entry->mediaChannel);
  }
  StartWatch(entry, mode);
}

// The running media follow this side's hold and the remote side's
// direction: held here, or inactive there, nothing is sent or played; a
// remote sendonly (its hold, music perhaps) is played but not answered with
// audio; a remote recvonly gets audio and sends none.
void ApplyDirection(const std::shared_ptr<CallEntry>& entry) {
  SectionLock lock(entry->mediaLock);
  if (entry->mediaChannel < 0) return;
  int d = entry->remoteDirection;
  bool local = entry->call->localHold != 0;
  bool hold = local || d != kSDPSendRecv;
  webrtc::OnHoldModes mode = local || d == kSDPInactive ? webrtc::kHoldSendAndPlay
                             : d == kSDPSendOnly        ? webrtc::kHoldSendOnly
                                                        : webrtc::kHoldPlayOnly;
  VoiceEngineHost::Process().SetHold(entry->mediaChannel, hold, mode);
}

// The media follow the hold state of either side; the page hears of it
// with role 2 for a change of this side's hold and 1 for one of the remote
// side's, whichever side placed the call.
constexpr int kLocalHoldChange = 2;
constexpr int kRemoteHoldChange = 1;
void ApplyHold(const std::shared_ptr<CallEntry>& entry, int role) {
  ApplyDirection(entry);
  SIPUpdateVEActivity(entry->call);
  SIPInvokeEvent(entry->call, "VYNOnSIPHoldChange", role, kSIPEventPosted);
}

// The direction of a remote SDP as the media take it: a c= address of
// 0.0.0.0 (the older form of hold) counts as inactive.
int RemoteDirection(const SDPRecord& remote) {
  if (strcmp(remote.address, "0.0.0.0") == 0) return kSDPInactive;
  return remote.direction;
}

bool RemoteHolds(const SDPRecord& remote) {
  int d = RemoteDirection(remote);
  return d == kSDPSendOnly || d == kSDPInactive;
}

// The call's media follow a remote SDP whose codec was chosen: started when
// they do not run yet, else moved to its address and port and switched to
// the chosen codec and event payload where these changed; then its
// direction is applied.
void ApplyRemoteMedia(const std::shared_ptr<CallEntry>& entry, const SDPRecord& remote, int mode) {
  SIPTransaction* call = entry->call.Get();
  std::optional<SectionLock> lock(std::in_place, entry->mediaLock);
  entry->remoteDirection = RemoteDirection(remote);
  if (entry->mediaChannel < 0) {
    lock.reset();
    StartMedia(entry, remote, mode);
    ApplyDirection(entry);
    return;
  }
  if (!call->codecChosen || !remote.port) return;
  VoiceChannelSetup setup = entry->applied;
  setup.codec = call->channelCodec;
  setup.dtmfPayload = call->dtmfPayload;
  // On hold by 0.0.0.0 the destination stays (nothing is sent there).
  if (strcmp(remote.address, "0.0.0.0") != 0) {
    if (!TakeRemoteAddress(&setup, remote)) {
      lock.reset();
      SIPRaiseTransactionError(entry->call, 900);  // the media could not follow
      return;
    }
    setup.remotePort = remote.port;
  }
  const VoiceChannelSetup& was = entry->applied;
  bool changed = strcmp(setup.remoteAddress, was.remoteAddress) != 0 ||
                 setup.remotePort != was.remotePort || setup.dtmfPayload != was.dtmfPayload ||
                 setup.codec.pltype != was.codec.pltype ||
                 _stricmp(setup.codec.plname, was.codec.plname) != 0 ||
                 setup.codec.plfreq != was.codec.plfreq;
  if (changed) {
    LogPrintf("SIPCall: SIP: %08X, media now %s/%d to %s:%d", Id(call), setup.codec.plname,
              setup.codec.pltype, setup.remoteAddress, setup.remotePort);
    // Media sent somewhere else are new media to the page: the streams and
    // the media stop, and the media play again from the new destination.
    const bool moved = strcmp(setup.remoteAddress, was.remoteAddress) != 0 || setup.remotePort != was.remotePort;
    if (moved) {
      // The thread's last events wait for the page, which may end the call
      // from them: it is waited for without the lock, and the media follow
      // only a call that has not ended and still runs them.
      ScopedHandle thread = TakeWatch(entry);
      lock.reset();
      JoinWatch(std::move(thread));
      lock.emplace(entry->mediaLock);
      if (entry->mediaChannel < 0 || !SIPIsTransactionOpen(entry->call)) return;
      SIPNoteMediaSetUp(entry->call);  // media at a new destination are set up anew
      AdjustAudioDevices(call);        // with the devices the call has now
    }
    if (VoiceEngineHost::Process().UpdateChannel(entry->mediaChannel, setup) != 0) {
      lock.reset();
      SIPRaiseTransactionError(entry->call, 900);  // the media could not follow
      return;
    }
    entry->applied = setup;
    if (moved) StartWatch(entry, mode);
  }
  ApplyDirection(entry);
}

// A remote SDP accepted in the call becomes the call's record of the
// remote side's SDP (the offer of a call this side answered, else the
// answer), and the media follow it. Mode: 1 the SDP answers an offer of
// this side, 2 it is the remote side's offer (the media's start says so).
void FollowRemoteSDP(const std::shared_ptr<CallEntry>& entry, const SDPRecord& sdp, int mode) {
  SIPTransaction* call = entry->call.Get();
  SDPRecord* remote = entry->incoming ? &call->sdpOffer : &call->sdpAnswer;
  if (remote != &sdp) *remote = sdp;
  ApplyRemoteMedia(entry, *remote, mode);
}

std::shared_ptr<CallEntry> EntryOfReinvite(const SIPTransaction* reinvite) {
  SectionLock lock(Calls().lock);
  for (const auto& e : Calls().entries) {
    if (e->reinvite.Get() == reinvite) return e;
  }
  return nullptr;
}

// The transfer, while its subscription lasts, whose REFER (or the refresh
// SUBSCRIBE of whose subscription) the record is.
std::shared_ptr<Transfer> TransferOfRecord(const SIPTransaction* record) {
  SectionLock lock(Calls().lock);
  for (const auto& e : Calls().entries) {
    for (const auto& t : e->transfers) {
      if (t->refer.Get() == record || t->refresh.Get() == record) return t;
    }
  }
  return nullptr;
}

// The transfer of the call a NOTIFY of its dialog tells of: the one whose
// id the NOTIFY's Event names, or without an id the oldest. Null when none
// lasts.
std::shared_ptr<Transfer> TransferOfNotify(const std::shared_ptr<CallEntry>& entry, const char* id) {
  SectionLock lock(Calls().lock);
  for (const auto& t : entry->transfers) {
    if (!id[0] || t->id == id) return t;
  }
  return nullptr;
}

// The seconds a message gives a subscription: its Subscription-State's
// expires parameter, else its Expires header; -1 when it gives none.
int SubscriptionExpiry(const SIPMessageFields& f) {
  if (f.subscriptionExpires[0]) return SIPToInt(f.subscriptionExpires, -1);
  return f.expires[0] ? SIPToInt(f.expires, -1) : -1;
}

// A "refer" NOTIFY in the referring call's dialog with the new call's
// status line as its sipfrag body.
// The NOTIFY's second link is the REFER, whose subscription it belongs to.
void NotifyReferrer(const std::shared_ptr<CallEntry>& referrer, const SIPTransactionHolder& refer, int status,
                    bool final) {
  if (!referrer || !referrer->established) return;
  SIPTransactionHolder notify = NewCallRequest(referrer);
  SIPMessageFields* f = &notify->fields;
  SIPCopyField(f->eventPackage, "refer");
  SIPCopyField(f->subscriptionState, final ? "terminated" : "active");
  // The implicit subscription lasts the 60 seconds a REFER's subscription is given.
  SIPCopyField(f->subscriptionExpires, std::to_string(referSubscriptionSeconds));
  if (final) SIPCopyField(f->subscriptionReason, "noresource");
  // The status line, and the blank line that ends the fragment's (empty)
  // header part.
  std::string body = "SIP/2.0 " + std::to_string(status) + " " +
                     (status == 100 ? "Trying" : SIPGetReasonPhrase(status)) + "\r\n\r\n";
  SIPPushTransaction(notify, SIPTransactionHolder(), refer,
                     kSIPKindNotifyClient);
  if (!SIPSetTransactionState(notify, kSIPStateTrying) ||
      !SIPPrepareDialogRequestBuffer("NOTIFY", "message/sipfrag", body.c_str(), &referrer->dialog, notify)
           .IsSet() ||
      !SendSIPMessage(notify, 0)) {
    ErrorSendingRequest(notify);
  }
}

// The subscription of a REFER received on another call, seen from the call
// placed for it: that call and the REFER while it lasts (both empty after).
struct ReferSubscription {
  std::shared_ptr<CallEntry> referrer;
  SIPTransactionHolder request;
};

ReferSubscription ReferSubscriptionOf(const std::shared_ptr<CallEntry>& entry) {
  SectionLock lock(Calls().lock);
  return {entry->referredBy, entry->referRequest};
}

// Under the call table's lock: the subscription ends (terminated by a final
// NOTIFY, or run out); the call goes on as an ordinary one.
void EndReferSubscriptionLocked(CallEntry* entry) {
  // Only this subscription's timer: the call's own transfers go on.
  if (entry->referExpiry) VYNKillTimer(&entry->referExpiry);
  entry->referredBy.reset();
  entry->referRequest.Release();
}

void __stdcall ReferSubscriptionExpired(VYNTIMER* timer);

// The expiry of the subscription of the REFER that asked for the call
// (re)starts, while it lasts.
void ArmReferExpiry(const std::shared_ptr<CallEntry>& entry) {
  SectionLock lock(Calls().lock);
  if (entry->referredBy) {
    SIPArmExpiryTimerLocked(&entry->referExpiry, referSubscriptionSeconds, ReferSubscriptionExpired, entry);
  }
}

// A NOTIFY of the progress of the call placed for a REFER, while the
// REFER's subscription lasts: a final one terminates the subscription,
// another sets its expiry anew.
void NotifyTransferProgress(const std::shared_ptr<CallEntry>& entry, int status, bool final) {
  ReferSubscription subscription = ReferSubscriptionOf(entry);
  if (!subscription.referrer) return;
  NotifyReferrer(subscription.referrer, subscription.request, status, final);
  if (!final) {
    ArmReferExpiry(entry);
    return;
  }
  SectionLock lock(Calls().lock);
  EndReferSubscriptionLocked(entry.get());
}

void __stdcall TransferSubscriptionExpired(VYNTIMER* timer);

// The expiry of the subscription of this side's REFER (re)starts with the
// seconds given, while it lasts.
void ArmTransferExpiry(const std::shared_ptr<Transfer>& transfer, int seconds) {
  SectionLock lock(Calls().lock);
  if (transfer->refer.IsSet() && seconds > 0) {
    SIPArmExpiryTimerLocked(&transfer->expiry, seconds, TransferSubscriptionExpired, transfer);
  }
}

// The subscription of a transfer this side asked for is refreshed with a
// SUBSCRIBE in the call's dialog 5 s before its expiry runs out, for as long
// as the transfer runs: the first from the expiry of the peer's first
// NOTIFY, each later one from the Expires of the 2xx to the SUBSCRIBE before
// it. The timer sits in the REFER record's hold slot, which the REFER's own
// transaction never uses.
void ArmReferRefresh(const std::shared_ptr<Transfer>& transfer, int expires);

void __stdcall ReferRefreshTimer(VYNTIMER* timer) {
  SIPTransactionHolder refer = sip_transaction_internal::HolderOf(timer);
  if (!IsSIPTransactionValid(refer)) return;
  {
    SIPTransactionListLock lock;
    if (refer->timers[kSIPTimerHold] == timer) refer->timers[kSIPTimerHold] = nullptr;
  }
  std::shared_ptr<Transfer> transfer = TransferOfRecord(refer.Get());
  std::shared_ptr<CallEntry> entry = transfer ? transfer->entry.lock() : nullptr;
  int expires = 0;
  std::string id;
  if (entry) {
    SectionLock lock(Calls().lock);
    expires = transfer->expires;
    id = transfer->id;
  }
  if (!entry || !entry->established || expires <= 0) return;
  SIPTransactionHolder subscribe = NewCallRequest(entry);
  SIPCopyField(subscribe->fields.eventPackage, "refer");
  SIPCopyField(subscribe->fields.eventID, id);
  SIPCopyField(subscribe->fields.expires, std::to_string(expires));
  SIPPushTransaction(subscribe, SIPTransactionHolder(), SIPTransactionHolder(),
                     kSIPKindSubscribeClient);
  if (!SIPSetTransactionState(subscribe, kSIPStateTrying) ||
      !SIPPrepareDialogRequestBuffer("SUBSCRIBE", nullptr, nullptr, &entry->dialog, subscribe).IsSet() ||
      !SendSIPMessage(subscribe, 0)) {
    ErrorSendingRequest(subscribe);
    LogPrintf("SIPSendSUBSCRIBE: SIP: %08X, refresh of the transfer of SIP: %08X [FAILED]", Id(subscribe.Get()),
              Id(entry->call.Get()));
    return;
  }
  {
    SectionLock lock(Calls().lock);
    transfer->refresh = subscribe;  // its 2xx arms the next refresh
  }
  LogPrintf("SIPSendSUBSCRIBE: SIP: %08X, refresh of the transfer of SIP: %08X, expires %d",
            Id(subscribe.Get()), Id(entry->call.Get()), expires);
}

void ArmReferRefresh(const std::shared_ptr<Transfer>& transfer, int expires) {
  if (expires <= 0) return;
  expires = SIPCapSubscriptionSeconds(expires);
  SIPTransactionHolder refer;
  {
    SectionLock lock(Calls().lock);
    refer = transfer->refer;
    if (refer.IsSet()) transfer->expires = expires;
  }
  if (!refer.IsSet()) return;
  LONG milliseconds = SIPSubscriptionRefreshDelay(expires);
  SIPTransactionListLock lock;
  // The new timer replaces one still pending.
  if (refer->timers[kSIPTimerHold] && !VYNKillTimer(&refer->timers[kSIPTimerHold])) {
    refer->timers[kSIPTimerHold] = nullptr;
  }
  refer->timers[kSIPTimerHold] = SIPTransactionCreateTimer(kSIPTimerHold, refer, milliseconds,
                                                           ReferRefreshTimer, VYNTIMER_ONESHOT);
}

// The peer gave the transfer's subscription the seconds (its answer to the
// REFER, a NOTIFY, or the 2xx to a refresh): its expiry restarts, and so
// does its refresh, unless a refresh was answered and this is no answer to
// one (the NOTIFYs then no longer time it).
void RestartTransferSubscription(const std::shared_ptr<Transfer>& transfer, int seconds, bool refreshAnswer) {
  ArmTransferExpiry(transfer, seconds);
  bool timedByRefreshes = false;
  {
    SectionLock lock(Calls().lock);
    timedByRefreshes = transfer->refreshAnswered;
    if (refreshAnswer) transfer->refreshAnswered = true;
  }
  if (refreshAnswer || !timedByRefreshes) ArmReferRefresh(transfer, seconds);
}

void StopReferRefresh(const SIPTransactionHolder& refer) {
  if (!refer.IsSet()) return;
  SIPTransactionListLock lock;
  if (refer->timers[kSIPTimerHold] && !VYNKillTimer(&refer->timers[kSIPTimerHold])) {
    refer->timers[kSIPTimerHold] = nullptr;
  }
}

// Under the call table's lock: the transfer leaves its call (when that is
// still known) with its subscription's expiry (the caller stops its
// refresh). The REFER, empty when it had left already.
SIPTransactionHolder TakeTransferLocked(Transfer* transfer, CallEntry* entry) {
  SIPTransactionHolder refer = transfer->refer;
  transfer->refer.Release();
  if (transfer->expiry) VYNKillTimer(&transfer->expiry);
  if (entry) {
    auto& v = entry->transfers;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i].get() == transfer) {
        v.erase(v.begin() + static_cast<long>(i));
        break;
      }
    }
  }
  return refer;
}

// The subscription of this side's REFER ends: no NOTIFY tells more of the
// transfer. With an end code, unless a NOTIFY told the outcome, the REFER
// ends so and the page hears the transfer's end (with the call): every
// transfer's end is heard once.
void EndTransfer(const std::shared_ptr<Transfer>& transfer, LONG endCode) {
  // Held here, so that the call's entry is never freed under the lock.
  std::shared_ptr<CallEntry> entry = transfer->entry.lock();
  SIPTransactionHolder refer;
  bool told = false;
  {
    SectionLock lock(Calls().lock);
    refer = TakeTransferLocked(transfer.get(), entry.get());
    told = transfer->outcomeTold;
  }
  if (!refer.IsSet()) return;
  StopReferRefresh(refer);
  if (endCode != 0 && !told && SIPSetTransactionEnd(endCode, refer, false)) {
    VYNInvokeSIPDestroyTransactionEvent(refer, "VYNOnSIPTransfer", false, 0);
  }
}

// The subscription of this side's REFER ran out, without a NOTIFY that
// ended it: the transfer ends Expired (unless a NOTIFY told its outcome); a
// later NOTIFY of the dialog is of no subscription.
void __stdcall TransferSubscriptionExpired(VYNTIMER* timer) {
  std::shared_ptr<Transfer> transfer;
  unsigned refer = 0;
  {
    SectionLock lock(Calls().lock);
    transfer = SIPExpiryTimerOwnerLocked(timer, &Transfer::expiry);
    if (!transfer) return;  // ended or restarted meanwhile
    refer = Id(transfer->refer.Get());
  }
  LogPrintf("SIPClientTransactionExpired: SIP: %08X - the refer subscription expired", refer);
  EndTransfer(transfer, kSIPEndExpired);
}

// The subscription of the REFER that asked for the call ran out before the
// call had its final answer, terminated and gone: no NOTIFY tells the rest
// of the call, whose ringing and answer the page hears as an ordinary
// call's.
void __stdcall ReferSubscriptionExpired(VYNTIMER* timer) {
  std::shared_ptr<CallEntry> entry;  // released after the lock
  SIPTransactionHolder refer;
  {
    SectionLock lock(Calls().lock);
    entry = SIPExpiryTimerOwnerLocked(timer, &CallEntry::referExpiry);
    if (!entry) return;  // ended or restarted meanwhile
    refer = entry->referRequest;
    EndReferSubscriptionLocked(entry.get());
  }
  LogPrintf("SIPClientTransactionExpired: SIP: %08X - the refer subscription expired", Id(refer.Get()));
}

void StopMedia(const std::shared_ptr<CallEntry>& entry) {
  if (!entry) return;
  std::optional<SectionLock> lock(std::in_place, entry->mediaLock);
  if (entry->mediaChannel < 0) return;
  // The thread raises its last events before the channel goes.
  ScopedHandle thread = TakeWatch(entry);
  lock.reset();
  JoinWatch(std::move(thread));
  lock.emplace(entry->mediaLock);
  if (entry->mediaChannel < 0) return;  // stopped meanwhile
  SIPDetachCallAudio(entry->call, entry->mediaChannel);
  VoiceEngineHost::Process().StopChannel(entry->mediaChannel);
  entry->mediaChannel = -1;
  entry->call->mediaChannel = -1;
  entry->mediaPhase = -1;
  VoiceEngineMediaCallEnded();
}

// Waits (on the listener thread) until the media thread started for a
// response told the page that the media play, so that the page hears of
// the media before what the next response brings.
void AwaitMediaReport(const std::shared_ptr<CallEntry>& entry) {
  while (entry->mediaPhase >= 0 && !entry->mediaReported) Sleep(1);
}

// After the answer of an outgoing call: early media that go on as the
// session's are reported again with the new phase (the media themselves
// follow the answer in ApplyRemoteMedia).
void ReportSessionMedia(const std::shared_ptr<CallEntry>& entry) {
  AwaitMediaReport(entry);
  if (InterlockedCompareExchange(&entry->mediaPhase, 1, 0) != 0) return;
  SIPInvokeEvent(entry->call, "VYNOnPlayRTPMedia", 1, kSIPEventPosted);
}

// The record's RTP port on the account's address: a port the page handed
// to the record stays; without one it gets one. The address its SDP names
// (c= and o=) is the profile's SDPIP when the page set one (an address the
// peer reaches this side at), else the account's.
void KeepOrReserveRTPPort(SIPTransaction* record, const SIPTransaction* account) {
  const char* local = account->connection.listenerAddress;
  if (!SIPRTPPortHandle(record) || !record->rtpPort) SIPReserveRTPPort(record, local);
  const char* sdpIP = SIPGetProfile(record)->sdpIP;
  SIPCopyField(record->rtpAddress, sdpIP[0] ? sdpIP : local);
}

// The codecs a call offers and accepts, in order of preference: the list
// the page gave the call itself, else the account's own list when it has
// one, else G.711 u-law and A-law, G.729 and telephone events.
void PrepareMedia(SIPTransaction* call, const SIPTransaction* account) {
  const webrtc::CodecInst defaults[] = {{0, "PCMU", 8000, 160, 1, 64000},
                                        {8, "PCMA", 8000, 160, 1, 64000},
                                        {18, "G729", 8000, 160, 1, 8000},
                                        {101, "telephone-event", 8000, 160, 1, 0}};
  if (!call->ownCodecs || call->codecs.Count() == 0) {
    std::vector<webrtc::CodecInst> codecs = account->codecs.Snapshot();
    if (codecs.empty()) codecs.assign(std::begin(defaults), std::end(defaults));
    call->codecs.Clear();
    for (const webrtc::CodecInst& c : codecs) call->codecs.Add(c);
  }
  SIPCredentialsOf(call);
  KeepOrReserveRTPPort(call, account);
}

// The route set of a dialog: the Record-Route values as the record holds
// them, reversed for the side that sent the INVITE.
void CopyRouteSet(SIPServerTransaction* dialog, const SIPMessageFields& f, bool reverse) {
  int n = SIPCountRoutes(f.routes);
  dialog->routeSet.Clear();
  for (int i = 0; i < n; ++i) dialog->routeSet.Slot(i) = f.routes[reverse ? n - 1 - i : i];
}

// The end event is named after the call's INVITE: the record's last message
// may be its ACK.
void EndCall(const SIPTransactionHolder& call, LONG endCode) {
  StopMedia(EntryOf(call.Get()));
  SIPSetTransactionEnd(endCode, call, false);
  VYNInvokeSIPDestroyTransactionEvent(call, call->transferFlag ? "VYNOnSIPTransfer" : "VYNOnSIPInvite",
                                      false, 0);
  Forget(call.Get());
}

// The CANCEL of an outgoing INVITE: its own transaction on a copy of the
// INVITE as first sent (same branch, Request-URI, Call-ID and CSeq number).
int SendCancel(const std::shared_ptr<CallEntry>& entry) {
  const SIPTransactionHolder& call = entry->call;
  if (!IsSIPTransactionValid(call->requestSnapshot)) return 0;
  SIPTransactionHolder cancel = SIPNewBasedTransaction(call->requestSnapshot);
  SIPPushTransaction(cancel, call, SIPTransactionHolder(), kSIPKindCancelClient);
  if (!SIPSetTransactionState(cancel, kSIPStateTrying) ||
      !SIPPrepareRequestBuffer("CANCEL", nullptr, nullptr, cancel).IsSet()) {
    ErrorSendingRequest(cancel);
    return 0;
  }
  LogPrintf("SIPCancelCall: SIP: %08X, CANCEL SIP: %08X", Id(call.Get()), Id(cancel.Get()));
  return SendSIPMessage(cancel, 0) ? 1 : 0;
}

// An answer to a received INVITE (or re-INVITE), sent to `to`. The peer may
// answer a final one at once, on the listener thread, with an ACK (or a BYE
// after a 200): so the answer is built, kept for the resends, `prepare` runs
// (the dialog of a 200) and the transaction takes its new state (none for
// -1), all under the transaction list lock, before the answer goes out. The
// listener reads and sends the kept answer to a resent INVITE under the same
// lock (SIPAnswerResentRequest), so that an older answer it read never
// follows this one on the wire.
// False when it could not be built (the state changes all the same; nothing
// is sent).
template <typename Prepare>
bool SendKeptAnswer(const SIPTransactionHolder& account, const SIPTransactionHolder& invite, int code,
                    const char* contentType, const char* body, int32_t state, const sockaddr_in& to,
                    const Prepare& prepare) {
  std::string text;
  {
    SIPTransactionListLock lock;
    text = SIPBuildAnswer(invite, code, nullptr, contentType, body, to);
    if (!text.empty()) invite->retransmitBuffer.Assign(text.c_str());
    prepare();
    if (state >= 0) SIPSetTransactionState(invite, state);
  }
  SIPSendAnswerText(account, invite, text, to);
  return !text.empty();
}

bool SendKeptAnswer(const SIPTransactionHolder& account, const SIPTransactionHolder& invite, int code,
                    const char* contentType, const char* body, int32_t state, const sockaddr_in& to) {
  return SendKeptAnswer(account, invite, code, contentType, body, state, to, [] {});
}

// The 180 of a call the page let ring: only while it still waits for the
// page's answer. Checked, built and sent under the transaction list lock,
// under which the page's own answer is built too: a 180 never follows the
// 200 or the refusal on the wire.
bool SendRinging(const std::shared_ptr<CallEntry>& entry) {
  const SIPTransactionHolder& call = entry->call;
  SIPTransactionListLock lock;
  if (!entry->ringing || entry->pageAnswers || SIPGetTransactionState(call) != kSIPStateProceeding) {
    return false;
  }
  std::string text = SIPBuildAnswer(call, 180, nullptr, nullptr, nullptr, entry->peer);
  if (text.empty()) return false;
  call->retransmitBuffer.Assign(text.c_str());
  SIPSendAnswerText(entry->account, call, text, entry->peer);
  return true;
}

// The page begins its own answer to a call coming in: a 180 being built
// goes out first (it holds the list lock), and none is built from then on,
// so that the 180 and the page's answer never work on the call's record at
// once.
void BeginPageAnswer(const std::shared_ptr<CallEntry>& entry) {
  SIPTransactionListLock lock;
  InterlockedExchange(&entry->pageAnswers, 1);
}

// A final answer without a body to a call that rings here.
bool SendFinalAnswer(const std::shared_ptr<CallEntry>& entry, const SIPTransactionHolder& invite,
                     int code, int32_t state) {
  return SendKeptAnswer(entry->account, invite, code, nullptr, nullptr, state, entry->peer);
}

}  // namespace

int SIPCancelCall(const SIPTransactionHolder& call) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (!entry || entry->incoming || entry->established || !SIPIsTransactionOpen(call)) return 0;
  // The end is recorded once, before anything is sent.
  SIPSetTransactionEnd(kSIPEndCancelled, call, false);
  if (!entry->provisional) {
    // A CANCEL may only follow a provisional answer (RFC 3261 9.1).
    entry->cancelPending = true;
    return 1;
  }
  return SendCancel(entry);
}

bool SIPIsCallTarget(const char* text) {
  // A target of any length is called whole (the record holds it whole).
  if (!text || !*text) return false;
  SIPURI uri = {};
  SIPParseNameAddr(&uri, text);
  if (!uri.host[0] || strpbrk(uri.host, " \t\r\n")) return false;
  return !uri.scheme[0] || _stricmp(uri.scheme, "sip") == 0 || _stricmp(uri.scheme, "sips") == 0;
}

SIPTransactionHolder SIPPlaceCall(const SIPTransactionHolder& account, const char* target) {
  if (!IsSIPTransactionValid(account)) return SIPTransactionHolder();
  SIPTransactionHolder call = SIPNewTransaction(account);
  return SIPPlaceCallOn(call, target) ? call : SIPTransactionHolder();
}

bool SIPPlaceCallOn(const SIPTransactionHolder& call, const char* target) {
  if (!IsSIPTransactionValid(call) || !SIPIsCallTarget(target) || EntryOf(call.Get())) return false;
  SIPTransactionHolder account = SIPGetRootTransaction(call);
  if (!IsSIPTransactionValid(account) || account.Get() == call.Get()) return false;
  call->pageVisible = 1;
  PrepareMedia(call.Get(), account.Get());
  SIPParseNameAddr(&call->fields.to.uri, target);
  if (!call->fields.to.uri.host[0] || !call->rtpPort) return false;
  SIPPushTransaction(call, SIPTransactionHolder(), SIPTransactionHolder(), kSIPKindInviteClient);
  // A call for a REFER received on another call: the page hears of it as a
  // transfer, with that call. Only the page's continue lets the INVITE go: a
  // cancel, an ignore, or no page that takes the event stops the call.
  LONG action = call->transferFlag
                    ? SIPInvokeEventWithRecord(call, "VYNOnSIPTransfer", 1, kCallEventFlags, call->secondLinked, nullptr)
                    : SIPInvokeEvent(call, "VYNOnSIPInvite", 2, kCallEventFlags);
  if (action != kSIPActionContinue) {
    ErrorSendingRequest(call);
    return false;
  }
  call->fields.cseqNumber = 1;
  AdjustAudioDevices(call.Get());
  char sdp[kSDPTextSize];
  SIPPrepareSDPOffer(sdp, sizeof(sdp), call.Get());
  if (!SIPPrepareRequestBuffer("INVITE", "application/sdp", sdp, call).IsSet() ||
      !SIPSetTransactionState(call, kSIPStateCalling)) {
    ErrorSendingRequest(call);
    return false;
  }
  auto entry = std::make_shared<CallEntry>();
  entry->call = call;
  entry->account = account;
  {
    SectionLock lock(Calls().lock);
    Calls().entries.push_back(entry);
  }
  if (!SendSIPMessage(call, 0)) {
    Forget(call.Get());
    ErrorSendingRequest(call);
    return false;
  }
  LogPrintf("SIPPlaceCall: SIP: %08X to %s", Id(call.Get()), target);
  return true;
}

namespace {
void ArmGlareRetry(const std::shared_ptr<CallEntry>& entry);
}  // namespace
static void ApplyPendingFocusHold(const std::shared_ptr<CallEntry>& entry);

// The answer to this side's re-INVITE: a 2xx is ACKed in the dialog and
// the hold change takes effect; a 491 (the remote side's re-INVITE crossed
// this one) is tried again after a while; another error leaves the call as
// it was.
void OnReinviteAnswer(const std::shared_ptr<CallEntry>& entry,
                      const SIPTransactionHolder& reinvite) {
  int status = reinvite->fields.statusCode;
  int state = SIPGetTransactionState(reinvite);
  if (status < 200) {
    if (state == kSIPStateCalling) SIPSetTransactionState(reinvite, kSIPStateProceeding);
    return;
  }
  if (state == kSIPStateCalling || state == kSIPStateProceeding) {
    SIPSetTransactionState(reinvite, kSIPStateCompleted);
  }
  if (status < 300) {
    if (SIPPrepareDialogRequestBuffer("ACK", nullptr, nullptr, &entry->dialog, reinvite).IsSet()) {
      SendSIPMessage(reinvite, 0);
    }
    // The answer's media (a peer may move them with it) are followed.
    SIPTransaction* call = entry->call.Get();
    if (SIPHasSDPBody(reinvite.Get()) && SDPHoldsText(reinvite->sdpAnswer) &&
        SIPSDPSelectCodec(&reinvite->sdpAnswer, -1, 0, call)) {
      FollowRemoteSDP(entry, reinvite->sdpAnswer, 1);
    }
    // The dialog is free again before the page hears of the change (its
    // answer may ask for the next one).
    entry->reinvite.Release();
    if (entry->call->localHold != (entry->reinviteHold ? 1 : 0)) {
      entry->call->localHold = entry->reinviteHold ? 1 : 0;
      ApplyHold(entry, kLocalHoldChange);
    }
    ApplyPendingFocusHold(entry);
  } else {
    bool final = state == kSIPStateCalling || state == kSIPStateProceeding;
    if (SIPPrepareRequestBuffer("ACK", nullptr, nullptr, reinvite).IsSet()) {
      SendSIPMessage(reinvite, 0);
      // A challenge is answered with the same re-INVITE and credentials.
      if (final && (status == 401 || status == 407) &&
          SIPAnswerChallenge(reinvite, status, &entry->dialog)) {
        return;
      }
      entry->reinvite.Release();
      if (final && status == 491) {
        ArmGlareRetry(entry);
        return;
      }
      SIPRaiseTransactionError(entry->call, status);
    } else {
      entry->reinvite.Release();
    }
    // The call stays as it was; a focus change that waited still goes out.
    ApplyPendingFocusHold(entry);
  }
}

namespace {

// A 301 or 302 to a call this side placed: the page hears of a new call to
// the answer's first Contact ("VYNOnSIPInviteRedirect" with the new call's
// object, the code and the URI) and, unless it answers with its cancel
// action, the new call's INVITE goes out. The redirected call ends
// Redirected; Cancelled when the page refused and Refused when the new
// INVITE could not go out, both with the error event of the code.
void FollowRedirect(const std::shared_ptr<CallEntry>& entry, const SIPTransactionHolder& call,
                    int status) {
  std::string target = call->fields.contact->uri.host[0]
                           ? SIPFormatURI(&call->fields.contact->uri, kSIPURIDefaultScheme)
                           : std::string();
  SIPTransactionHolder next = SIPNewTransaction(entry->account);
  next->pageVisible = 1;
  JSARRAY arguments;
  JSArrayInsertULong(&arguments, static_cast<ULONG>(status), kListAppend);
  JSArrayAppendString(&arguments, target.c_str());
  LogPrintf("SIPListenerThread: SIP: %08X - [%d] - redirected to \"%s\" (SIP: %08X)", Id(call.Get()),
            status, target.c_str(), Id(next.Get()));
  LONG action = SIPInvokeEventWithRecord(call, "VYNOnSIPInviteRedirect", 1, kCallEventFlags, next,
                                         &arguments);
  if (action == kSIPActionCancel) {
    SIPSetTransactionEnd(kSIPEndCancelled, call, false);
    SIPRaiseTransactionError(call, status);
  } else if (!target.empty() && SIPPlaceCallOn(next, target.c_str())) {
    SIPSetTransactionEnd(kSIPEndRedirected, call, false);
  } else {
    SIPSetTransactionEnd(kSIPEndRefused, call, false);
    SIPRaiseTransactionError(call, status);
  }
  EndCall(call, kSIPEndRefused);  // keeps the end recorded above
}

}  // namespace

void SIPOnInviteAnswer(const SIPTransactionHolder& account, const SIPTransactionHolder& call) {
  (void)account;
  if (std::shared_ptr<CallEntry> owner = EntryOfReinvite(call.Get())) {
    OnReinviteAnswer(owner, call);
    return;
  }
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  int status = call->fields.statusCode;
  int state = SIPGetTransactionState(call);
  if (status < 200) {
    if (state == kSIPStateCalling) SIPSetTransactionState(call, kSIPStateProceeding);
    if (!entry) return;
    entry->provisional = true;
    if (call->fields.to.tag[0]) {
      SectionLock lock(Calls().lock);
      entry->earlyCallID = call->fields.callID.c_str();
      entry->earlyLocalTag = call->fields.from.tag.c_str();
      entry->earlyRemoteTag = call->fields.to.tag.c_str();
    }
    if (entry->cancelPending) {
      entry->cancelPending = false;
      SendCancel(entry);
      return;
    }
    // Early media: a 180 or 183 with SDP starts the media on its answer
    // (ring-back tones, announcements); a later one moves them.
    if (status > 100 && SIPHasSDPBody(call.Get()) && SDPHoldsText(call->sdpAnswer) &&
        SIPIsTransactionOpen(call)) {
      if (SIPSDPSelectCodec(&call->sdpAnswer, -1, 0, call.Get())) {
        entry->earlyMedia = true;
        ApplyRemoteMedia(entry, call->sdpAnswer, 1);
        AwaitMediaReport(entry);
      } else {
        SIPRaiseTransactionError(call, 488);
      }
    }
    // Ringing is a 180 (the listener hands 181 and 182 on as 183s).
    if (status == 180 && !entry->ringingReported && SIPIsTransactionOpen(call)) {
      entry->ringingReported = true;
      ReferSubscription subscription = ReferSubscriptionOf(entry);
      if (subscription.request.IsSet() && subscription.referrer) {
        // Heard on the REFER that asked for this call, with the call it came on.
        SIPInvokeEventWithRecord(subscription.request, "VYNOnSIPTransferRinging", 1, kCallEventFlags,
                                 subscription.referrer->call, nullptr);
      } else {
        SIPInvokeEvent(call, "VYNOnSIPInviteRinging", 1, kCallEventFlags);
      }
      NotifyTransferProgress(entry, status, false);
    }
    return;
  }
  if (status < 300) {
    if (!entry) {
      // A 2xx resent to a re-INVITE already answered while its call goes on:
      // ACKed again, as the first 2xx was (that ACK may have been lost, and
      // the peer resends until one arrives).
      std::shared_ptr<CallEntry> owner =
          call->firstLinked.IsSet() ? EntryOf(call->firstLinked.Get()) : nullptr;
      if (owner && owner->established && state == kSIPStateCompleted) {
        if (SIPPrepareDialogRequestBuffer("ACK", nullptr, nullptr, &owner->dialog, call).IsSet()) {
          SendSIPMessage(call, 0);
        }
        return;
      }
      // A 2xx to a re-INVITE (linked to its call) whose call's dialog has
      // gone (the call ended while it ran): it completes the re-INVITE and
      // is neither ACKed nor followed.
      if (call->firstLinked.IsSet() &&
          (state == kSIPStateCalling || state == kSIPStateProceeding) &&
          SIPSetTransactionState(call, kSIPStateCompleted)) {
        LogPrintf("SIPListenerThread: SIP: %08X - [200] - Transaction/dialog doesn\xb4" "t exist...",
                  Id(call.Get()));
      }
      return;
    }
    if (state == kSIPStateCalling || state == kSIPStateProceeding) {
      SIPSetTransactionState(call, kSIPStateCompleted);
    }
    bool first = !entry->established && !entry->dialog.callID[0];
    bool codecRefused = false;
    if (first) {
      SIPServerTransaction* d = &entry->dialog;
      const SIPMessageFields& f = call->fields;
      SIPCopyField(d->callID, f.callID);
      d->localURI = f.from.uri;
      SIPCopyField(d->localTag, f.from.tag);
      d->remoteURI = f.to.uri;
      SIPCopyField(d->remoteTag, f.to.tag);
      d->remoteTarget = f.contact->uri.host[0] ? f.contact->uri : f.to.uri;
      d->localCSeq = f.cseqNumber;
      SIPCopyField(d->method, f.cseqMethod);
      CopyRouteSet(d, f, true);
      // The 2xx's SDP (or, without one, that of the early media) decides;
      // media running since a 1xx switch to it where it differs.
      codecRefused = !SIPSDPSelectCodec(&call->sdpAnswer, -1, 0, call.Get());
      entry->established = 1;
      call->sessionActive = 1;
      if (SIPIsTransactionOpen(call) && !codecRefused) ApplyRemoteMedia(entry, call->sdpAnswer, 1);
    }
    // The ACK of the 2xx (again for each resent 2xx).
    if (SIPPrepareDialogRequestBuffer("ACK", nullptr, nullptr, &entry->dialog, call).IsSet()) {
      SendSIPMessage(call, 0);
    }
    InterlockedExchange(&entry->acked, 1);
    if (first && !SIPIsTransactionOpen(call)) {
      // Answered after this side ended it (a CANCEL crossed the 2xx): the
      // call is ACKed and hung up at once.
      entry->established = 1;
      SIPTransactionHolder bye = NewCallRequest(entry);
      SIPPushTransaction(bye, call, SIPTransactionHolder(), kSIPKindByeClient);
      if (SIPSetTransactionState(bye, kSIPStateTrying) &&
          SIPPrepareDialogRequestBuffer("BYE", nullptr, nullptr, &entry->dialog, bye).IsSet()) {
        SendSIPMessage(bye, 0);
      }
      entry->established = 0;
      call->sessionActive = 0;
      return;
    }
    if (first) {
      if (!codecRefused) ReportSessionMedia(entry);
      // Role 1 on the calling side; AcceptInvite raises it with 2 on the
      // answering side. A transfer's call names the call the REFER came on,
      // while the REFER's subscription lasts; its final NOTIFY goes first (a
      // page that hangs up that call from the event has told its peer).
      // An answer without a codec of this side is no accepted call: after
      // its ACK the page hears 488 only and decides whether to hang up (no
      // audio flows).
      ReferSubscription subscription = ReferSubscriptionOf(entry);
      if (codecRefused) {
        // The transferor of a transfer's call hears the 488 as the final
        // status, which ends the REFER's subscription (with the error).
        SIPRaiseTransactionError(call, 488);
      } else if (subscription.referrer) {
        NotifyTransferProgress(entry, status, true);
        SIPInvokeEventWithRecord(call, "VYNOnAcceptSIPTransfer", 1, kSIPEventPosted, subscription.referrer->call,
                                 nullptr);
      } else {
        SIPInvokeEvent(call, "VYNOnAcceptSIPInvite", 1, kSIPEventPosted);
      }
    }
    return;
  }
  // A final error: ACKed in the INVITE's transaction, and the call ends.
  if (state == kSIPStateCalling || state == kSIPStateProceeding) {
    SIPSetTransactionState(call, kSIPStateCompleted);
  }
  if (SIPPrepareRequestBuffer("ACK", nullptr, nullptr, call).IsSet()) SendSIPMessage(call, 0);
  if (!entry) return;  // a resent error answer: ACKed again only
  // A challenge: the same INVITE again with credentials and the next CSeq,
  // unless the page ended the call meanwhile or the credentials are refused.
  if ((status == 401 || status == 407) &&
      (state == kSIPStateCalling || state == kSIPStateProceeding) && SIPIsTransactionOpen(call) &&
      SIPAnswerChallenge(call, status, nullptr)) {
    entry->provisional = false;
    return;
  }
  if ((status == 301 || status == 302) &&
      (state == kSIPStateCalling || state == kSIPStateProceeding) && SIPIsTransactionOpen(call)) {
    FollowRedirect(entry, call, status);
    return;
  }
  // The 487 of our own CANCEL is no error of the call; the transferor of a
  // transfer's call hears the final status either way.
  if (SIPIsTransactionOpen(call) || status != 487) {
    SIPRaiseTransactionError(call, status);
  } else {
    NotifyTransferProgress(entry, status, true);
  }
  EndCall(call, kSIPEndRefused);  // keeps an end already recorded (Cancelled)
}

int SIPAnswerCall(const SIPTransactionHolder& call) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (!entry || !entry->ringing) return 0;
  BeginPageAnswer(entry);
  char sdp[kSDPTextSize];
  // An INVITE without an offer gets this side's offer in the 200; the ACK
  // brings the answer (the record of the remote offer stays empty).
  bool lateOffer = !SDPHoldsText(call->sdpOffer);
  if (lateOffer) {
    SIPPrepareSDPOffer(sdp, sizeof(sdp), call.Get());
    call->sdpOffer.text.clear();
  } else {
    // An offer without a codec of this side is not answered: the call still
    // rings (the page heard 488 when it came) until the page refuses it.
    if (!SIPSDPSelectCodec(&call->sdpOffer, -1, 0, call.Get()) ||
        !SIPPrepareSDPAnswer(call.Get(), sdp, sizeof(sdp))) {
      InterlockedExchange(&entry->pageAnswers, 0);  // no answer went out: the call may ring
      return 0;
    }
  }
  if (!Claim(&entry->ringing)) return 0;  // cancelled by the caller meanwhile
  // The media run before the 200 goes out: a BYE right after it stops them.
  if (lateOffer) {
    entry->offerInAnswer = call;
  } else {
    ApplyRemoteMedia(entry, call->sdpOffer, 2);
  }
  // The dialog, the established call and ACCEPTED (Timer 2xx resends the
  // 200 until the ACK) are in place before the peer can answer the 200.
  const sockaddr_in& peer = entry->peer;
  SendKeptAnswer(entry->account, call, 200, "application/sdp", sdp, kSIPStateAccepted, peer, [&] {
    const SIPMessageFields& request = call->requestSnapshot->fields;
    SIPServerTransaction* d = &entry->dialog;
    SIPCopyField(d->callID, request.callID);
    d->localURI = request.to.uri;
    SIPCopyField(d->localTag, call->fields.to.tag);
    d->remoteURI = request.from.uri;
    SIPCopyField(d->remoteTag, request.from.tag);
    d->remoteTarget = request.contact->uri.host[0] ? request.contact->uri : request.from.uri;
    d->remoteCSeq = request.cseqNumber;
    SIPCopyField(d->remoteCSeqMethod, request.cseqMethod);
    SIPCopyField(d->method, request.cseqMethod);
    CopyRouteSet(d, request, false);
    entry->established = 1;
    call->sessionActive = 1;
  });
  SIPTransactionHolder replaced(call->firstLinked);
  if (call->fields.replaces->callID[0] && replaced.IsSet()) SIPHangUp(replaced);
  return 1;
}

int SIPRedirectCall(const SIPTransactionHolder& call, const char* target) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (!entry || !SIPIsCallTarget(target) || !entry->ringing) return 0;
  BeginPageAnswer(entry);
  if (!Claim(&entry->ringing)) return 0;
  SIPURI uri = {};
  SIPParseNameAddr(&uri, target);
  SIPNameAddr& contact = call->fields.contact.Mut();
  contact = SIPNameAddr{};
  contact.uri = uri;
  SIPSetTransactionEnd(kSIPEndRedirected, call, false);
  SendFinalAnswer(entry, call, 302, kSIPStateCompleted);  // Timer G resends until the ACK
  return 1;
}

int SIPRefuseCall(const SIPTransactionHolder& call, int status) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (!entry || status < 300 || !entry->ringing) return 0;
  BeginPageAnswer(entry);
  if (!Claim(&entry->ringing)) return 0;
  SIPSetTransactionEnd(kSIPEndRefused, call, false);
  SendFinalAnswer(entry, call, status, kSIPStateCompleted);  // Timer G resends until the ACK
  return 1;
}

int SIPHangUp(const SIPTransactionHolder& call) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (!entry || !Claim(&entry->established)) return 0;
  call->sessionActive = 0;
  StopMedia(entry);
  SIPSetTransactionEnd(kSIPEndFinalized, call, false);
  SIPTransactionHolder bye = NewCallRequest(entry);
  SIPPushTransaction(bye, call, SIPTransactionHolder(), kSIPKindByeClient);
  if (!SIPSetTransactionState(bye, kSIPStateTrying) ||
      !SIPPrepareDialogRequestBuffer("BYE", nullptr, nullptr, &entry->dialog, bye).IsSet()) {
    ErrorSendingRequest(bye);
    return 0;
  }
  LogPrintf("SIPHangUp: SIP: %08X, BYE SIP: %08X", Id(call.Get()), Id(bye.Get()));
  return SendSIPMessage(bye, 0) ? 1 : 0;
}

int SIPFinalizeCall(const SIPTransactionHolder& call, int status) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  auto failed = [&](const char* why) {
    LogPrintf("SIPFinalizeINVITE: SIP: %08X - %s", Id(call.Get()), why);
    LogPrintf("SIPFinalizeINVITE: SIP: %08X - return FALSE...", Id(call.Get()));
    return 0;
  };
  if (!entry) return failed("Transaction not ready...");
  if (entry->ringing) {
    // A refusal answers with the final error the page gave; a status that
    // names none (0, a success) answers 480 "Temporarily Unavailable".
    int code = status >= 300 && status < 700 ? status : 480;
    if (!SIPRefuseCall(call, code)) return failed("Already COMPLETED...");
    call->lastError = code;
    return 1;
  }
  if (entry->established) return SIPHangUp(call);
  if (!entry->incoming) return SIPCancelCall(call);
  return failed("INVITE IN - Invalid State...");
}

void SIPOnByeAnswer(const SIPTransactionHolder& bye) {
  int status = bye->fields.statusCode;
  if (status < 200) {
    if (SIPGetTransactionState(bye) == kSIPStateTrying) {
      SIPSetTransactionState(bye, kSIPStateProceeding);
    }
    return;
  }
  bool first = SIPSetTransactionState(bye, kSIPStateCompleted) != 0;
  SIPTransactionHolder call = bye->firstLinked;
  // Credentials refused for the BYE: the page hears of it; the call ends
  // here all the same.
  if (first && (status == 401 || status == 407) && call.IsSet()) {
    SIPRaiseTransactionError(call, status);
  }
  if (call.IsSet() && EntryOf(call.Get())) EndCall(call, kSIPEndFinalized);
}

bool SIPAnswerDialogRequestChallenge(const SIPTransactionHolder& request, int status) {
  std::shared_ptr<CallEntry> entry;
  {
    SectionLock lock(Calls().lock);
    for (const auto& e : Calls().entries) {
      if (e->dialog.callID[0] && strcmp(e->dialog.callID, request->fields.callID) == 0) entry = e;
    }
  }
  if (entry) {
    if (!SIPAnswerChallenge(request, status, &entry->dialog)) return false;
    // A REFER sent again has a new CSeq number, which the NOTIFYs of its
    // subscription name as their Event id.
    SectionLock lock(Calls().lock);
    for (const auto& t : entry->transfers) {
      if (t->refer.Get() == request.Get()) t->id = std::to_string(request->fields.cseqNumber);
    }
    return true;
  }
  int answered = SIPAnswerSubscriptionChallenge(request, status);
  if (answered >= 0) return answered != 0;
  return SIPAnswerChallenge(request, status, nullptr) != 0;
}

namespace {

// The hold timer: the hold change the page asked for while the dialog was
// busy with another INVITE, tried again.
void __stdcall HoldRetryTimer(VYNTIMER* timer) {
  SIPTransactionHolder call = sip_transaction_internal::HolderOf(timer);
  if (!IsSIPTransactionValid(call)) return;
  {
    SIPTransactionListLock lock;
    if (call->timers[kSIPTimerHold] == timer) call->timers[kSIPTimerHold] = nullptr;
  }
  if (SIPIsTransactionOpen(call)) SIPRequestHold(call, call->holdRequested != 0);
}

// The hold change a 491 refused, tried again once the glare timer fires
// (unless the call has got there another way meanwhile).
void __stdcall GlareRetryTimer(VYNTIMER* timer) {
  SIPTransactionHolder call = sip_transaction_internal::HolderOf(timer);
  if (!IsSIPTransactionValid(call)) return;
  {
    SIPTransactionListLock lock;
    if (call->timers[kSIPTimerHold] == timer) call->timers[kSIPTimerHold] = nullptr;
  }
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (!entry || !SIPIsTransactionOpen(call)) return;
  if (entry->reinvite.IsSet()) {
    // The dialog is busy again: the hold timer tries once more.
    SIPRequestHold(call, entry->glareHold);
    return;
  }
  SIPHoldCall(call, entry->glareHold);
}

// Both sides sent a re-INVITE at once and each refused the other's with
// 491: the side that made the dialog's Call-ID (placed the call) waits 2.1
// to 4 s, the other 0 to 2 s, in steps of 10 ms, so that one of them goes
// first (RFC 3261 section 14.1). A hold change the page asks for meanwhile
// runs on the hold timer instead.
void ArmGlareRetry(const std::shared_ptr<CallEntry>& entry) {
  SIPTransactionHolder call = entry->call;
  uint64_t seed = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentThreadId()) << 32);
  for (const char* p = call->fields.callID; *p; ++p) seed = seed * 131 + static_cast<unsigned char>(*p);
  std::minstd_rand random(static_cast<uint32_t>(seed ^ (seed >> 32)) | 1u);
  DWORD delay = entry->incoming ? static_cast<DWORD>(random() % 201) * 10
                                : 2100 + static_cast<DWORD>(random() % 191) * 10;
  entry->glareHold = entry->reinviteHold;
  LogPrintf("SIPHoldCall: SIP: %08X - [491] - the hold change is tried again in %lu ms", Id(call.Get()),
            static_cast<unsigned long>(delay));
  SIPTransactionListLock lock;
  if (call->timers[kSIPTimerHold]) return;
  call->timers[kSIPTimerHold] =
      SIPTransactionCreateTimer(kSIPTimerHold, call, delay, GlareRetryTimer, VYNTIMER_ONESHOT);
}

}  // namespace

namespace {

// The calls of the page that owns the call's account (a copy): the
// established ones only, or every call, ringing and unanswered ones too.
enum class PageCalls { kEstablished, kAll };
std::vector<SIPTransactionHolder> CallsOfPage(const SIPTransactionHolder& call, PageCalls which) {
  std::vector<SIPTransactionHolder> out;
  HWND owner = SIPGetProfile(call.Get())->ownerWindow;
  SectionLock lock(Calls().lock);
  for (const auto& e : Calls().entries) {
    if ((which == PageCalls::kAll || e->established) && SIPTransactionIsAlive(e->call.Get()) &&
        SIPGetProfile(e->call.Get())->ownerWindow == owner) {
      out.push_back(e->call);
    }
  }
  return out;
}

// The hold the page's focus and conference ask of a call (the page's own
// hold aside): a conference member is resumed, a call outside the
// conference is held without the focus. While this side's re-INVITE runs
// the change waits for its answer.
void HoldByFocus(const SIPTransactionHolder& call, bool hold) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (entry && entry->reinvite.IsSet()) {
    entry->focusHoldPending = true;
    return;
  }
  SIPHoldCall(call, hold);
}

// The call's focus word, and the hold that follows it: a call outside the
// conference that the page does not hold itself is held without the focus.
void SetFocus(const SIPTransactionHolder& call, bool focus) {
  call->focus = focus ? 1 : 0;
  if (!call->conference && !call->holdRequested) HoldByFocus(call, !focus);
}

}  // namespace

// The focus or conference change that waited for this side's re-INVITE,
// with what they ask for now.
static void ApplyPendingFocusHold(const std::shared_ptr<CallEntry>& entry) {
  if (!entry->focusHoldPending) return;
  entry->focusHoldPending = false;
  const SIPTransactionHolder& call = entry->call;
  if (call->holdRequested) return;
  HoldByFocus(call, call->conference ? false : !call->focus);
}

bool SIPPageHasFocusedCall(HWND page, bool* inConference) {
  SectionLock lock(Calls().lock);
  for (const auto& e : Calls().entries) {
    SIPTransaction* call = e->call.Get();
    if (call->focus && SIPTransactionIsAlive(call) && SIPGetProfile(call)->ownerWindow == page) {
      *inConference = call->conference != 0;
      return true;
    }
  }
  return false;
}

void SIPSetFocusOfPage(const SIPTransactionHolder& call, bool focus) {
  if (!IsSIPTransactionValid(call)) return;
  // A ringing call keeps no focus the page gave it before either: a stale
  // one would silence the page's conference.
  for (const SIPTransactionHolder& other : CallsOfPage(call, PageCalls::kAll)) {
    if (other.Get() != call.Get()) SetFocus(other, false);
  }
  SetFocus(call, focus);
}

void SIPSetConference(const SIPTransactionHolder& call, bool conference) {
  if (!IsSIPTransactionValid(call)) return;
  call->conference = conference ? 1 : 0;
  if (conference) {
    if (!call->holdRequested) HoldByFocus(call, false);
  } else {
    HoldByFocus(call, !call->focus);
  }
  bool running = false;
  for (const SIPTransactionHolder& other : CallsOfPage(call, PageCalls::kEstablished)) {
    running = running || other->conference;
  }
  VoiceEngineHost::Process().SetConferenceMode(running);
}

namespace {

// Whether the call has a dialog with the remote side: established, an
// incoming call (its dialog is made with the INVITE), or an outgoing one
// whose provisional answer made an early dialog.
bool HasDialog(const std::shared_ptr<CallEntry>& entry) {
  if (!entry) return false;
  if (entry->established || entry->incoming) return true;
  SectionLock lock(Calls().lock);
  return !entry->earlyRemoteTag.empty();
}

}  // namespace

int SIPRequestHold(const SIPTransactionHolder& call, bool hold) {
  if (!call.IsSet()) return 0;
  call->holdRequested = hold ? 1 : 0;
  if (!IsSIPTransactionValid(call) || !SIPIsTransactionOpen(call)) return 0;  // the call has ended
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  const bool hereOnly = (SIPGetProfile(call.Get())->options & kSIPOptionLocalHold) != 0;
  if (hereOnly || !HasDialog(entry)) {
    // Held on this side only (so asked, or no dialog to send a re-INVITE
    // in: a call not placed, or not answered in any way yet), at once; the
    // page hears of it only when it asked for this side's hold.
    if ((call->localHold != 0) == hold) return 1;
    call->localHold = hold ? 1 : 0;
    if (entry) ApplyDirection(entry);
    SIPUpdateVEActivity(call);
    if (hereOnly) SIPInvokeEvent(call, "VYNOnSIPHoldChange", kLocalHoldChange, kSIPEventPosted);
    return 1;
  }
  // The call's INVITE has its final answer (and, where this side placed
  // the call, the answer its ACK): the hold goes out at once unless another
  // re-INVITE runs.
  if (entry->established && (entry->incoming || entry->acked) && !entry->reinvite.IsSet()) {
    return SIPHoldCall(call, hold);
  }
  // Busy (the INVITE still waits for its answer or its ACK, or a re-INVITE
  // runs): tried again in 500 ms with what the page then asks for.
  SIPTransactionListLock lock;
  if (!call->timers[kSIPTimerHold]) {
    call->timers[kSIPTimerHold] =
        SIPTransactionCreateTimer(kSIPTimerHold, call, 500, HoldRetryTimer, VYNTIMER_ONESHOT);
    sip_transaction_internal::LogTimer("SIPPutOnHold - SIPTransactionCreateTimer", call.Get(),
                                       call->timers[kSIPTimerHold]);
    LogPrintf("SIPPutOnHold: [LEAVE] [CREATED TIMER to %s] SIP: %08X, Id: %08X", hold ? "ENABLE" : "DISABLE",
              Id(call.Get()), sip_transaction_internal::TimerId(call->timers[kSIPTimerHold]));
  }
  return 0;
}

int SIPHoldCall(const SIPTransactionHolder& call, bool hold) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (!entry || !entry->established || entry->reinvite.IsSet()) return 0;
  if ((call->localHold != 0) == hold) return 0;
  if (SIPGetProfile(call.Get())->options & kSIPOptionLocalHold) {
    // Held on this side only: the media stop, the remote side is not asked.
    call->localHold = hold ? 1 : 0;
    ApplyHold(entry, kLocalHoldChange);
    return 1;
  }
  SIPTransactionHolder reinvite = NewCallRequest(entry);
  char sdp[kSDPTextSize];
  // The call's own session (codecs, address, port) with the new direction,
  // under the session's next version.
  call->sdpVersionDue = 1;
  SIPPrepareSDPUpdate(true, hold, call->remoteHold != 0, sdp, sizeof(sdp), call.Get());
  SIPPushTransaction(reinvite, call, SIPTransactionHolder(), kSIPKindInviteClient);
  if (!SIPPrepareDialogRequestBuffer("INVITE", "application/sdp", sdp, &entry->dialog, reinvite)
           .IsSet() ||
      !SIPSetTransactionState(reinvite, kSIPStateCalling)) {
    ErrorSendingRequest(reinvite);
    return 0;
  }
  entry->reinvite = reinvite;
  entry->reinviteHold = hold;
  if (!SendSIPMessage(reinvite, 0)) {
    entry->reinvite.Release();
    ErrorSendingRequest(reinvite);
    return 0;
  }
  return 1;
}

namespace {
// A call whose dialog is active, or null.
std::shared_ptr<CallEntry> ActiveCallEntry(const SIPTransactionHolder& call) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (!entry || !entry->established || !IsSIPSessionActive(call)) return nullptr;
  return entry;
}
}  // namespace

int SIPTransferCall(const SIPTransactionHolder& call, const char* target,
                    SIPTransactionHolder* referOut, uint32_t rtpPortHandle) {
  std::shared_ptr<CallEntry> entry = ActiveCallEntry(call);
  if (!entry) return kSIPTransferNotActive;
  if (!target || !*target) return 0;
  SIPTransactionHolder refer = NewCallRequest(entry);
  SIPURI& referTo = refer->fields.refer.Mut().referTo;
  SIPParseNameAddr(&referTo, target);
  if (!referTo.host[0]) return 0;
  refer->pageVisible = 1;
  // The REFER holds an RTP port as a call does: the reservation the handle
  // names (one that names none is refused), or a new one.
  if (rtpPortHandle != 0 && !SIPTakeRTPPort(refer.Get(), rtpPortHandle)) return 0;
  KeepOrReserveRTPPort(refer.Get(), entry->account.Get());
  refer->transferFlag = 1;
  SIPPushTransaction(refer, call, SIPTransactionHolder(), kSIPKindReferClient);
  // The page may keep the call from being transferred: then nothing is sent.
  if (SIPInvokeEventWithRecord(refer, "VYNOnSIPTransfer", 2, kCallEventFlags, call, nullptr) ==
      kSIPActionCancel) {
    LogPrintf("SIPTransferCall: SIP: %08X to %s [CANCELLED]", Id(call.Get()), target);
    SIPPopTransaction(refer);
    return kSIPTransferCancelled;
  }
  if (!SIPSetTransactionState(refer, kSIPStateTrying) ||
      !SIPPrepareDialogRequestBuffer("REFER", nullptr, nullptr, &entry->dialog, refer).IsSet()) {
    ErrorSendingRequest(refer);
    return 0;
  }
  // Each transfer of the call has a subscription of its own, whose NOTIFYs
  // name the REFER's CSeq number as their Event id.
  auto transfer = std::make_shared<Transfer>();
  transfer->entry = entry;
  transfer->refer = refer;
  transfer->id = std::to_string(refer->fields.cseqNumber);
  {
    SectionLock lock(Calls().lock);
    entry->transfers.push_back(transfer);
  }
  // The subscription the REFER makes lasts 60 s unless its answer or a
  // NOTIFY says otherwise.
  ArmTransferExpiry(transfer, referSubscriptionSeconds);
  if (!SendSIPMessage(refer, 0)) {
    EndTransfer(transfer, 0);
    ErrorSendingRequest(refer);
    return 0;
  }
  LogPrintf("SIPTransferCall: SIP: %08X to %s", Id(call.Get()), target);
  if (referOut) *referOut = refer;
  return 1;
}

int SIPTransferCallTo(const SIPTransactionHolder& call, const SIPTransactionHolder& target,
                      SIPTransactionHolder* referOut, uint32_t rtpPortHandle) {
  if (!ActiveCallEntry(call)) return kSIPTransferNotActive;
  std::shared_ptr<CallEntry> other = ActiveCallEntry(target);
  if (!other || target.Get() == call.Get()) return 0;
  const SIPServerTransaction& d = other->dialog;
  // The transferee calls the target's party with a Replaces of this side's
  // dialog with it (RFC 3891: to-tag names the target's end).
  std::string replaces = std::string(d.callID) + ";to-tag=" + d.remoteTag + ";from-tag=" + d.localTag;
  std::string uri = SIPFormatURI(&d.remoteURI, kSIPURINoHeaders | kSIPURIDefaultScheme);
  std::string text = "<" + uri + "?Replaces=" + EscapeURIHeader(replaces) + ">";
  return SIPTransferCall(call, text.c_str(), referOut, rtpPortHandle);
}

void SIPOnReferAnswer(const SIPTransactionHolder& refer) {
  std::shared_ptr<Transfer> transfer = TransferOfRecord(refer.Get());
  int status = refer->fields.statusCode;
  if (status < 200) {
    if (SIPGetTransactionState(refer) == kSIPStateTrying) {
      SIPSetTransactionState(refer, kSIPStateProceeding);
    }
    return;
  }
  if (!SIPSetTransactionState(refer, kSIPStateCompleted) || !transfer) return;
  if (status >= 300) {
    // Refused: the call goes on as it was.
    SIPRaiseTransactionError(refer, status);
    EndTransfer(transfer, kSIPEndRefused);
    return;
  }
  // Accepted: the outcome comes in the NOTIFYs of the implicit subscription,
  // which the 2xx may already give its time (refreshed before it runs out).
  // A 2xx that gives it none (an expiry of 0, or terminated) ends it at
  // once: no NOTIFY will tell the outcome, and a later NOTIFY of the dialog
  // is of no subscription.
  const SIPMessageFields& f = refer->fields;
  const int expires = SubscriptionExpiry(f);
  if (expires == 0 || SIPEqualsNoCase(f.subscriptionState, "terminated")) {
    LogPrintf("SIPOnREFERSuccess: SIP: %08X, the transfer's subscription ended", Id(refer.Get()));
    EndTransfer(transfer, kSIPEndFinalized);
    return;
  }
  if (expires > 0) RestartTransferSubscription(transfer, expires, false);
}

bool SIPSubscriptionOfRecord(const SIPTransactionHolder& record, SIPTransactionHolder* subscription,
                             SIPTransactionHolder* call) {
  SIPTransactionHolder refer = record;
  if (std::shared_ptr<Transfer> transfer = TransferOfRecord(record.Get())) {
    SectionLock lock(Calls().lock);
    refer = transfer->refer;
  }
  // This side's REFER names the call it transfers as its first link, also
  // once its subscription ended.
  if (refer.IsSet() && refer->transferFlag && refer->kind == kSIPKindReferClient &&
      IsSIPTransactionValid(refer->firstLinked)) {
    *subscription = refer;
    *call = refer->firstLinked;
    return true;
  }
  // A REFER received here, or a NOTIFY sent in its subscription (linked to
  // it), while that subscription lasts: the REFER, with the call it came on.
  const SIPTransactionHolder& named =
      record->kind == kSIPKindNotifyClient && record->secondLinked.IsSet() ? record->secondLinked : record;
  {
    SectionLock lock(Calls().lock);
    for (const auto& e : Calls().entries) {
      if (e->referRequest.IsSet() && e->referRequest.Get() == named.Get() && e->referredBy) {
        *subscription = e->referRequest;
        *call = e->referredBy->call;
        return true;
      }
    }
  }
  // A subscription a peer made here: its SUBSCRIBE (no call).
  return SIPPeerSubscriptionOfRecord(named, subscription);
}

void SIPSetReferSubscriptionSeconds(int seconds) {
  InterlockedExchange(&referSubscriptionSeconds, seconds > 0 ? seconds : 60);
}

int SIPReferSubscriptionCount() {
  SectionLock lock(Calls().lock);
  int count = 0;
  for (const auto& e : Calls().entries) count += (e->referredBy ? 1 : 0) + static_cast<int>(e->transfers.size());
  return count;
}

LONG SIPSubscriptionRefreshDelay(int expires) {
  if (expires <= 0) return 0;
  expires = SIPCapSubscriptionSeconds(expires);
  // A subscription of 5 s or less is refreshed after half of it.
  LONG ahead = expires > 5 ? 5 : expires / 2;
  return (static_cast<LONG>(expires) - ahead) * 1000;
}

void SIPOnSubscribeAnswer(const SIPTransactionHolder& subscribe) {
  const int status = subscribe->fields.statusCode;
  if (status < 200) {
    if (SIPGetTransactionState(subscribe) == kSIPStateTrying) {
      SIPSetTransactionState(subscribe, kSIPStateProceeding);
    }
    return;
  }
  if (!SIPSetTransactionState(subscribe, kSIPStateCompleted)) return;
  std::shared_ptr<Transfer> transfer = TransferOfRecord(subscribe.Get());
  if (!transfer || status >= 300) return;  // refused: the subscription runs out
  int expires = 0;
  {
    SectionLock lock(Calls().lock);
    transfer->refresh.Release();
    expires = transfer->expires;
  }
  if (subscribe->fields.expires[0]) expires = SIPToInt(subscribe->fields.expires, 0);
  if (expires > 0) {
    RestartTransferSubscription(transfer, expires, true);
    return;
  }
  // The peer ends the subscription: no NOTIFY tells more of the transfer.
  LogPrintf("SIPOnSUBSCRIBESuccess: SIP: %08X, the transfer's subscription ended", Id(subscribe.Get()));
  SIPSetTransactionEnd(kSIPEndFinalized, subscribe, false);
  EndTransfer(transfer, kSIPEndFinalized);
}

void SIPNotifyTransferorOfError(const SIPTransactionHolder& record, int status) {
  if (std::shared_ptr<CallEntry> entry = record.IsSet() ? EntryOf(record.Get()) : nullptr) {
    NotifyTransferProgress(entry, status, true);
  }
}

int SIPSendDTMF(const SIPTransactionHolder& call, int event, int type) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  // Only a call whose media stream and that neither side holds.
  if (!entry || !entry->established || entry->mediaChannel < 0 || call->localHold ||
      call->remoteHold) {
    return 0;
  }
  if (type == kDTMFSIPInfo) {
    // An INFO in the call's dialog carries the digit.
    std::string body = "Signal=" + std::to_string(event) + "\r\nDuration=250";
    SIPTransactionHolder info = NewCallRequest(entry);
    SIPPushTransaction(info, call, SIPTransactionHolder(), kSIPKindInfoClient);
    if (!SIPSetTransactionState(info, kSIPStateTrying) ||
        !SIPPrepareDialogRequestBuffer("INFO", "application/dtmf-relay", body.c_str(),
                                       &entry->dialog, info)
             .IsSet() ||
        !SendSIPMessage(info, 0)) {
      ErrorSendingRequest(info);
      return 0;
    }
    return 1;
  }
  if (type != kDTMFInBand && type != kDTMFTelephoneEvent) return 0;
  return VoiceEngineHost::Process().SendTelephoneEvent(entry->mediaChannel, event, 160,
                                                       type == kDTMFTelephoneEvent) == 0
             ? 1
             : 0;
}

bool SIPIsCallEstablished(const SIPTransactionHolder& call) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  return entry && entry->established;
}

int SIPRingingCalls(SIPTransactionHolder* out, int max) {
  SectionLock lock(Calls().lock);
  int n = 0;
  for (const auto& e : Calls().entries) {
    if (e->ringing && n < max) out[n++] = e->call;
  }
  return n;
}

namespace {

// Whether a request of the remote side is of the dialog: its Call-ID, the
// remote side's tag (when both have one), and this side's tag, which names
// its end of every dialog (a request without it is of none).
bool OfDialog(const SIPServerTransaction& d, const SIPMessageFields& f) {
  return strcmp(d.callID, f.callID) == 0 && SIPTagsMatch(d.remoteTag, f.from.tag) &&
         (d.localTag[0] ? strcmp(d.localTag, f.to.tag) == 0 : SIPTagsMatch(d.localTag, f.to.tag));
}

// The established call a request of the remote side belongs to.
std::shared_ptr<CallEntry> EntryOfDialog(const SIPTransaction* request) {
  SectionLock lock(Calls().lock);
  for (const auto& e : Calls().entries) {
    if (e->established && OfDialog(e->dialog, request->fields)) return e;
  }
  return nullptr;
}

// Whether a request of the remote side is of the early dialog of a call not
// yet established: an outgoing call's (named by the remote side's first tag)
// or that of an incoming call while it still rings.
bool OfEarlyDialog(const CallEntry& e, const SIPMessageFields& f) {
  return !e.established && (!e.incoming || e.ringing) && !e.earlyRemoteTag.empty() &&
         e.earlyCallID == f.callID.c_str() && SIPTagsMatch(e.earlyRemoteTag.c_str(), f.from.tag) &&
         SIPTagsMatch(e.earlyLocalTag.c_str(), f.to.tag);
}

// The incoming call still ringing whose early dialog a request of the caller
// is of.
std::shared_ptr<CallEntry> EntryOfRingingDialog(const SIPTransaction* request) {
  SectionLock lock(Calls().lock);
  for (const auto& e : Calls().entries) {
    if (e->incoming && OfEarlyDialog(*e, request->fields)) return e;
  }
  return nullptr;
}

// The established call whose dialog a Replaces header names (its to-tag is
// this side's tag, its from-tag the remote side's).
std::shared_ptr<CallEntry> EntryOfReplaced(const SIPReplaces& replaces) {
  SectionLock lock(Calls().lock);
  for (const auto& e : Calls().entries) {
    const SIPServerTransaction& d = e->dialog;
    if (e->established && strcmp(d.callID, replaces.callID) == 0 &&
        SIPTagsMatch(d.localTag, replaces.toTag) && SIPTagsMatch(d.remoteTag, replaces.fromTag)) {
      return e;
    }
  }
  return nullptr;
}

// A new offer of the remote side in an established call (re-INVITE or
// UPDATE): the codec chosen from it, the answer written into sdp with the
// direction that matches its hold. False (the call's codec left as it was)
// when it names no codec of this side: 488.
bool AnswerRemoteOffer(const std::shared_ptr<CallEntry>& entry, SDPRecord* offer, char* sdp,
                       size_t sdpSize) {
  SIPTransaction* call = entry->call.Get();
  if (!SDPHoldsText(*offer)) return false;
  webrtc::CodecInst before = call->channelCodec;
  int32_t chosen = call->codecChosen, dtmfPayload = call->dtmfPayload, dtmfType = call->dtmfType,
          events = call->remoteEvents;
  // An offer that holds or resumes the call keeps the codec in use (by its
  // name and clock rate, under whatever number the offer gives it now): a
  // hold does not switch the call's codec. An offer without it gets a codec
  // chosen anew.
  const bool holdChange = (RemoteHolds(*offer) ? 1 : 0) != (call->remoteHold ? 1 : 0);
  const int forced =
      holdChange && chosen ? SDPOfferedPayloadOf(*offer, before.plname, before.plfreq) : -1;
  if (!(forced != -1 && SIPSDPSelectCodec(offer, forced, 0, call)) && !SIPSDPSelectCodec(offer, -1, 0, call)) {
    call->channelCodec = before;
    call->codecChosen = chosen;
    call->dtmfPayload = dtmfPayload;
    call->dtmfType = dtmfType;
    call->remoteEvents = events;
    return false;
  }
  // A new version of the remote SDP gets this side's next version too;
  // otherwise the answer goes one version up only when it differs from the
  // last SDP this side sent (a new codec, a new direction).
  const SDPRecord& current = entry->incoming ? call->sdpOffer : call->sdpAnswer;
  if (SDPOriginVersion(*offer) != SDPOriginVersion(current)) call->sdpVersionDue = 1;
  SIPPrepareSDPUpdate(false, call->localHold != 0, RemoteHolds(*offer), sdp, sdpSize, call);
  return true;
}

// The accepted remote offer (mode 2), or the remote answer to an offer of
// this side (mode 1), goes into the call's record of the remote SDP and the
// media follow it; a change of the remote hold is told to the page.
void ApplyRemoteOffer(const std::shared_ptr<CallEntry>& entry, const SDPRecord& offer, int mode) {
  SIPTransaction* call = entry->call.Get();
  FollowRemoteSDP(entry, offer, mode);
  bool held = RemoteHolds(offer);
  if (call->remoteHold != (held ? 1 : 0)) {
    call->remoteHold = held ? 1 : 0;
    ApplyHold(entry, kRemoteHoldChange);
  }
}

// A re-INVITE of the remote side: its offer may move the media (address,
// port, codec) and hold or resume the call (sendonly, inactive, 0.0.0.0);
// the 200 carries the answer and is resent until its ACK. Without SDP the
// 200 carries this side's offer and the ACK the answer. While this side's
// own re-INVITE runs: 491.
bool OnReinvite(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                const sockaddr_in& from) {
  LogPrintf("SIPListenerThread: SIP: %08X - Received RE-INVITE request...", Id(request.Get()));
  std::shared_ptr<CallEntry> entry = EntryOfDialog(request.Get());
  if (!entry && SIPCallDialogStateOf(request) == kSIPCallDialogPending) {
    // The call of the dialog has no final answer yet (it rings): the peer
    // may try again once it has one (RFC 3261 14.2).
    LogPrintf("SIPListenerThread: SIP: %08X - [RE-INVITE] - Server Internal Error...", Id(request.Get()));
    SIPSendAnswerWithHeaders(account, request, 500, {{"Retry-After: ", 2}}, from);
    return true;
  }
  if (!entry) {
    LogPrintf("SIPListenerThread: SIP: %08X - [RE-INVITE] - Dialog not found...", Id(request.Get()));
    SIPSendAnswer(account, request, 481, nullptr, nullptr, nullptr, from);
    return true;
  }
  SIPTransaction* call = entry->call.Get();
  if (!SIPCheckRemoteCSeq(&entry->dialog, request.Get())) {
    SIPSendAnswer(account, request, 500, nullptr, nullptr, nullptr, from);
    return true;
  }
  SIPPushTransaction(request, entry->call, SIPTransactionHolder(), kSIPKindInviteServer);
  SIPSetTransactionState(request, kSIPStateProceeding);
  if (entry->reinvite.IsSet()) {
    LogPrintf("SIPListenerThread: SIP: %08X - [RE-INVITE] - Request Pending...", Id(request.Get()));
    SendKeptAnswer(account, request, 491, nullptr, nullptr, kSIPStateCompleted, from);
    return true;
  }
  char sdp[kSDPTextSize];
  bool offered = SIPHasSDPBody(request.Get());
  if (offered && !AnswerRemoteOffer(entry, &request->sdpOffer, sdp, sizeof(sdp))) {
    LogPrintf("SIPListenerThread: SIP: %08X - [RE-INVITE] - Not Accepted here...", Id(request.Get()));
    SendKeptAnswer(account, request, 488, nullptr, nullptr, kSIPStateCompleted, from);
    return true;
  }
  if (!offered) {
    SIPPrepareSDPUpdate(true, call->localHold != 0, false, sdp, sizeof(sdp), call);
    entry->offerInAnswer = request;
  }
  // ACCEPTED (Timer 2xx resends the 200) before the 200 can be ACKed.
  SendKeptAnswer(account, request, 200, "application/sdp", sdp, kSIPStateAccepted, from);
  if (offered) ApplyRemoteOffer(entry, request->sdpOffer, 2);
  return true;
}

// An UPDATE in an established call (RFC 3311): an offer in it is answered
// in its 200 and applied as a re-INVITE's is.
bool OnUpdate(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
              const sockaddr_in& from) {
  std::shared_ptr<CallEntry> entry = EntryOfDialog(request.Get());
  if (!entry && SIPCallDialogStateOf(request) == kSIPCallDialogPending) {
    // The offer of the call's INVITE has no answer yet: the peer may try
    // again once the call is answered (RFC 3311 5.2).
    SIPOpenServerTransaction(request, kSIPKindUpdateServer);
    SIPSendAnswerWithHeaders(account, request, 500, {{"Retry-After: ", 2}}, from);
    return true;
  }
  if (!entry) return false;  // 481 from the listener
  SIPOpenServerTransaction(request, kSIPKindUpdateServer);
  if (!SIPCheckRemoteCSeq(&entry->dialog, request.Get())) {
    SIPSendAnswer(account, request, 500, nullptr, nullptr, nullptr, from);
    return true;
  }
  if (!SIPHasSDPBody(request.Get())) {
    SIPSendAnswer(account, request, 200, nullptr, nullptr, nullptr, from);
    return true;
  }
  char sdp[kSDPTextSize];
  if (!AnswerRemoteOffer(entry, &request->sdpOffer, sdp, sizeof(sdp))) {
    SIPSendAnswer(account, request, 488, nullptr, nullptr, nullptr, from);
    return true;
  }
  SIPSendAnswer(account, request, 200, nullptr, "application/sdp", sdp, from);
  ApplyRemoteOffer(entry, request->sdpOffer, 2);
  return true;
}

// The ACK of a 2xx that carried this side's offer brings the answer: the
// media start (or follow) with it; without a usable answer the page hears
// 488 and the call is hung up.
void TakeAnswerFromAck(const SIPTransactionHolder& matched, const SIPTransactionHolder& ack) {
  SIPTransactionHolder owner = matched;
  // A re-INVITE's record belongs to the call it is linked to.
  if (!EntryOf(matched.Get()) && matched->firstLinked.IsSet()) owner = matched->firstLinked;
  std::shared_ptr<CallEntry> entry = EntryOf(owner.Get());
  if (!entry || entry->offerInAnswer.Get() != matched.Get()) return;
  entry->offerInAnswer.Release();
  if (!entry->established) return;
  SIPTransaction* call = owner.Get();
  if (!SIPHasSDPBody(ack.Get()) || !SDPHoldsText(ack->sdpAnswer) ||
      !SIPSDPSelectCodec(&ack->sdpAnswer, -1, 0, call)) {
    LogPrintf("SIPACKProccessRequest: SIP: %08X - no usable answer in the ACK", Id(call));
    SIPRaiseTransactionError(owner, 488);
    SIPHangUp(owner);
    return;
  }
  // This side made the offer (in its 200): the media start as on an answer.
  ApplyRemoteOffer(entry, ack->sdpAnswer, 1);
}

}  // namespace

bool SIPOnCallRequest(const SIPTransactionHolder& account, const SIPTransactionHolder& request,
                      const sockaddr_in& from) {
  const char* method = request->fields.method;
  // A request taken into a call runs as a server transaction of its own
  // (SIPOpenServerTransaction): its answer is kept, and the copies the peer
  // sends again get that answer from the listener (SIPAnswerResentRequest)
  // and never reach this point.
  if (strcmp(method, "INVITE") == 0) {
    if (request->fields.to.tag[0]) return OnReinvite(account, request, from);
    SIPTransactionHolder call = request;
    // A call that replaces one of ours (RFC 3891) names that call's dialog;
    // the replaced call ends when the new one is answered.
    const SIPReplaces& replaces = *request->fields.replaces;
    if (replaces.callID[0]) {
      std::shared_ptr<CallEntry> replaced = EntryOfReplaced(replaces);
      if (!replaced) {
        LogPrintf("SIPListenerThread: SIP: %08X - [REPLACES] - Dialog not found...", Id(request.Get()));
        SIPSendAnswer(account, request, 481, nullptr, nullptr, nullptr, from);
        return true;
      }
      call->firstLinked = replaced->call;
    }
    PrepareMedia(call.Get(), account.Get());
    SIPPushTransaction(call, SIPTransactionHolder(), SIPTransactionHolder(),
                       kSIPKindInviteServer);
    SIPSetTransactionState(call, kSIPStateProceeding);
    // This side's tag names the call's dialog from its first answer on: a
    // request the peer sends in it before the call is answered (a
    // re-INVITE, a REFER) finds the call that rings.
    SIPNewToken(call->fields.to.tag);
    const bool offered = SIPHasSDPBody(call.Get());  // of the INVITE (the record sends answers next)
    call->pageVisible = 1;
    auto entry = std::make_shared<CallEntry>();
    entry->call = call;
    entry->account = account;
    entry->peer = from;
    entry->incoming = true;
    entry->ringing = 1;
    entry->earlyCallID = call->fields.callID.c_str();
    entry->earlyLocalTag = call->fields.to.tag.c_str();
    entry->earlyRemoteTag = call->fields.from.tag.c_str();
    // The 100 goes out before the page sees the call; it is kept for a
    // resent INVITE until the 180 or a final answer takes its place.
    SendKeptAnswer(account, call, 100, nullptr, nullptr, -1, from);
    {
      SectionLock lock(Calls().lock);
      Calls().entries.push_back(entry);
    }
    // A replacing call names the call it replaces (that call's object after
    // the role).
    int action = replaces.callID[0] ? SIPInvokeEventWithRecord(call, "VYNOnReplaceSIPInvite", 1, kCallEventFlags,
                                                               call->firstLinked, nullptr)
                                    : SIPInvokeEvent(call, "VYNOnSIPInvite", 1, kCallEventFlags);
    // The page's answer holds unless it answered or refused the call inside
    // the event (the call rings no more then). A call the page turned down
    // never rang.
    if (action == kSIPActionCancel) {
      if (SIPRefuseCall(call, 480)) call->lastError = 480;
    } else if (entry->ringing) {
      // The codec is chosen from the codecs the call has after its event
      // (the page may have given it its own). An offer without a codec of
      // this side makes the page hear 488, and it refuses the call; the
      // call does not ring meanwhile. (Without SDP the offer goes into this
      // side's 200.)
      if (offered && !SIPSDPSelectCodec(&call->sdpOffer, -1, 0, call.Get())) {
        LogPrintf("SIPListenerThread: SIP: %08X - [INVITE] - Not Accepted here...", Id(call.Get()));
        SIPRaiseTransactionError(call, 488);
      } else {
        AdjustAudioDevices(call.Get());
        SendRinging(entry);
      }
    }
    return true;
  }
  if (strcmp(method, "ACK") == 0) {
    // The ACK of our 2xx carries a branch of its own; that of an error
    // answer the INVITE's.
    SIPTransactionHolder call = SIPMatchTransaction(true, false, request);
    LogAckMatch(request, call, true);
    if (!SIPIsOtherRecord(call, request)) {
      call = SIPMatchTransaction(false, false, request);
      LogAckMatch(request, call, false);
    }
    if (!SIPIsOtherRecord(call, request)) return true;
    int state = SIPGetTransactionState(call);
    if (state == kSIPStateAccepted || state == kSIPStateCompleted) {
      SIPSetTransactionState(call, kSIPStateConfirmed);
      if (!SIPIsTransactionOpen(call)) EndCall(call, kSIPEndRefused);  // keeps Cancelled
    }
    TakeAnswerFromAck(call, request);
    return true;
  }
  if (strcmp(method, "UPDATE") == 0) return OnUpdate(account, request, from);
  if (strcmp(method, "REFER") == 0) {
    // The remote side transfers this side: 202, a NOTIFY of 100 Trying, and a
    // new call to the Refer-To target whose outcome the later NOTIFYs carry.
    // One outside a dialog (no To tag) is of no call: 481.
    const bool inDialog = request->fields.to.tag[0] != 0;
    const int dialogState = inDialog ? SIPCallDialogStateOf(request) : kSIPNoCallDialog;
    if (dialogState == kSIPCallDialogOutOfOrder) {
      // Older than the dialog's last request: refused, the call goes on.
      SIPOpenServerTransaction(request, kSIPKindReferServer);
      SIPSendAnswer(account, request, 500, nullptr, nullptr, nullptr, from);
      return true;
    }
    if (dialogState == kSIPCallDialogPending) {
      // The call's INVITE (or a re-INVITE of this side) has no final answer
      // yet: the peer tries again shortly.
      SIPOpenServerTransaction(request, kSIPKindReferServer);
      LogPrintf("SIPListenerThread: SIP: %08X - [RE-INVITE] - Server Internal Error...", Id(request.Get()));
      SIPSendAnswerWithHeaders(account, request, 500, {{"Retry-After: ", 2}}, from);
      return true;
    }
    std::shared_ptr<CallEntry> entry = inDialog ? EntryOfDialog(request.Get()) : nullptr;
    SIPOpenServerTransaction(request, kSIPKindReferServer);
    if (!entry) {
      // Outside a dialog, or in none of this side's calls.
      LogPrintf("SIPListenerThread: SIP: %08X - [SUBSCRIPTION-REFRESH] - Dialog not found...", Id(request.Get()));
      SIPSendAnswer(account, request, 481, nullptr, nullptr, nullptr, from);
      return true;
    }
    SIPURI target = request->fields.refer->referTo;
    if (!target.host[0]) {
      SIPSendAnswer(account, request, 400, nullptr, nullptr, nullptr, from);
      return true;
    }
    SIPSendAnswer(account, request, 202, nullptr, nullptr, nullptr, from);
    request->pageVisible = 1;  // the page hears the new call ring on it
    NotifyReferrer(entry, request, 100, false);
    std::string uri = SIPFormatURI(&target, kSIPURINoHeaders | kSIPURIDefaultScheme);
    SIPTransactionHolder transferCall = SIPNewTransaction(account);
    // An attended transfer names the dialog the new call replaces.
    std::string headers = target.headers.str();
    size_t at = headers.find("Replaces=");
    if (at != std::string::npos) {
      std::string value = headers.substr(at + 9, headers.find('&', at) - (at + 9));
      SIPParseReplacesValue(UnescapeURIHeader(value), &transferCall->fields.replaces.Mut());
    }
    // The new INVITE names who asked for it: the REFER's Referred-By.
    const SIPReferHeaders& referred = *request->fields.refer;
    SIPReferHeaders& referring = transferCall->fields.refer.Mut();
    referring.referredBy = referred.referredBy;
    referring.referredByCid = referred.referredByCid;
    referring.referredByParams = referred.referredByParams;
    // Its "VYNOnSIPTransfer" names the call the REFER came on.
    transferCall->transferFlag = 1;
    transferCall->secondLinked = entry->call;
    if (!SIPPlaceCallOn(transferCall, uri.c_str())) {
      NotifyReferrer(entry, request, 403, true);
      return true;
    }
    if (std::shared_ptr<CallEntry> placed = EntryOf(transferCall.Get())) {
      {
        SectionLock lock(Calls().lock);
        placed->referredBy = entry;
        placed->referRequest = request;
      }
      ArmReferExpiry(placed);  // the subscription of the 100's NOTIFY
    }
    return true;
  }
  if (strcmp(method, "NOTIFY") == 0) {
    // The progress of a transfer this side asked for ("refer" events with a
    // sipfrag status line).
    std::shared_ptr<CallEntry> entry = EntryOfDialog(request.Get());
    SIPOpenServerTransaction(request, kSIPKindNotifyServer);
    request->pageVisible = 1;
    const SIPMessageFields& f = request->fields;
    std::shared_ptr<Transfer> transfer = entry ? TransferOfNotify(entry, f.eventID) : nullptr;
    SIPTransactionHolder refer;
    if (transfer) {
      SectionLock lock(Calls().lock);
      refer = transfer->refer;
    }
    if (!refer.IsSet()) {
      // Of no subscription here: the page has its body and may refuse it.
      JSARRAY arguments;
      JSArrayAppendString(&arguments, request->body.IsEmpty() ? "" : request->body.Text());
      LONG action = SIPInvokeEventWithArguments(request, "VYNOnSIPNotify", 1, kCallEventFlags, &arguments);
      SIPSendAnswer(account, request, action == kSIPActionCancel ? 489 : 200, nullptr, nullptr, nullptr, from);
      return true;
    }
    if (!SIPCheckRemoteCSeq(&entry->dialog, request.Get())) {
      SIPSendAnswer(account, request, 500, nullptr, nullptr, nullptr, from);
      return true;
    }
    // Read before the answer is built over the request's fields. The
    // subscription's state holds whatever the NOTIFY reports: terminated,
    // or an expiry of 0, ends it, another expiry restarts it. The expiry is
    // the Subscription-State's expires parameter, else the Expires header.
    const bool referEvent = SIPEqualsNoCase(f.eventPackage, "refer");
    int status = 0;
    const bool hasStatus = referEvent && SIPGetSipfragStatus(request.Get(), &status);
    const int expires = SubscriptionExpiry(f);
    const bool ends = SIPEqualsNoCase(f.subscriptionState, "terminated") || expires == 0;
    SIPSendAnswer(account, request, !referEvent ? 489 : !hasStatus ? 406 : 200, nullptr, nullptr, nullptr, from);
    if (!ends && expires > 0) RestartTransferSubscription(transfer, expires, false);
    if (hasStatus && status >= 100 && status < 200) {
      if (status == 180 || status == 183) {
        SIPInvokeEventWithRecord(refer, "VYNOnSIPTransferRinging", 2, kCallEventFlags, entry->call, nullptr);
      }
    } else if (hasStatus) {
      // The outcome: what becomes of this side's call after an accepted
      // transfer is the page's choice; a failed one ends the REFER Refused
      // with the status as its last error (no error event: the call goes
      // on). It is told once: neither a later final status nor the
      // subscription's end tells more.
      bool told = false;
      {
        SectionLock lock(Calls().lock);
        told = transfer->outcomeTold;
        transfer->outcomeTold = true;
      }
      if (told) {
        LogPrintf("SIPOnNOTIFY: SIP: %08X, the outcome of SIP: %08X was told already", Id(request.Get()),
                  Id(refer.Get()));
      } else if (status == 200) {
        SIPInvokeEventWithRecord(refer, "VYNOnAcceptSIPTransfer", 2, kCallEventFlags, entry->call, nullptr);
      } else if (SIPSetTransactionEnd(kSIPEndRefused, refer, false)) {
        // Only a REFER that had not ended yet takes the status.
        refer->lastError = status;
        VYNInvokeSIPDestroyTransactionEvent(refer, "VYNOnSIPTransfer", false, 0);
      }
    }
    if (ends) EndTransfer(transfer, kSIPEndFinalized);
    return true;
  }
  if (strcmp(method, "CANCEL") == 0) {
    // The caller gives up a call that rings here: 200 to the CANCEL, 487 to
    // its INVITE (the ACK then ends the call Cancelled).
    SIPTransactionHolder invite = SIPMatchTransaction(false, true, request);
    if (!SIPIsOtherRecord(invite, request)) return false;  // 481 from the listener
    SIPOpenServerTransaction(request, kSIPKindCancelServer);
    // The 200 carries the tag the INVITE's answers carry (RFC 3261 9.2).
    if (!request->fields.to.tag[0]) request->fields.to.tag = invite->fields.to.tag;
    SIPSendAnswer(account, request, 200, nullptr, nullptr, nullptr, from);
    std::shared_ptr<CallEntry> entry = EntryOf(invite.Get());
    if (entry && Claim(&entry->ringing)) {
      SIPSetTransactionEnd(kSIPEndCancelled, invite, false);
      SendFinalAnswer(entry, invite, 487, kSIPStateCompleted);
      // After the 487, which is written back into the INVITE's record.
      CopyReason(invite, request);
    }
    return true;
  }
  if (strcmp(method, "INFO") == 0) {
    // An INFO in a call (a digit of the remote side, say), or in the early
    // dialog of one that rings, is taken; its end event tells the page.
    std::shared_ptr<CallEntry> entry = EntryOfDialog(request.Get());
    if (!entry) entry = EntryOfRingingDialog(request.Get());
    if (!entry) return false;  // 481 from the listener
    SIPOpenServerTransaction(request, kSIPKindInfoServer);
    request->pageVisible = 1;
    request->base = entry->call;
    SIPSendAnswer(account, request, 200, nullptr, nullptr, nullptr, from);
    SIPSetTransactionEnd(kSIPEndFinalized, request, false);
    VYNInvokeSIPDestroyTransactionEvent(request, "VYNOnSIPInfo", false, 0);
    return true;
  }
  if (strcmp(method, "BYE") == 0) {
    std::shared_ptr<CallEntry> found = EntryOfDialog(request.Get());
    if (!found) {
      // The caller hangs up in the early dialog of a call that still rings
      // here (RFC 3261 15): 200 to the BYE, 487 to its INVITE, and the call
      // ends at once (the ACK of the 487 tells nothing more).
      std::shared_ptr<CallEntry> early = EntryOfRingingDialog(request.Get());
      if (!early || !Claim(&early->ringing)) return false;  // 481 from the listener
      const SIPTransactionHolder invite = early->call;
      SIPOpenServerTransaction(request, kSIPKindByeServer);
      SIPSendAnswer(account, request, 200, nullptr, nullptr, nullptr, from);
      SIPSetTransactionEnd(kSIPEndFinalized, invite, false);
      SendFinalAnswer(early, invite, 487, kSIPStateCompleted);
      // After the 487, which is written back into the INVITE's record.
      CopyReason(invite, request);
      EndCall(invite, kSIPEndFinalized);
      return true;
    }
    SIPOpenServerTransaction(request, kSIPKindByeServer);
    // A BYE older than the dialog's last request ends nothing: 500, and
    // the call goes on.
    if (!SIPCheckRemoteCSeq(&found->dialog, request.Get())) {
      SIPSendAnswer(account, request, 500, nullptr, nullptr, nullptr, from);
      return true;
    }
    CopyReason(found->call, request);
    if (!Claim(&found->established)) {
      // This side hangs up at the same time: its own BYE ends the call.
      SIPSendAnswer(account, request, 200, nullptr, nullptr, nullptr, from);
      return true;
    }
    found->call->sessionActive = 0;
    SIPSendAnswer(account, request, 200, nullptr, nullptr, nullptr, from);
    EndCall(found->call, kSIPEndFinalized);
    return true;
  }
  return false;
}

SIPTransactionHolder SIPCallOfDialog(const SIPTransactionHolder& record) {
  if (!record.IsSet() || !record->fields.callID[0]) return SIPTransactionHolder();
  const SIPMessageFields& f = record->fields;
  const bool client = SIPIsClientTransaction(record) == 1;
  const char* local = client ? f.from.tag.c_str() : f.to.tag.c_str();
  const char* remote = client ? f.to.tag.c_str() : f.from.tag.c_str();
  SectionLock lock(Calls().lock);
  for (const auto& e : Calls().entries) {
    const SIPServerTransaction& d = e->dialog;
    if (d.callID[0] && _stricmp(d.callID, f.callID) == 0 && _stricmp(d.localTag, local) == 0 &&
        _stricmp(d.remoteTag, remote) == 0) {
      return e->call;
    }
    if (!e->earlyRemoteTag.empty() && _stricmp(e->earlyCallID.c_str(), f.callID) == 0 &&
        _stricmp(e->earlyLocalTag.c_str(), local) == 0 && _stricmp(e->earlyRemoteTag.c_str(), remote) == 0) {
      return e->call;
    }
  }
  return SIPTransactionHolder();
}

bool SIPCopyCallDialog(const SIPTransactionHolder& call, SIPServerTransaction* out) {
  std::shared_ptr<CallEntry> entry = EntryOf(call.Get());
  if (!entry || !out) return false;
  SectionLock lock(Calls().lock);
  if (!entry->dialog.callID[0]) return false;
  *out = entry->dialog;
  return true;
}

int SIPCallDialogStateOf(const SIPTransactionHolder& request) {
  const SIPMessageFields& f = request->fields;
  std::shared_ptr<CallEntry> settled;
  {
    SectionLock lock(Calls().lock);
    for (const auto& e : Calls().entries) {
      if (e->established && OfDialog(e->dialog, f)) {
        if (e->reinvite.IsSet()) return kSIPCallDialogPending;
        settled = e;
        break;
      }
      if (OfEarlyDialog(*e, f)) return kSIPCallDialogPending;
    }
  }
  if (!settled) return kSIPNoCallDialog;
  return SIPCheckRemoteCSeq(&settled->dialog, request.Get()) ? kSIPCallDialogSettled : kSIPCallDialogOutOfOrder;
}

int SIPEndCallsOf(const SIPTransactionHolder& account) {
  std::vector<SIPTransactionHolder> calls;
  {
    SectionLock lock(Calls().lock);
    for (const auto& e : Calls().entries) {
      if (e->account.Get() == account.Get()) calls.push_back(e->call);
    }
  }
  int ended = 0;
  for (const SIPTransactionHolder& call : calls) ended += SIPFinalizeCall(call, 480) ? 1 : 0;
  return ended;
}

void SIPRemoveServerTransactionsOfRecord(const SIPTransactionHolder& record) {
  std::shared_ptr<CallEntry> entry = EntryOf(record.Get());
  if (!entry) return;
  Forget(record.Get());
  StopMedia(entry);
}

void SIPForgetCalls(const SIPTransactionHolder& account) {
  std::vector<std::shared_ptr<CallEntry>> gone;
  std::vector<std::shared_ptr<Transfer>> transfers;
  {
    SectionLock lock(Calls().lock);
    auto& v = Calls().entries;
    for (size_t i = v.size(); i-- > 0;) {
      if (v[i]->account.Get() != account.Get()) continue;
      gone.push_back(v[i]);
      TakeEntryLocked(i, &transfers);
    }
  }
  EndTransfersOfEndedCall(transfers);
  for (const auto& entry : gone) StopMedia(entry);
}
