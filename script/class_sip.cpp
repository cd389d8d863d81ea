// The VYNSIP script class: construction, the dispatch rules and the members
// of accounts and calls.
#include "script/class_sip.h"

#include <winsock2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "media/voice_channel.h"
#include "runtime/process_log.h"
#include "runtime/script_array.h"
#include "runtime/variant_helpers.h"
#include "script/class_support.h"
#include "script/return_object.h"
#include "script/script_classes.h"
#include "sip/sip_call.h"
#include "sip/sip_call_media.h"
#include "sip/sip_connection.h"
#include "sip/sip_rtp_ports.h"
#include "sip/sip_sdp.h"
#include "sip/sip_send.h"
#include "sip/sip_text.h"
#include "sip/sip_transaction.h"
#include "ui/window_object.h"

namespace {

// Result codes of the members.
constexpr LONG kNoError = 0;
// The result codes go to the page as plain numbers with S_OK, so scripts compare against these
// values and they must not change. This one is StartListener's answer for a record whose base is
// still alive.
constexpr LONG kInvalidArgument = 1;
constexpr LONG kGeneralFailure = 2;
// StartListener answers this when the account is already listening, ready or connecting.
// StopListener answers it when SIPDropAccount returns -1.
constexpr LONG kAlreadyExists = 105;
// StartListener's answer when the host setting it needs is empty or does not resolve. In both
// cases it returns before any connect is begun.
constexpr LONG kNotAcceptable = 501;
// Answered when the call is in the wrong state for the member: AcceptInvite on a call that is not
// ringing, or an ending member for which SIPFinalizeCall returns false.
constexpr LONG kNotAllowed = 504;

// How a member is reached.
enum Access { kMethod, kSipGet, kGetPut, kCalled };

// These numbers are the dispatch ids scripts are bound to. A new member needs three things: a
// number here, a row in kSipMembers (FindRow refuses a number without one) and a case in Dispatch,
// whose default answers DISP_E_MEMBERNOTFOUND.
enum Member : DISPID {
  kSipId = 1,
  kWeakId = 2,
  kDestroyTransaction = 3,
  kAlive = 4,
  kStartListener = 10,
  kStopListener = 11,
  kInvite = 30,
  kAcceptInvite = 31,
  kRefuseInvite = 32,
  kCancelInvite = 33,
  kFinalizeSession = 34,
  kSendDTMF = 35,
  kRedirectInvite = 36,
  kTransfer = 37,
  kSendOptionsRequest = 38,
  kUpdateConnection = 39,
  kType = 105,
  kBasedTransaction = 106,
  kStatus = 107,
  kCallID = 108,
  kDisplayName = 109,
  kUser = 110,
  kAuthenticationUser = 111,
  kAuthenticationPassword = 112,
  kDomain = 113,
  kProxyURI = 114,
  kOutbound = 116,
  kOptions = 117,
  kSIPTOSDiffServ = 118,
  kRTPTOSDiffServ = 119,
  kNATOptions = 120,
  kFocus = 121,
  kRouteOptions = 123,
  kProxyRemotePort = 124,
  kProxyLocalPort = 125,
  kTo = 126,
  kFrom = 127,
  kContact = 128,
  kCSeq = 129,
  kConnectionStatus = 130,
  kLastError = 131,
  kIsBeforeFinalResponse = 132,
  kIsRTPMediaStreaming = 133,
  kRTPMediaType = 134,
  kIsSessionActive = 135,
  kIsRTPListenerActive = 136,
  kRTPListenerCount = 137,
  kRTPListenerActivateCount = 138,
  kHoldState = 139,
  kHasInputConnector = 140,
  kIsReplacement = 141,
  kRecordOutputFile = 142,
  kSetRecord = 143,
  kRecordFileCustomData = 144,
  kConnectionInfo = 145,
  kRTPStreamInfo = 148,
  kEncoderInfo = 149,
  kDecoderInfo = 150,
  kRegisterExpiration = 151,
  kDTMFType = 152,
  kBaseTimeout = 153,
  kDTMFPayload = 154,
  kSDPIP = 155,
  kSTUN = 156,
  kRTPPort = 157,
  kRTPFrameSize = 158,
  kRecordPassword = 159,
  kNATKeepAlive = 160,
  kPutOnHold = 161,
  kTestOptions = 162,
  kPutOnConference = 163,
  kReason = 164,
  kSetHeader = 165,
  kGetHeader = 166,
  kVESetMicrophoneDevice = 200,
  kVESetSpeakerDevice = 201,
  kVEDisableAudioInput = 203,
  kVEDisableAudioOutput = 204,
  kVESpeakerVolume = 205,
  kVEMicrophoneVolume = 206,
  kSetCodecs = 55200,
};

// One row drives two steps: RegisterMembers uses name and access to publish the member, and
// SIPObjectDispatch uses access and arguments to check a call before Dispatch sees it. The
// arguments field is read for kMethod and kCalled rows only; property puts count their own
// arguments further down.
struct MemberRow {
  DISPID number;
  const wchar_t* name;
  Access access;
  int arguments;  // methods: the exact count, -1 for any
};

// Rows with -1 leave the argument count to Dispatch. DestroyTransaction, for instance, takes none
// or one and checks that itself. For rows with an exact count the member code can index its
// arguments without counting them again.
const MemberRow kSipMembers[] = {
    {kSipId, L"Id", kSipGet, 0},
    {kWeakId, L"WeakId", kSipGet, 0},
    {kDestroyTransaction, L"DestroyTransaction", kMethod, -1},
    {kAlive, L"Alive", kSipGet, 0},
    {kStartListener, L"StartListener", kMethod, 1},
    {kStopListener, L"StopListener", kMethod, 1},
    {kInvite, L"Invite", kMethod, 2},
    {kAcceptInvite, L"AcceptInvite", kMethod, 1},
    {kRefuseInvite, L"RefuseInvite", kMethod, 2},
    {kCancelInvite, L"CancelInvite", kMethod, 2},
    {kFinalizeSession, L"FinalizeSession", kMethod, 2},
    {kSendDTMF, L"SendDTMF", kMethod, 2},
    {kRedirectInvite, L"RedirectInvite", kMethod, 2},
    {kTransfer, L"Transfer", kMethod, 2},
    {kSendOptionsRequest, L"SendOptionsRequest", kMethod, -1},
    {kUpdateConnection, L"UpdateConnection", kMethod, -1},
    {kType, L"Type", kSipGet, 0},
    {kBasedTransaction, L"BasedTransaction", kGetPut, 0},
    {kStatus, L"Status", kSipGet, 0},
    {kCallID, L"CallID", kSipGet, 0},
    {kDisplayName, L"DisplayName", kGetPut, 0},
    {kUser, L"User", kGetPut, 0},
    {kAuthenticationUser, L"AuthenticationUser", kGetPut, 0},
    {kAuthenticationPassword, L"AuthenticationPassword", kGetPut, 0},
    {kDomain, L"Domain", kGetPut, 0},
    {kProxyURI, L"ProxyURI", kGetPut, 0},
    {kOutbound, L"Outbound", kGetPut, 0},
    {kOptions, L"Options", kGetPut, 0},
    {kSIPTOSDiffServ, L"SIPTOSDiffServ", kGetPut, 0},
    {kRTPTOSDiffServ, L"RTPTOSDiffServ", kGetPut, 0},
    {kNATOptions, L"NATOptions", kGetPut, 0},
    {kFocus, L"Focus", kGetPut, 0},
    {kRouteOptions, L"RouteOptions", kGetPut, 0},
    {kProxyRemotePort, L"ProxyRemotePort", kGetPut, 0},
    {kProxyLocalPort, L"ProxyLocalPort", kGetPut, 0},
    {kTo, L"To", kSipGet, 0},
    {kFrom, L"From", kSipGet, 0},
    {kContact, L"Contact", kSipGet, 0},
    {kCSeq, L"CSeq", kSipGet, 0},
    {kConnectionStatus, L"ConnectionStatus", kSipGet, 0},
    {kLastError, L"LastError", kSipGet, 0},
    {kIsBeforeFinalResponse, L"IsBeforeFinalResponse", kSipGet, 0},
    {kIsRTPMediaStreaming, L"IsRTPMediaStreaming", kSipGet, 0},
    {kRTPMediaType, L"RTPMediaType", kSipGet, 0},
    {kIsSessionActive, L"IsSessionActive", kSipGet, 0},
    {kIsRTPListenerActive, L"IsRTPListenerActive", kSipGet, 0},
    {kRTPListenerCount, L"RTPListenerCount", kSipGet, 0},
    {kRTPListenerActivateCount, L"RTPListenerActivateCount", kSipGet, 0},
    {kHoldState, L"HoldState", kSipGet, 0},
    {kHasInputConnector, L"HasInputConnector", kSipGet, 0},
    {kIsReplacement, L"IsReplacement", kSipGet, 0},
    {kRecordOutputFile, L"RecordOutputFile", kGetPut, 0},
    {kSetRecord, L"SetRecord", kGetPut, 0},
    {kRecordFileCustomData, L"RecordFileCustomData", kGetPut, 0},
    {kConnectionInfo, L"ConnectionInfo", kSipGet, 0},
    {kRTPStreamInfo, L"RTPStreamInfo", kSipGet, 0},
    {kEncoderInfo, L"EncoderInfo", kSipGet, 0},
    {kDecoderInfo, L"DecoderInfo", kSipGet, 0},
    {kRegisterExpiration, L"RegisterExpiration", kGetPut, 0},
    {kDTMFType, L"DTMFType", kGetPut, 0},
    {kBaseTimeout, L"BaseTimeout", kGetPut, 0},
    {kDTMFPayload, L"DTMFPayload", kGetPut, 0},
    {kSDPIP, L"SDPIP", kGetPut, 0},
    {kSTUN, L"STUN", kGetPut, 0},
    {kRTPPort, L"RTPPort", kGetPut, 0},
    {kRTPFrameSize, L"RTPFrameSize", kGetPut, 0},
    {kRecordPassword, L"RecordPassword", kGetPut, 0},
    {kNATKeepAlive, L"NATKeepAlive", kGetPut, 0},
    {kPutOnHold, L"PutOnHold", kGetPut, 0},
    {kTestOptions, L"TestOptions", kGetPut, 0},
    {kPutOnConference, L"PutOnConference", kGetPut, 0},
    {kReason, L"Reason", kSipGet, 0},
    {kSetHeader, L"SetHeader", kMethod, 3},
    {kGetHeader, L"GetHeader", kMethod, 2},
    {kVESetMicrophoneDevice, L"VESetMicrophoneDevice", kCalled, 1},
    {kVESetSpeakerDevice, L"VESetSpeakerDevice", kCalled, 1},
    {kVEDisableAudioInput, L"VEDisableAudioInput", kGetPut, 0},
    {kVEDisableAudioOutput, L"VEDisableAudioOutput", kGetPut, 0},
    {kVESpeakerVolume, L"VESpeakerVolume", kGetPut, 0},
    {kVEMicrophoneVolume, L"VEMicrophoneVolume", kGetPut, 0},
    {kSetCodecs, L"SetCodecs", kMethod, 2},
};

// Members that the table registers as methods although they are reached
// with the property rules (their kind in the member list).
bool RegisteredAsMethod(DISPID number) {
  // This changes only the kind shown in the member list. The call check still goes by the row's
  // access, so SetRecord is listed as a method yet is read and put like a property, and calling it
  // under the method rules is not what the check asks for.
  switch (number) {
    case kRecordOutputFile:
    case kSetRecord:
    case kRecordFileCustomData:
    case kConnectionInfo:
    case kRTPStreamInfo:
    case kEncoderInfo:
    case kDecoderInfo:
    case kRecordPassword:
      return true;
    default:
      return false;
  }
}

// The pointer leads into the static table, so it stays valid and is not freed. Null means the
// number is no member of this class.
const MemberRow* FindRow(DISPID number) {
  for (const MemberRow& row : kSipMembers) {
    if (row.number == number) return &row;
  }
  return nullptr;
}

// Runs once for an object, in its register call, before the page can look up a name. Without a
// member list there is nothing to fill and the object simply has no named members.
void RegisterMembers(CVYNDispatchEx* object) {
  if (!object->Members()) return;
  for (const MemberRow& row : kSipMembers) {
    // A kCalled row is neither kMethod nor named by RegisteredAsMethod, so VESetMicrophoneDevice
    // and VESetSpeakerDevice are listed as properties although SIPObjectDispatch accepts only
    // method calls for them.
    LONG kind = (row.access == kMethod || RegisteredAsMethod(row.number)) ? kMemberKindMethod
                                                                          : kMemberKindProperty;
    DispatchExRegisterMember(row.number, row.name, kind, object->Members(), object->Flags(), object);
  }
  // Registered a second time under the same number, which changes nothing.
  DispatchExRegisterMember(kIsReplacement, L"IsReplacement", kMemberKindProperty, object->Members(),
                           object->Flags(), object);
}

// The cast holds only for objects whose callback is SIPObjectDispatch, because that callback's
// register call puts a SIPTransactionHolder there. The result is null after the destroy call, and
// the holder may also be unset, so callers check for both.
SIPTransactionHolder* HolderOf(CVYNDispatchEx* object) {
  return static_cast<SIPTransactionHolder*>(object->nativeRecord);
}

// ---------------------------------------------------------------------------
// Answers

HRESULT AnswerSipCode(VARIANT* result, LONG code) {
  // The result is null when the script ignores the answer. The member has done its work by then,
  // so the call still succeeds; a failure shows in the code and not in the HRESULT.
  if (result) MakeVariantLong(result, code);
  return S_OK;
}

// [code] or [code, object].
HRESULT AnswerArray(VARIANT* result, ULONG code, CVYNDispatchEx* object) {
  // Takes over the caller's reference to the object on both paths: released at once when nobody
  // wants the result, or after it was put in the array. Callers must not release it themselves. A
  // null object gives an array of one element, so a failed Transfer reads [2] and a good one [0,
  // object].
  if (!result) {
    if (object) object->Release();
    return S_OK;
  }
  JSARRAY array;
  JSArrayInsertULong(&array, code, kListAppend);
  if (object) {
    JSArrayInsertDispatch(&array, static_cast<IDispatchEx*>(object), kListAppend);
    object->Release();
  }
  JSArrayToSafeArray(&array, result);
  return S_OK;
}

// A null text is answered as an empty string, so the page gets a string in either case.
HRESULT AnswerText(VARIANT* result, const char* text) {
  if (result) MakeVariantString(text ? text : "", result);
  return S_OK;
}

HRESULT AnswerBool(VARIANT* result, bool value) {
  if (result) MakeVariantBool(result, value ? 1 : 0);
  return S_OK;
}

HRESULT AnswerUnsigned(VARIANT* result, ULONG value) {
  if (result) MakeVariantULong(result, value);
  return S_OK;
}

HRESULT AnswerSigned(VARIANT* result, LONG value) {
  if (result) MakeVariantLong(result, value);
  return S_OK;
}

// A dotted address as a number, first octet in the low byte; 0 for text
// that is no address.
ULONG AddressNumber(const char* text) {
  if (!text || !*text) return 0;
  unsigned long value = inet_addr(text);
  return value == INADDR_NONE ? 0 : static_cast<ULONG>(value);
}

// ---------------------------------------------------------------------------
// Page texts

// The argument as ANSI text.
std::string SipArgText(const DISPPARAMS* params, UINT position) {
  // ScriptArgAnsi hands over a buffer that must go back through MemFree. It is copied into the
  // string first, and a null buffer becomes an empty text, so callers never deal with ownership or
  // null.
  char* text = ScriptArgAnsi(params, position);
  std::string out = text ? text : "";
  MemFree(text);
  return out;
}

// Texts that go into message headers carry no line ends or other control
// characters (a TAB is allowed).
bool IsHeaderSafe(const std::string& text) {
  // The loop variable must be unsigned: as a signed char, bytes from 0x80 up would be negative,
  // count as below 0x20, and accented text would be refused. CR and LF fall under the first test,
  // so "a\r\nX: b" is refused as a whole.
  for (unsigned char c : text) {
    if (c < 0x20 && c != '\t') return false;
    if (c == 0x7F) return false;
  }
  return true;
}

// A header name is a token: letters, digits and -.!%*_+`'~.
bool IsHeaderName(const std::string& name) {
  // An empty name is no token. SetHeader handles the empty name before it asks here, since there
  // it means clearing.
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (isalnum(c)) continue;
    if (!strchr("-.!%*_+`'~", c)) return false;
  }
  return true;
}

// Trimmed of blanks and TABs, one pair of enclosing quotes removed.
std::string TrimmedUnquoted(const std::string& text) { return SIPUnquoted(text); }

// Puts a setting whole; a text longer than its field is refused (the field
// keeps its value) rather than cut. False when refused.
template <size_t N>
bool PutText(char (&field)[N], const std::string& value, bool unquote) {
  // Quotes and outer blanks are removed before the length is measured, so they do not count
  // against the field.
  std::string text = unquote ? TrimmedUnquoted(value) : value;
  // One place is kept for the terminator: a field of 16 takes 15 characters, and 16 are refused.
  // The log line gives only the lengths and not the setting's text.
  if (text.size() >= N) {
    LogPrintf("SIPObjectDispatch: [REFUSED] a setting of %u characters (at most %u)",
              static_cast<unsigned>(text.size()), static_cast<unsigned>(N - 1));
    return false;
  }
  SIPCopyField(field, text);
  return true;
}

// ---------------------------------------------------------------------------
// Information objects

CVYNDispatchEx* NewInfo(CVYNDispatchEx* owner) {
  // The caller owns the new object and normally passes it on to AnswerObject. It can be null, so
  // test it before adding properties. The four numbers are the same ones ConstructSip sets on a
  // new instance.
  return VYNCreateReturnObject(owner->OwnerWindow(), 1, 1, static_cast<ULONG>(-1), 4);
}

CVYNDispatchEx* PartyObject(CVYNDispatchEx* owner, const SIPNameAddr& party) {
  CVYNDispatchEx* info = NewInfo(owner);
  if (!info) return nullptr;
  // The address as the peer gave it, whatever its length.
  std::string uri;
  // A party without a host, such as the To of a record that has no call yet, keeps an empty URI
  // instead of a half formatted one. DisplayName and Tag are added either way.
  if (party.uri.host[0]) uri = SIPFormatURI(&party.uri, kSIPURIHostOnly);
  VYNAddStringPropertyA(info, L"DisplayName", party.uri.displayName);
  VYNAddStringPropertyA(info, L"URI", uri.c_str());
  VYNAddStringPropertyA(info, L"Tag", party.tag);
  return info;
}

// The SDP the running media were set up from: the answer for a call this
// side placed, the offer for one it answered.
const SDPRecord& MediaSDP(const SIPTransaction* r) {
  // A port in sdpMedia wins; with port 0 the record's kind decides between offer and answer. The
  // reference points into the record, so use it only while a holder keeps that record.
  if (r->sdpMedia.port) return r->sdpMedia;
  return r->kind == kSIPKindInviteServer ? r->sdpOffer : r->sdpAnswer;
}

// EncoderInfo and DecoderInfo both end here, because the record keeps one codec for both
// directions. RTPIP and RTPPort come from the record's own RTP fields, Address and Port from the
// session description chosen by MediaSDP, so the two pairs can differ.
CVYNDispatchEx* CodecInfo(CVYNDispatchEx* owner, const SIPTransaction* r) {
  CVYNDispatchEx* info = NewInfo(owner);
  if (!info) return nullptr;
  const SDPRecord& media = MediaSDP(r);
  VYNAddStringPropertyA(info, L"Description", r->channelCodec.plname);
  VYNAddStringPropertyA(info, L"RTPMapName", r->channelCodec.plname);
  VYNAddUIntProperty(info, L"Payload", static_cast<ULONG>(r->channelCodec.pltype));
  VYNAddUIntProperty(info, L"RTPIP", AddressNumber(r->rtpAddress));
  VYNAddUIntProperty(info, L"RTPPort", static_cast<ULONG>(r->rtpPort));
  VYNAddUIntProperty(info, L"Address", AddressNumber(media.address));
  VYNAddUIntProperty(info, L"Port", static_cast<ULONG>(media.port));
  return info;
}

// The order of the tests decides the word. A call still being set up reads "proceeding" whatever
// end code it carries; after that the reason for the end comes before the liveness test, so a
// cancelled call that is no longer alive reads "cancelled" and not "destroyed".
const char* StatusWord(const SIPTransactionHolder& holder) {
  SIPTransaction* r = holder.Get();
  int state = SIPGetTransactionState(holder);
  if (state == kSIPStateCalling || state == kSIPStateProceeding) return "proceeding";
  // kSIPEndReported is only a marker that the end was already reported; the real reason then sits
  // in reportedEnd. Without this step such calls would fall through to "destroyed", "completed" or
  // "idle".
  LONG end = r->endCode == kSIPEndReported ? r->reportedEnd : r->endCode;
  switch (end) {
    case kSIPEndCancelled: return "cancelled";
    case kSIPEndRefused: return "refused";
    case kSIPEndFinalized: return "finalized";
    case kSIPEndRedirected: return "redirected";
    case kSIPEndExpired: return "expired";
    default: break;
  }
  if (!SIPTransactionIsAlive(r)) return "destroyed";
  // A range test over the state numbers: it relies on every state from kSIPStateCompleted to
  // kSIPStateTerminated counting as completed, so a state inserted between them would as well.
  if (state >= kSIPStateCompleted && state <= kSIPStateTerminated) return "completed";
  return "idle";
}

// ---------------------------------------------------------------------------
// Members

// SetCodecs (codec text, add flag): the list of the object's own record,
// the account's or, on a call's object, that call's only.
LONG SetCodecs(const SIPTransactionHolder& holder, const std::string& text, bool add) {
  // The root is needed to tell an account's own object from a call's. For a call the changes go to
  // the call's list, and the account's list stays as it was.
  SIPTransactionHolder root = SIPGetRootTransaction(holder);
  if (!root.IsSet() || !holder.IsSet()) return kGeneralFailure;
  SIPCodecList& codecs = holder->codecs;
  // Marks the call as having a list of its own. This happens before the text is looked at, so the
  // mark is set by a clearing call and by an add that then fails as well.
  if (holder.Get() != root.Get()) InterlockedExchange(&holder->ownCodecs, 1);
  // With the flag off the text is ignored and the whole list is emptied. A page therefore sets a
  // new list by one clearing call followed by one adding call for each codec.
  if (!add) {
    codecs.Clear();
    return kNoError;
  }
  char name[129] = {};
  int payload = -1, rate = -1;
  // The form is name,payload,rate: "PCMU,0,8000" gives PCMU, 0 and 8000. "PCMU" alone parses too,
  // but leaves rate at -1 and so finds no codec. Empty text or a leading comma reads no name and
  // fails here. The width 128 leaves room for the terminator in name.
  if (sscanf(text.c_str(), "%128[^,],%d,%d", name, &payload, &rate) < 1) return kGeneralFailure;
  std::string trimmed = SIPTrimmed(name);
  webrtc::CodecInst codec = {};
  bool found = false;
  // A codec is named with its clock rate: without one none is found.
  if (rate >= 0) found = VoiceEngineHost::Process().FindCodec(trimmed.c_str(), rate, &codec);
  if (!found) {
    LogPrintf("VYNSetCodec: [LOAD FAILED] \"%s\"", trimmed.c_str());
    return kGeneralFailure;
  }
  // The payload number from the page replaces the engine's default only within 0 to 127, the range
  // an RTP payload type can have. "iLBC,-1,8000" therefore keeps the number that FindCodec gave.
  if (payload >= 0 && payload <= 127) codec.pltype = payload;
  codecs.Add(codec);  // adjusts telephone-event and iLBC
  LogPrintf("VYNSetCodec: [OK] \"%s\"", codec.plname);
  return kNoError;
}

// The first line of the message text that names the header, its value
// trimmed; "" when there is none.
std::string HeaderOf(const char* message, const std::string& name) {
  // Works on a copy, so the text can be cut without touching the record's stored message. A null
  // message is treated as an empty one.
  std::string text = message ? message : "";
  size_t end = text.find("\r\n\r\n");
  // Cuts the body off at the blank line, so a line of the session description is not taken for a
  // header.
  if (end != std::string::npos) text.resize(end);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find("\r\n", pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    // Moves on before any test, so that the continue below cannot loop on one line. For a last
    // line without a line end this steps past the size and ends the loop.
    pos = eol + 2;
    // Only the beginning of the line is compared here, without regard to case. Asking for "To"
    // also lets "Topic: x" through, which the colon test below then rejects because a "p" follows
    // the name.
    if (line.size() < name.size() || _strnicmp(line.c_str(), name.c_str(), name.size()) != 0) continue;
    size_t at = name.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    // Blanks before the colon are allowed, so "To : x" is found as well. The search goes on after
    // a line that fails this test.
    if (at < line.size() && line[at] == ':') return SIPTrimmed(line.substr(at + 1));
  }
  return std::string();
}

// Answers 1 for done and 0 for refused, the reverse of the result codes of the other members,
// where 0 is success. SetHeader's caller passes the number to the page as it is.
LONG SetHeader(SIPTransaction* r, const std::string& direction, const std::string& name,
               const std::string& value) {
  // An empty name clears customResponseHeaders whatever the direction says. The list is emptied
  // inside its section, so whoever else enters that section does not meet it half cleared.
  if (name.empty()) {
    r->customResponseHeaders.EnterSection();
    r->customResponseHeaders.Clear();
    r->customResponseHeaders.LeaveSection();
    return 1;
  }
  // Page values never add header lines of their own.
  if (!IsHeaderName(name) || !IsHeaderSafe(value)) {
    LogPrintf("SetHeader: [REFUSED] a header name or value with control characters");
    return 0;
  }
  // Only "out", in any case and with or without quotes, selects requests. Any other direction, an
  // empty one included, selects responses.
  bool requests = _stricmp(TrimmedUnquoted(direction).c_str(), "out") == 0;
  SIPSetCustomHeader(r, !requests, name.c_str(), value.c_str());
  return 1;
}

// The checks run from cheap to costly: the base and the running state first, then the host
// setting, then the name lookup, and only then the connect. Each failure returns its own code, so
// changing the order changes what a page is told when two of them apply.
HRESULT StartListener(const SIPTransactionHolder& holder, VARIANT* result) {
  SIPTransaction* r = holder.Get();
  // A record based on a living one does not listen by itself. Once the base is gone, the record
  // may start a listener of its own.
  if (r->base.IsSet() && SIPTransactionIsAlive(r->base.Get())) return AnswerSipCode(result, kInvalidArgument);
  if (SIPIsListenerRunning(holder) || r->connection.ready) return AnswerSipCode(result, kAlreadyExists);
  // The own host: ProxyURI when Outbound is 2, else the domain. No
  // setting is changed here.
  const char* own = r->profile.outbound == 2 ? r->profile.proxyURI : r->profile.domain;
  if (!own[0]) return AnswerSipCode(result, kNotAcceptable);
  // A domain that does not exist answers at once.
  if (!SIPProxyResolves(holder)) return AnswerSipCode(result, kNotAcceptable);
  // Opened on the account's connect thread: the page does not wait.
  int started = SIPConnectAccount(holder);
  // A negative answer is reported like the running check above, as 105. Zero becomes 2, and a
  // positive one 0, which says only that the connect was started; whether it succeeds is not known
  // yet.
  if (started < 0) return AnswerSipCode(result, kAlreadyExists);
  return AnswerSipCode(result, started ? kNoError : kGeneralFailure);
}

// The RTP port handle argument of Invite and AcceptInvite: 0 (or none)
// keeps the call's own reservation or asks for a new one; another value
// must name a reservation, which the call takes.
bool TakeRTPPortArg(const SIPTransactionHolder& holder, DISPPARAMS* params, UINT position) {
  if (ScriptArgCount(params) <= position) return true;
  // A call handle of 0 is accepted without touching any reservation. With any other value the
  // result is what SIPTakeRTPPort says, and a false one makes Invite and AcceptInvite give up
  // before the call is placed or answered.
  ULONG handle = static_cast<ULONG>(VariantToInt(ScriptArg(params, position)));
  return handle == 0 || SIPTakeRTPPort(holder.Get(), handle);
}

HRESULT Invite(CVYNDispatchEx* object, const SIPTransactionHolder& holder, DISPPARAMS* params,
               VARIANT* result) {
  // The target is checked before the port argument is used, so a refused target leaves the named
  // reservation where it was. The answer is an array of one code, unlike AcceptInvite, which gives
  // a bare number.
  std::string text = SipArgText(params, 0);
  if (!SIPIsCallTarget(text.c_str()) || !IsHeaderSafe(text)) {
    return AnswerArray(result, kGeneralFailure, nullptr);
  }
  (void)object;
  if (!TakeRTPPortArg(holder, params, 1)) return AnswerArray(result, kGeneralFailure, nullptr);
  return AnswerArray(result, SIPPlaceCallOn(holder, text.c_str()) ? kNoError : kGeneralFailure,
                     nullptr);
}

HRESULT AcceptInvite(const SIPTransactionHolder& holder, DISPPARAMS* params, VARIANT* result) {
  // Only a call found in the list of ringing calls may be accepted; the records are compared by
  // identity, not by call id. Others get 504 and their RTP port argument is not looked at.
  SIPTransactionHolder ringing[16];
  int count = SIPRingingCalls(ringing, 16);
  bool rings = false;
  for (int i = 0; i < count; ++i) rings = rings || ringing[i].Get() == holder.Get();
  if (!rings) return AnswerSipCode(result, kNotAllowed);
  if (!TakeRTPPortArg(holder, params, 0)) return AnswerSipCode(result, kGeneralFailure);
  // Answering alone is not enough: the call must also be established afterwards. Only then is the
  // accept event raised, so a page does not hear of a call that failed at this step.
  if (!SIPAnswerCall(holder) || !SIPIsCallEstablished(holder)) {
    return AnswerSipCode(result, kGeneralFailure);
  }
  SIPInvokeEvent(holder, "VYNOnAcceptSIPInvite", 2, kSIPEventPosted);
  return AnswerSipCode(result, kNoError);
}

HRESULT Volume(const SIPTransactionHolder& holder, bool speaker, WORD flags, DISPPARAMS* params,
               VARIANT* result) {
  (void)holder;
  // The engine is shared by the whole process, so a volume set on one object is heard on all
  // calls. That is why the holder is not used.
  VoiceEngineHost& host = VoiceEngineHost::Process();
  if (IsPropertyPut(flags)) {
    LONG percent = ScriptArgInt(params, 0, 0);
    // Scales percent to the engine's 0 to 255: 100 gives 255, 50 gives 127, and 0 or less gives 0.
    // 150 gives 382, which the next line cuts to 255. The 64-bit factor keeps the product from
    // overflowing a LONG.
    unsigned volume = percent <= 0 ? 0u : static_cast<unsigned>(255LL * percent / 100);
    if (volume > 255) volume = 255;
    if (speaker) {
      host.SetSpeakerVolume(volume);
    } else {
      host.SetMicrophoneVolume(volume);
    }
    return S_OK;
  }
  unsigned volume = 0;
  int ok = speaker ? host.GetSpeakerVolume(&volume) : host.GetMicrophoneVolume(&volume);
  // Division cuts both ways, so a value may read back one lower: 50 is stored as 127 and read as
  // 12700 / 255 = 49. If the engine reports an error the answer is 0.
  LONG percent = (ok == 0 && volume > 0) ? static_cast<LONG>(volume * 100 / 255) : 0;
  return AnswerSigned(result, percent);
}

// Text settings of the profile in force; passwords are never read back.
HRESULT TextSetting(CVYNDispatchEx* object, SIPTransaction* r, DISPID member, WORD flags,
                    DISPPARAMS* params, VARIANT* result) {
  // SIPGetProfile chooses the profile, which need not be the record's own. A put on one object can
  // therefore be seen through another that shares the profile.
  SIPProfile* p = SIPGetProfile(r);
  if (IsPropertyPut(flags)) {
    if (ScriptArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
    // The password leaves before the common path: it is read as UTF-8, is not tested for control
    // characters, and its buffer goes back through FreeSecretText. A null text sets an empty
    // password.
    if (member == kAuthenticationPassword) {
      char* secret = VariantToUtf8String(ScriptArg(params, 0));
      p->SetAuthenticationPassword(secret ? secret : "");
      FreeSecretText(secret);
      return S_OK;
    }
    std::string value = SipArgText(params, 0);
    // One test ahead of the switch covers the text settings below, so a new case gets it too. A
    // refused put still returns S_OK; the page can notice it only by reading the setting back or
    // in the log.
    if (!IsHeaderSafe(value)) {
      LogPrintf("SIPObjectDispatch: [REFUSED] a setting with control characters");
      return S_OK;
    }
    // A refused setting is logged (PutText); the object's result properties
    // stay as they are.
    switch (member) {
      case kDisplayName: PutText(p->displayName, value, true); break;
      case kUser:
        // User also puts AuthenticationUser, of the same width.
        if (PutText(p->user, value, true)) PutText(p->authenticationUser, value, true);
        break;
      case kAuthenticationUser: PutText(p->authenticationUser, value, true); break;
      case kDomain: PutText(p->domain, value, true); break;
      case kProxyURI: PutText(p->proxyURI, value, false); break;
      case kSDPIP: PutText(p->sdpIP, value, true); break;
      case kSTUN: {
        // Through a copy: a STUN check may read the field meanwhile.
        char server[sizeof(p->stunServer)] = {};
        if (PutText(server, value, true)) SIPSetStunServer(p, server);
        break;
      }
      default: break;
    }
    return S_OK;
  }
  switch (member) {
    case kDisplayName: return AnswerText(result, p->displayName);
    case kUser: return AnswerText(result, p->user);
    case kAuthenticationUser: return AnswerText(result, p->authenticationUser);
    case kAuthenticationPassword: return AnswerText(result, "");
    case kDomain: return AnswerText(result, p->domain);
    case kProxyURI: return AnswerText(result, p->proxyURI);
    case kSDPIP: return AnswerText(result, p->sdpIP);
    case kSTUN: return AnswerText(result, SIPStunServer(p).c_str());
    default: return AnswerText(result, "");
  }
}

// The single place that ties a numeric member to its field. Null means the member is no plain
// number. The pointer leads into the profile and is used only within the call.
int32_t* NumberField(SIPProfile* p, DISPID member) {
  switch (member) {
    case kOutbound: return &p->outbound;
    case kOptions: return &p->options;
    case kSIPTOSDiffServ: return &p->sipTOSDiffServ;
    case kRTPTOSDiffServ: return &p->rtpTOSDiffServ;
    case kNATOptions: return &p->natOptions;
    case kRouteOptions: return &p->routeOptions;
    case kProxyRemotePort: return &p->proxyRemotePort;
    case kProxyLocalPort: return &p->proxyLocalPort;
    case kRegisterExpiration: return &p->registerExpiration;
    case kDTMFType: return &p->dtmfType;
    case kBaseTimeout: return &p->baseTimeout;
    case kDTMFPayload: return &p->dtmfPayload;
    case kRTPFrameSize: return &p->rtpFrameSize;
    case kNATKeepAlive: return &p->natKeepAlive;
    case kTestOptions: return &p->testOptions;
    default: return nullptr;
  }
}

HRESULT NumberSetting(SIPTransaction* r, DISPID member, WORD flags, DISPPARAMS* params,
                      VARIANT* result) {
  SIPProfile* p = SIPGetProfile(r);
  int32_t* field = NumberField(p, member);
  if (!field) return DISP_E_MEMBERNOTFOUND;
  if (IsPropertyPut(flags)) {
    if (ScriptArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
    LONG value = VariantToInt(ScriptArg(params, 0));
    // Most numbers are stored as given. The exceptions are BaseTimeout, which goes through its own
    // setter, RTPFrameSize, where 1 to 9 become 10 while 0 and negative values stay, and
    // NATKeepAlive, where negative values become 0.
    if (member == kBaseTimeout) {
      p->SetBaseTimeout(value);
    } else if (member == kRTPFrameSize) {
      *field = (value >= 1 && value <= 9) ? 10 : value;
    } else if (member == kNATKeepAlive) {
      *field = value < 0 ? 0 : value;  // 0 keeps it off
      // Called after the new interval is stored, so that whoever is woken finds the new value and
      // not the old one.
      SIPWakeKeepAlive(r);
    } else {
      *field = value;
    }
    return S_OK;
  }
  // These three are answered signed, so a negative value reads back as it was put. The others are
  // answered unsigned: a stored -1 reads as 4294967295.
  if (member == kRegisterExpiration || member == kBaseTimeout || member == kRTPFrameSize) {
    return AnswerSigned(result, *field);
  }
  return AnswerUnsigned(result, static_cast<ULONG>(*field));
}

// Works in two halves: fields are read and written under recordLock, and what the page needs
// afterwards is copied into locals. Objects are built and events raised only once the lock is
// released.
HRESULT Recording(CVYNDispatchEx* object, const SIPTransactionHolder& holder, DISPID member,
                  WORD flags, DISPPARAMS* params, VARIANT* result) {
  SIPTransaction* r = holder.Get();
  bool put = IsPropertyPut(flags);
  // Checked before the lock is taken, so the put branches below can rely on exactly one argument.
  if (put && ScriptArgCount(params) != 1) return DISP_E_BADPARAMCOUNT;
  bool raiseError = false;
  DWORD errorCode = 0;
  std::string file;
  struct {
    bool asked = false;
    bool open = false;
    std::string name;
    LARGE_INTEGER size = {};
    FILETIME created = {};
  } fileInfo;
  {
    ObjectLockGuard lock(&r->recordLock);
    switch (member) {
      case kRecordOutputFile:
        if (put) {
          SIPCopyField(r->recordFile, SipArgText(params, 0));
          break;
        }
        if (result) {
          // Read under the lock; the page's object is made after it (the
          // call's audio threads wait for the lock meanwhile).
          fileInfo.name = r->recordFile;
          HANDLE open = r->audio->recordHandle.get();
          FILETIME accessed, written;
          // File details count only while a recording runs with an open handle and both queries
          // succeed. Otherwise the page's object has File alone, without Size and CreationTime.
          fileInfo.open = r->recording && open && GetFileSizeEx(open, &fileInfo.size) &&
                          GetFileTime(open, &fileInfo.created, &accessed, &written);
          fileInfo.asked = true;
        }
        break;
      case kRecordFileCustomData:
        if (put) {
          std::string text = SipArgText(params, 0);
          // Custom data longer than 4095 bytes is cut and not refused, unlike the profile's text
          // settings.
          if (text.size() > 4095) text.resize(4095);
          r->recordCustomData.Assign(text.c_str());
          break;
        }
        AnswerText(result, r->recordCustomData.Text());
        break;
      case kRecordPassword:
        if (put) {
          char* secret = ScriptArgAnsi(params, 0);
          // The old password is wiped before the new one is stored, so it does not stay behind in
          // memory. The new one is cut to 127 bytes.
          r->recordPassword.SecureFree();
          if (secret && strlen(secret) > 127) secret[127] = '\0';
          r->recordPassword.Assign(secret ? secret : "");
          FreeSecretText(secret);
          break;
        }
        AnswerText(result, "");  // write-only
        break;
      case kSetRecord:
        if (!put) {
          AnswerBool(result, r->recording != 0);
          break;
        }
        {
          bool start = VariantToBool(ScriptArg(params, 0));
          DWORD error = 0;
          // Start needs a file name and no running recording, stop needs a running one. Other
          // puts, such as starting twice or starting without a file, do nothing and raise no error
          // event.
          if (start && r->recordFile[0] && !r->recording) {
            raiseError = !SIPRecordStart(r, &error);
          } else if (!start && r->recording) {
            raiseError = !SIPRecordFinish(r, &error);
          }
          // The file name is copied while the lock is held, because another put may change the
          // record's field before the event below is raised.
          if (raiseError) {
            errorCode = error;
            file = r->recordFile;
          }
        }
        break;
      default:
        break;
    }
  }
  if (fileInfo.asked) {
    CVYNDispatchEx* info = NewInfo(object);
    if (info) {
      VYNAddStringPropertyA(info, L"File", fileInfo.name.c_str());
      if (fileInfo.open) {
        VYNAddUIntProperty(info, L"Size", static_cast<ULONG>(fileInfo.size.QuadPart));
        VYNAddDateTimeProperty(info, L"CreationTime", fileInfo.created.dwLowDateTime, fileInfo.created.dwHighDateTime);
      }
    }
    AnswerObject(result, info);
  }
  // Raised after the lock is released: the event is of the waiting kind, and waiting for the page
  // with the lock held would stall the audio threads. The handler receives the error code and the
  // file name, in that order.
  if (raiseError) {
    JSARRAY args;
    JSArrayInsertULong(&args, errorCode, kListAppend);
    JSArrayAppendString(&args, file.c_str());
    SIPInvokeEventWithArguments(holder, "VYNOnSIPRecordError", 0, kSIPEventWait, &args);
  }
  return S_OK;
}

// Expects a set record, held by the caller for the whole call, and a member whose access and
// argument count were checked against its table row. Members with -1 in the table and property
// puts do their own counting.
HRESULT Dispatch(CVYNDispatchEx* object, const SIPTransactionHolder& holder, DISPID member,
                 WORD flags, DISPPARAMS* params, VARIANT* result) {
  SIPTransaction* r = holder.Get();
  UINT count = ScriptArgCount(params);
  bool put = IsPropertyPut(flags);
  switch (member) {
    case kSipId:
      return AnswerUnsigned(result, static_cast<ULONG>(r->instanceNumber));
    case kWeakId:
      // The record's number, never its address.
      return AnswerUnsigned(result, static_cast<ULONG>(r->instanceNumber));
    case kDestroyTransaction: {
      if (count > 1) return DISP_E_BADPARAMCOUNT;
      // Without an argument the object destroys its own record; with one, the record of the VYNSIP
      // object passed. Anything else gives an unset holder and the code 2, and nothing is
      // destroyed.
      SIPTransactionHolder target = count == 1 ? SIPTransactionFromVariant(ScriptArg(params, 0)) : holder;
      if (!target.IsSet()) return AnswerSipCode(result, kGeneralFailure);
      SIPDestroyTransaction(target);
      return AnswerSipCode(result, kNoError);
    }
    case kAlive:
      return AnswerBool(result, SIPTransactionIsAlive(r));
    case kStartListener:
      return StartListener(holder, result);
    case kStopListener:
      // The same condition as in StartListener, but answered with 2 instead of 1. The listener
      // belongs to the base, so a based record cannot stop it.
      if (r->base.IsSet() && SIPTransactionIsAlive(r->base.Get())) return AnswerSipCode(result, kGeneralFailure);
      // The end goes on after the member returns: the un-REGISTER's answer
      // (or its error) reaches the page as its event.
      // An account that was neither connecting nor connected has nothing to drop.
      switch (SIPDropAccount(holder)) {
        case -1: return AnswerSipCode(result, kAlreadyExists);
        case 0: return AnswerSipCode(result, kGeneralFailure);
        default: return AnswerSipCode(result, kNoError);
      }
    case kInvite:
      return Invite(object, holder, params, result);
    case kAcceptInvite:
      return AcceptInvite(holder, params, result);
    // The three names share one path: SIPFinalizeCall works from the call itself, not from the
    // name used. Only the first argument is read, with 486 as its fallback; the second is required
    // by the table but not used.
    case kRefuseInvite:
    case kCancelInvite:
    case kFinalizeSession:
      return AnswerSipCode(result, SIPFinalizeCall(holder, ScriptArgInt(params, 0, 486)) ? kNoError
                                                                                       : kNotAllowed);
    case kSendDTMF: {
      if (!SIPGetProfile(r)->ownerWindow) return AnswerSipCode(result, kGeneralFailure);
      // Only key-down sends; a digit that cannot go out (no media streaming,
      // the call held) is a failure the page hears of.
      if (ScriptArgInt(params, 1, 0) != 1) return AnswerSipCode(result, kNoError);
      return AnswerSipCode(result, SIPSendDTMF(holder, ScriptArgInt(params, 0, 0), r->dtmfType)
                                    ? kNoError
                                    : kGeneralFailure);
    }
    case kRedirectInvite: {
      std::string target = SipArgText(params, 0);
      // The target becomes part of a message header, so a text with line ends is refused before it
      // gets there.
      if (!IsHeaderSafe(target)) return AnswerSipCode(result, kGeneralFailure);
      return AnswerSipCode(result, SIPRedirectCall(holder, target.c_str()) ? kNoError : kGeneralFailure);
    }
    case kTransfer: {
      // To a target text (blind), or to the party of another call of this
      // side, which the new call replaces (attended).
      // A call without an active dialog answers [202], a transfer the page
      // cancelled [307]. The REFER takes the RTP port reservation of the
      // handle (0: a new one).
      const VARIANT* target = ScriptArg(params, 0);
      const uint32_t port = static_cast<uint32_t>(VariantToInt(ScriptArg(params, 1)));
      SIPTransactionHolder refer;
      int sent = 0;
      // The type of the first argument picks the form of transfer. An object whose record is
      // unset, or a text with control characters, leaves sent at 0 and reports 2.
      if (VariantIsVYNDispatchType(target, L"VYNSIP")) {
        SIPTransactionHolder other = SIPTransactionFromVariant(target);
        sent = other.IsSet() ? SIPTransferCallTo(holder, other, &refer, port) : 0;
      } else {
        std::string text = SipArgText(params, 0);
        sent = IsHeaderSafe(text) ? SIPTransferCall(holder, text.c_str(), &refer, port) : 0;
      }
      // Only 1 is success. 0 turns into the general code 2, and any other number, such as 202 or
      // 307, is passed on as it is.
      if (sent != 1) return AnswerArray(result, sent ? sent : kGeneralFailure, nullptr);
      return AnswerArray(result, kNoError, SIPTransactionCreateDispatch(refer, object->OwnerWindow()));
    }
    case kSendOptionsRequest: {
      // Sent from the account's record even when asked on a call's object. On success the page
      // gets a new object for the OPTIONS transaction beside the code 0.
      SIPTransactionHolder options = SIPSendOPTIONS(SIPGetRootTransaction(holder), nullptr);
      if (!options.IsSet()) return AnswerArray(result, kGeneralFailure, nullptr);
      return AnswerArray(result, kNoError, SIPTransactionCreateDispatch(options, object->OwnerWindow()));
    }
    case kUpdateConnection:
      // The local address read again; a changed one is registered.
      return AnswerArray(result, SIPUpdateConnection(SIPGetRootTransaction(holder)) ? kNoError
                                                                                     : kGeneralFailure,
                         nullptr);
    case kType:
      return AnswerUnsigned(result, static_cast<ULONG>(r->kind));
    case kBasedTransaction: {
      if (put) {
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        SIPTransactionHolder base = SIPTransactionFromVariant(ScriptArg(params, 0));
        // A record is not made its own base, since SIPGetRootTransaction and the liveness checks
        // look from a record to its base. An unset base or the record itself is ignored, and the
        // put still returns S_OK.
        if (base.IsSet() && base.Get() != r) r->SetBased(base);
        return S_OK;
      }
      // The copy keeps the base while it is tested and wrapped. A base that is no longer alive is
      // answered as null, the same as none.
      SIPTransactionHolder base(r->base);
      if (!base.IsSet() || !SIPTransactionIsAlive(base.Get())) {
        if (result) MakeVariantNull(result);
        return S_OK;
      }
      return AnswerObject(result, SIPTransactionCreateDispatch(base, object->OwnerWindow()));
    }
    case kStatus:
      return AnswerText(result, StatusWord(holder));
    case kCallID:
      return AnswerText(result, r->fields.callID);
    case kDisplayName:
    case kUser:
    case kAuthenticationUser:
    case kAuthenticationPassword:
    case kDomain:
    case kProxyURI:
    case kSDPIP:
    case kSTUN:
      return TextSetting(object, r, member, flags, params, result);
    case kOutbound:
    case kOptions:
    case kSIPTOSDiffServ:
    case kRTPTOSDiffServ:
    case kNATOptions:
    case kRouteOptions:
    case kProxyRemotePort:
    case kProxyLocalPort:
    case kRegisterExpiration:
    case kDTMFType:
    case kBaseTimeout:
    case kDTMFPayload:
    case kRTPFrameSize:
    case kNATKeepAlive:
    case kTestOptions:
      return NumberSetting(r, member, flags, params, result);
    case kFocus:
      if (put) {
        SIPSetFocusOfPage(holder, VariantToBool(ScriptArg(params, 0)));
        return S_OK;
      }
      return AnswerBool(result, r->focus != 0);
    case kPutOnConference:
      if (put) {
        SIPSetConference(holder, VariantToBool(ScriptArg(params, 0)));
        return S_OK;
      }
      return AnswerBool(result, r->conference != 0);
    case kPutOnHold:
      if (put) {
        SIPRequestHold(holder, VariantToBool(ScriptArg(params, 0)));
        return S_OK;
      }
      // Reads back what was requested, not what is in force. The page finds the hold state itself
      // in HoldState, through localHold and remoteHold.
      return AnswerBool(result, r->holdRequested != 0);
    case kTo:
      return AnswerObject(result, PartyObject(object, r->fields.to));
    case kFrom:
      return AnswerObject(result, PartyObject(object, r->fields.from));
    case kContact:
      return AnswerObject(result, PartyObject(object, *r->fields.contact));
    case kCSeq:
      return AnswerSigned(result, r->fields.cseqNumber);
    case kConnectionStatus:
      return AnswerUnsigned(result, static_cast<ULONG>(SIPGetConnectionInfo(r)->flags));
    case kLastError:
      return AnswerUnsigned(result, static_cast<ULONG>(r->lastError));
    case kIsBeforeFinalResponse:
    case kIsRTPMediaStreaming:
      return AnswerBool(result, r->mediaChannel >= 0);
    case kRTPMediaType:
      // "Early" is answered only while the call is proceeding. Every other state, including a
      // record with no media at all, reads "Session", so a page should ask IsRTPMediaStreaming
      // first.
      return AnswerText(result, SIPGetTransactionState(holder) == kSIPStateProceeding ? "Early" : "Session");
    case kIsSessionActive:
      return AnswerBool(result, r->sessionActive != 0 && SIPTransactionIsAlive(r));
    case kIsRTPListenerActive:
      // Set the first time the call's media were set up, and kept (the
      // set-ups are counted, never taken back).
      return AnswerBool(result, r->rtpListenerActivations > 0);
    case kRTPListenerCount:
      return AnswerUnsigned(result, r->mediaChannel >= 0 ? 1u : 0u);
    case kRTPListenerActivateCount:
      return AnswerUnsigned(result, static_cast<ULONG>(r->rtpListenerActivations));
    case kHoldState: {
      CVYNDispatchEx* info = NewInfo(object);
      if (info) {
        VYNAddBoolProperty(info, L"LocalHold", r->localHold != 0);
        VYNAddBoolProperty(info, L"RemoteHold", r->remoteHold != 0);
        VYNAddBoolProperty(info, L"GlobalHold", SIPTransactionBaseOnHold(r));
      }
      return AnswerObject(result, info);
    }
    case kHasInputConnector: {
      // A sound is connected for playing into the call.
      CallPlayIntoPointer playInto = r->playInto;
      return AnswerBool(result, playInto && playInto->IsActive());
    }
    case kIsReplacement:
      return AnswerBool(result, r->fields.replaces->callID[0] != '\0');
    case kRecordOutputFile:
    case kSetRecord:
    case kRecordFileCustomData:
    case kRecordPassword:
      return Recording(object, holder, member, flags, params, result);
    case kConnectionInfo: {
      // Two sources are joined here: proxy and listener come from the connection block, the
      // contact from the profile. ProxyIP is 0 when proxyHost holds a name instead of a dotted
      // address.
      SIPConnectionBlock* c = SIPGetConnectionInfo(r);
      SIPProfile* p = SIPGetProfile(r);
      CVYNDispatchEx* info = NewInfo(object);
      if (info) {
        VYNAddUIntProperty(info, L"ProxyIP", AddressNumber(c->proxyHost));
        VYNAddUIntProperty(info, L"ProxyPort", static_cast<ULONG>(c->proxyPort));
        VYNAddUIntProperty(info, L"ListenerIP", AddressNumber(c->listenerAddress));
        VYNAddUIntProperty(info, L"ListenerPort", static_cast<ULONG>(c->listenerPort));
        VYNAddUIntProperty(info, L"ContactIP", AddressNumber(p->contactIP));
        VYNAddUIntProperty(info, L"ContactPort", static_cast<ULONG>(p->contactPort));
      }
      return AnswerObject(result, info);
    }
    case kRTPStreamInfo: {
      CVYNDispatchEx* info = NewInfo(object);
      if (info) {
        // Encoder and decoder values are all taken from the one codec of the channel, so the two
        // halves of the object are equal.
        const webrtc::CodecInst& c = r->channelCodec;
        VYNAddStringPropertyA(info, L"EncoderRTPMapName", c.plname);
        VYNAddUIntProperty(info, L"EncoderPayload", static_cast<ULONG>(c.pltype));
        // Rates are the codec's bit rate (PCMU 64000).
        VYNAddUIntProperty(info, L"EncoderRate", static_cast<ULONG>(c.rate));
        VYNAddStringPropertyA(info, L"DecoderRTPMapName", c.plname);
        VYNAddUIntProperty(info, L"DecoderPayload", static_cast<ULONG>(c.pltype));
        VYNAddUIntProperty(info, L"DecoderRate", static_cast<ULONG>(c.rate));
      }
      return AnswerObject(result, info);
    }
    case kEncoderInfo:
    case kDecoderInfo:
      return AnswerObject(result, CodecInfo(object, r));
    case kRTPPort:
      // The handle of the record's RTP port reservation; a put hands the
      // reservation it names to this record (a value that names none is
      // refused).
      if (put) {
        if (count != 1) return DISP_E_BADPARAMCOUNT;
        ULONG handle = static_cast<ULONG>(VariantToInt(ScriptArg(params, 0)));
        // A put of 0 is accepted and changes nothing. Here a handle that names no reservation
        // fails with E_INVALIDARG, while Invite and AcceptInvite report it as code 2.
        if (handle != 0 && !SIPTakeRTPPort(r, handle)) return E_INVALIDARG;
        return S_OK;
      }
      return AnswerUnsigned(result, SIPRTPPortHandle(r));
    case kReason: {
      // The protocol decides whether there is a reason at all. Without one the page gets null
      // instead of an object with empty fields.
      if (!r->fields.reasonProtocol[0]) {
        if (result) MakeVariantNull(result);
        return S_OK;
      }
      CVYNDispatchEx* info = NewInfo(object);
      if (info) {
        VYNAddStringPropertyA(info, L"Protocol", r->fields.reasonProtocol);
        VYNAddIntProperty(info, L"Cause", r->fields.reasonCause);
        VYNAddStringPropertyA(info, L"Text", r->fields.reasonText);
      }
      return AnswerObject(result, info);
    }
    case kSetHeader:
      return AnswerSigned(result, SetHeader(r, SipArgText(params, 0), SipArgText(params, 1), SipArgText(params, 2)));
    case kGetHeader: {
      // "out" looks in the last message sent, any other direction in the last one received. Only
      // that one message is searched, so a header from an earlier one is not found.
      bool sent = _stricmp(TrimmedUnquoted(SipArgText(params, 0)).c_str(), "out") == 0;
      std::string name = SipArgText(params, 1);
      // Stops here because HeaderOf would match an empty name on a line that begins with a colon.
      if (name.empty()) return AnswerText(result, "");
      return AnswerText(result, HeaderOf(sent ? r->lastSentText.Text() : r->lastReceivedText.Text(), name).c_str());
    }
    case kVESetMicrophoneDevice:
    case kVESetSpeakerDevice: {
      // The index is kept in the record before the engine is asked, so it stays there even when
      // the engine refuses it. The device itself is set for the whole process.
      LONG index = ScriptArgInt(params, 0, -1);
      VoiceEngineHost& host = VoiceEngineHost::Process();
      int ok;
      if (member == kVESetMicrophoneDevice) {
        r->microphoneDevice = index;
        ok = host.SetRecordingDevice(index);
      } else {
        r->speakerDevice = index;
        ok = host.SetPlayoutDevice(index);
      }
      return AnswerSipCode(result, ok == 0 ? kNoError : kGeneralFailure);
    }
    case kVEDisableAudioInput:
    case kVEDisableAudioOutput: {
      volatile LONG* flag = member == kVEDisableAudioInput ? &r->muteMicrophone : &r->muteSpeaker;
      if (put) {
        InterlockedExchange(flag, VariantToBool(ScriptArg(params, 0)) ? 1 : 0);
        return S_OK;
      }
      return AnswerBool(result, *flag != 0);
    }
    case kVESpeakerVolume:
    case kVEMicrophoneVolume:
      return Volume(holder, member == kVESpeakerVolume, flags, params, result);
    case kSetCodecs:
      return AnswerSipCode(result, SetCodecs(holder, SipArgText(params, 0), VariantToInt(ScriptArg(params, 1)) != 0));
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT ConstructSip(CVYNDispatchEx* classObject, DISPPARAMS* params, VARIANT* result) {
  // With no argument this makes an independent record, an account; with a VYNSIP object it makes
  // one based on that object's record. An argument of another type, or one whose record is unset,
  // answers null and not an error, so the page must test what it got.
  UINT count = ScriptArgCount(params);
  if (count > 1) return DISP_E_BADPARAMCOUNT;
  SIPTransactionHolder base;
  if (count == 1) {
    if (!VariantIsVYNDispatchType(ScriptArg(params, 0), L"VYNSIP")) {
      if (result) MakeVariantNull(result);
      return S_OK;
    }
    base = SIPTransactionFromVariant(ScriptArg(params, 0));
    if (!base.IsSet()) {
      if (result) MakeVariantNull(result);
      return S_OK;
    }
  }
  SIPTransactionHolder record = SIPNewTransaction(base);
  if (!record.IsSet()) return E_OUTOFMEMORY;
  // The page's window owns the account and everything based on it.
  record->profile.ownerWindow = classObject->OwnerWindow();
  record->pageVisible = 1;
  CVYNDispatchEx* instance = SIPTransactionCreateDispatch(record, classObject->OwnerWindow());
  // Returning here drops the local holder and with it this function's hold on the new record, so
  // nothing has to be undone.
  if (!instance) return E_OUTOFMEMORY;
  DispatchExSetResult(instance, 1, 1, static_cast<ULONG>(-1), 4);
  return AnswerObject(result, instance);
}

}  // namespace

// True only for a base that is alive and held from either side. A record without a base answers
// false even when it is on hold itself. The local holder keeps the base during the tests.
bool SIPTransactionBaseOnHold(const SIPTransaction* r) {
  SIPTransactionHolder base(r->base);
  return base.IsSet() && SIPTransactionIsAlive(base.Get()) && (base->localHold || base->remoteHold);
}

// Makes a new script object for an existing record; several objects may stand for the same one.
// The caller owns the returned reference. Null is answered for an unset record or when creation
// fails.
CVYNDispatchEx* SIPTransactionCreateDispatch(const SIPTransactionHolder& record, HWND ownerWindow) {
  if (!record.IsSet()) return nullptr;
  CVYNDispatchEx* object = CVYNDispatchEx::Create(L"VYNSIP", ownerWindow, VYNSIPGetDispID,
                                                  SIPObjectDispatch, kDispNamed | kDispResultNames);
  if (!object) return nullptr;
  SIPTransactionHolder* holder = HolderOf(object);
  // The holder is made by the register call of SIPObjectDispatch. Without it there is nothing to
  // attach the record to, so the object is released instead of being handed out empty.
  if (!holder) {
    object->Release();
    return nullptr;
  }
  holder->Assign(record);
  return object;
}

// Answers an unset holder for anything that is not a VYNSIP object, so callers need only test
// IsSet. A set result keeps the record by itself, independent of the script object.
SIPTransactionHolder SIPTransactionFromVariant(const VARIANT* value) {
  SIPTransactionHolder out;
  if (!VariantIsVYNDispatchType(value, L"VYNSIP")) return out;
  CVYNDispatchEx* object = VariantGetDispatchEx(value);
  if (!object) return out;
  // The type name alone does not prove what nativeRecord points to. The callback does, so it is
  // compared before HolderOf casts. The record is taken over before the object is released on the
  // next line.
  if (object->Callback() == SIPObjectDispatch && HolderOf(object)) out.Assign(*HolderOf(object));
  object->Release();
  return out;
}

// Looks only among the names registered for the object; the lookup flags are ignored here.
HRESULT VYNSIPGetDispID(CVYNDispatchEx* object, const wchar_t* name, DWORD, DISPID* outMember) {
  return DispatchExFindMember(name, object, outMember);
}

HRESULT SIPObjectDispatch(CVYNDispatchEx* object, DISPID member, LCID locale, WORD flags,
                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                          IServiceProvider* caller) {
  // Comes first so that every early return below leaves the caller an empty result and not an
  // undefined one.
  if (result) VariantInit(result);
  // Handled ahead of the window test: the destroy call must still free the holder when the owner
  // window is already gone.
  if (IsHousekeepingCall(member, locale, flags, params, exception, caller)) {
    if (object->CallState() == kCallStateRegister) {
      object->nativeRecord = new SIPTransactionHolder();
      RegisterMembers(object);
    } else if (object->CallState() == kCallStateDestroy) {
      delete HolderOf(object);
      // Cleared after the delete, so a later HolderOf finds null and not a freed holder.
      object->nativeRecord = nullptr;
    }
    return S_OK;
  }
  HWND owner = object->OwnerWindow();
  // A page whose window is gone can no longer use its objects. An object without an owner window
  // passes.
  if (owner && !IsWindow(owner)) return DISP_E_EXCEPTION;
  // Comes before FindRow because a construct call is meant for the class object, whose holder is
  // not set and would be refused further down.
  if (IsConstructCall(flags)) return ConstructSip(object, params, result);
  const MemberRow* row = FindRow(member);
  if (!row) return DISP_E_MEMBERNOTFOUND;
  // The kind of call is checked here once for all members. A method reached as a property gives
  // DISP_E_MEMBERNOTFOUND, while a put on a read-only member gives DISP_E_TYPEMISMATCH.
  switch (row->access) {
    case kMethod:
    case kCalled:
      if (!IsMethodCall(flags)) return DISP_E_MEMBERNOTFOUND;
      if (row->arguments >= 0 && ScriptArgCount(params) != static_cast<UINT>(row->arguments)) {
        return DISP_E_BADPARAMCOUNT;
      }
      break;
    case kSipGet:
      if (!IsPropertyGet(flags)) return DISP_E_TYPEMISMATCH;
      break;
    case kGetPut:
      if (!IsPropertyGet(flags) && !IsPropertyPut(flags)) return DISP_E_TYPEMISMATCH;
      break;
  }
  SIPTransactionHolder* holder = HolderOf(object);
  if (!holder || !holder->IsSet()) return DISP_E_MEMBERNOTFOUND;
  // A copy: the record stays while the member runs whatever the page does.
  SIPTransactionHolder record(*holder);
  return Dispatch(object, record, member, flags, params, result);
}
