// Mutation runs of the network readers: JSON pipe messages, instance
// command records (as another instance leaves them in the shared mapping),
// HTTP heads, WebSocket opening handshakes and WebSocket frames. Seeds in
// testdata/mutation/; scripts/mutation-bench.sh runs a target long.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/http_text.h"
#include "net/instance_command.h"
#include "net/ipc_message.h"
#include "net/ipc_test_support.h"
#include "net/socket_layer.h"
#include "net/ws_protocol.h"
#include "runtime/heap.h"
#include "runtime/keyed_list.h"
#include "runtime/mutation_runner.h"
#include "runtime/scoped_handle.h"
#include "testing/test_paths.h"

namespace {

const std::string kMutationData = vyncc_testing::TestSourceDir() + "/net/testdata/mutation";

// A text reader's input: the bytes up to the first NUL, terminated right
// before the guard page.
const char* PlaceText(mutation::GuardedInput* room, const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  text.push_back('\0');
  return reinterpret_cast<const char*>(room->Place(text));
}

// --- JSON pipe messages ----------------------------------------------------------

mutation::Verdict ReadPipeMessage(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  IPCMessage message;
  if (!IPCParseMessage(text, &message) || message.Type() == 0) return mutation::Verdict::kRefused;
  // What the page gets: every entry as an argument, the text decoded.
  std::vector<VARIANT> args;
  KeyValueListToScriptArgs(message.entries, &args);
  ClearScriptArgs(&args);
  message.GetText();
  KeyValueList again;
  JSONToKeyValueList(text, &again);
  return mutation::Verdict::kAccepted;
}

// --- Instance command records ----------------------------------------------------

// A mutant is the size the sender claims (4 bytes), the command id (4
// bytes), then the record: the 24-byte header and the payload.
// Made for each read: the identity and the page it installs are the
// process's, and other tests install (and reset) their own between reads.
struct InstanceCommandRig {
  InstanceCommandRig() {
    static const std::string kIdentity =
        VYNCCInstanceIdentityText("mutation-" + std::to_string(GetCurrentProcessId()));
    identity = kIdentity;
    SetInstanceIdentity(identity);
    page.answer = L"resposta";
    page.MakeMainWindow();
  }
  ~InstanceCommandRig() { SetInstanceIdentity(""); }
  std::string identity;
  FakeIpcPage page;
};

mutation::Verdict ReadInstanceCommand(const uint8_t* data, size_t size) {
  if (size < 8) return mutation::Verdict::kRefused;
  InstanceCommandRig rig;
  uint32_t claimed;
  int32_t command;
  memcpy(&claimed, data, 4);
  memcpy(&command, data + 4, 4);
  const uint8_t* record = data + 8;
  size_t recordSize = size - 8;
  DWORD mappingSize = static_cast<DWORD>(recordSize ? recordSize : 1);
  ScopedHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, mappingSize,
                                          VYNCCInstanceMappingName(rig.identity).c_str()));
  if (!mapping.IsValid()) return mutation::Verdict::kRefused;
  ScopedMapView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view.IsValid()) return mutation::Verdict::kRefused;
  auto* bytes = static_cast<uint8_t*>(view.get());
  MEMORY_BASIC_INFORMATION info = {};
  VirtualQuery(bytes, &info, sizeof(info));
  size_t mapped = info.RegionSize;
  memset(bytes, 0x5C, mapped);
  memcpy(bytes, record, recordSize);
  size_t calls = rig.page.CallCount();
  VYNCCIPCReceiveCommand(static_cast<WPARAM>(claimed), static_cast<LPARAM>(command));
  // Nothing is written beyond what the sender said the record holds.
  size_t believed = claimed < mapped ? claimed : mapped;
  for (size_t i = believed; i < mapped; ++i) {
    uint8_t expected = i < recordSize ? record[i] : 0x5C;
    if (bytes[i] != expected) return mutation::Verdict::kForbidden;
  }
  bool delivered = rig.page.CallCount() != calls;
  auto* header = reinterpret_cast<const InstanceCommandHeader*>(bytes);
  bool answered = believed >= kInstanceRecordOverhead && header->state == kInstanceStateDone;
  return answered || delivered ? mutation::Verdict::kAccepted : mutation::Verdict::kRefused;
}

// --- HTTP heads --------------------------------------------------------------------

void IgnoreHeader(void*, const wchar_t*, const char*) {}

mutation::Verdict ReadHttpHead(const uint8_t* data, size_t size) {
  static mutation::GuardedInput room;
  const char* text = PlaceText(&room, data, size);
  KeyedList headers;  // owns the value copies
  HTTPParseHeaderLines(1, text, IgnoreHeader, nullptr, &headers);
  char value[kHttpHeaderValueSize];
  HTTPGetHeaderValue(text, "Content-Type", value);
  HTTPGetRequestKind(text);
  int length = -1;
  bool hasLength = HTTPFindContentLength(text, &length) != 0;
  HTTPStatusLine line;
  bool status = HTTPParseStatusLine(text, &line) != 0;
  // A length the body could never have is not a length.
  if (hasLength && length < 0) return mutation::Verdict::kForbidden;
  if (status && (line.contentLength < 0 || line.status < 100 || line.status > 999)) {
    return mutation::Verdict::kForbidden;
  }
  return status || HTTPGetRequestKind(text) ? mutation::Verdict::kAccepted : mutation::Verdict::kRefused;
}

// A whole message as a server sends it, read from a loopback connection
// that the sender closes after the last byte (so a short body ends the read
// instead of waiting for more).
class LoopbackPair {
 public:
  LoopbackPair() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_.reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address_);
    getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address_), &length);
    listen(listener_.get(), 4);
  }
  // A sender holding the bytes (sending shut down) and the receiving end.
  bool Connect(const uint8_t* bytes, size_t size, ScopedSocket* sender, ScopedSocket* receiver) {
    sender->reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    int room = 4 << 20;
    setsockopt(sender->get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&room), sizeof(room));
    if (connect(sender->get(), reinterpret_cast<const sockaddr*>(&address_), sizeof(address_)) != 0) return false;
    receiver->reset(accept(listener_.get(), nullptr, nullptr));
    if (!receiver->IsValid()) return false;
    setsockopt(receiver->get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&room), sizeof(room));
    if (SendBuffer(sender->get(), bytes, static_cast<int>(size), kRetryWouldBlock) != 0) return false;
    shutdown(sender->get(), SD_SEND);
    return true;
  }

 private:
  ScopedSocket listener_;
  sockaddr_in address_ = {};
};

// The Content-Length of a head read strictly: -2 when a Content-Length line
// holds anything but decimal digits (or more than nine), -1 when there is
// none.
long long StrictContentLength(const char* head) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  size_t p = std::string::npos;
  for (size_t at = lower.find("\r\ncontent-length"); at != std::string::npos;
       at = lower.find("\r\ncontent-length", at + 2)) {
    p = at + 16;
    while (lower[p] == ' ' || lower[p] == '\t') ++p;
    if (lower[p] == ':') break;  // else another header whose name begins so
    p = std::string::npos;
  }
  if (p == std::string::npos) return -1;
  ++p;
  while (lower[p] == ' ' || lower[p] == '\t') ++p;
  size_t digits = 0;
  long long value = 0;
  while (lower[p] >= '0' && lower[p] <= '9') value = value * 10 + (lower[p++] - '0'), ++digits;
  while (lower[p] == ' ' || lower[p] == '\t') ++p;
  if (digits == 0 || digits > 9 || lower.compare(p, 2, "\r\n") != 0) return -2;
  return value;
}

mutation::Verdict ReceiveHttpMessage(const uint8_t* data, size_t size) {
  static LoopbackPair* pair = new LoopbackPair();  // lives with the process
  // The receiver gives up beyond its head and body limits; the bytes past
  // a few heads never matter, and the socket buffers hold them all.
  size_t sent = size < (1 << 20) ? size : (1 << 20);
  ScopedSocket sender, receiver;
  if (!pair->Connect(data, sent, &sender, &receiver)) return mutation::Verdict::kRefused;
  char* head = nullptr;
  char* body = nullptr;
  int bodyLength = 0;
  if (!HTTPReceiveMessage(receiver.get(), &head, &body, &bodyLength)) return mutation::Verdict::kRefused;
  long long promised = StrictContentLength(head);
  bool truthful = promised == -1 ? bodyLength == 0 : promised >= 0 && promised == bodyLength;
  MemFree(head);
  MemFree(body);
  return truthful ? mutation::Verdict::kAccepted : mutation::Verdict::kForbidden;
}

// --- WebSocket ---------------------------------------------------------------------

// A header line of the head (any case), or null.
bool HeadHasHeader(const std::string& head, const char* name) {
  std::string lower = head, wanted = std::string("\r\n") + name + ":";
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  size_t end = lower.find("\r\n\r\n");
  size_t at = lower.find(wanted);
  return at != std::string::npos && (end == std::string::npos || at < end);
}

mutation::Verdict ReadHandshake(const uint8_t* data, size_t size) {
  std::string head(reinterpret_cast<const char*>(data), size);
  wsHandshake handshake(head);
  if (!handshake.parse()) return mutation::Verdict::kRefused;
  // What an opening handshake must hold (RFC 6455, 4.2.1): a version the
  // server speaks, a key, and the Host, Upgrade and Connection headers.
  if (handshake.version < 6 || handshake.key.empty() || handshake.status != 101 ||
      !HeadHasHeader(head, "host") || !HeadHasHeader(head, "upgrade") || !HeadHasHeader(head, "connection")) {
    return mutation::Verdict::kForbidden;
  }
  return mutation::Verdict::kAccepted;
}

constexpr uint64_t kFrameLimit = 1 << 20;

mutation::Verdict ReadFrames(const uint8_t* data, size_t size) {
  const char* at = reinterpret_cast<const char*>(data);
  size_t left = size;
  bool any = false;
  while (left > 0) {
    wsFrame frame = wsDecodeFrame(at, left, kFrameLimit, true);
    if (frame.error || frame.size == 0) break;
    any = true;
    bool control = frame.opcode >= 8;
    if (frame.size > left || !frame.masked || frame.payload.size() > kFrameLimit ||
        frame.payload.size() > frame.size || (control && (frame.payload.size() > 125 || !frame.fin)) ||
        (frame.opcode > 2 && frame.opcode < 8) || frame.opcode > 10) {
      return mutation::Verdict::kForbidden;
    }
    if (frame.opcode == 1) wsIsValidUtf8(frame.payload.data(), frame.payload.size());
    at += frame.size;
    left -= frame.size;
  }
  return any ? mutation::Verdict::kAccepted : mutation::Verdict::kRefused;
}

// --- Targets -----------------------------------------------------------------------

// Instance command records each go through a named mapping of their own,
// which is slower than the other readers.
const mutation::Reader kReaders[] = {{"pipe-json", ReadPipeMessage, 4000},
                                     {"instance-command", ReadInstanceCommand, 800},
                                     {"http-head", ReadHttpHead, 4000},
                                     {"ws-handshake", ReadHandshake, 4000},
                                     {"ws-frame", ReadFrames, 5000},
                                     {"http-message", ReceiveHttpMessage, 800}};

mutation::Target TargetOf(size_t reader) { return mutation::MakeTarget(kMutationData, kReaders[reader]); }

}  // namespace

TEST(NetMutation, SeedsAreAccepted) { EXPECT_EQ(mutation::SeedsNotAccepted(kMutationData, kReaders, 3), ""); }

TEST(NetMutation, PipeMessages) { EXPECT_TRUE(mutation::RunsClean(TargetOf(0))); }

TEST(NetMutation, InstanceCommandRecords) { EXPECT_TRUE(mutation::RunsClean(TargetOf(1))); }

TEST(NetMutation, HttpHeads) { EXPECT_TRUE(mutation::RunsClean(TargetOf(2))); }

TEST(NetMutation, WebSocketHandshakes) { EXPECT_TRUE(mutation::RunsClean(TargetOf(3))); }

TEST(NetMutation, WebSocketFrames) { EXPECT_TRUE(mutation::RunsClean(TargetOf(4))); }

TEST(NetMutation, HttpMessagesFromASocket) { EXPECT_TRUE(mutation::RunsClean(TargetOf(5))); }

// Every input that once crashed or stalled a network reader is read again
// (hang-pipe-json-*.bin: numbers of 300,000 digits that once stalled the
// JSON reader for seconds; they are refused now).
TEST(NetMutation, SavedInputsAreRefusedOrRead) { mutation::ReplaySavedInputs(kMutationData, kReaders); }

// Writes the JSON seeds again (by hand: --gtest_also_run_disabled_tests
// --gtest_filter=*WriteSeeds); the other folders are written by hand.
TEST(NetMutation, DISABLED_WriteSeeds) {
  std::string folder = kMutationData + "/pipe-json";
  mutation::CreateFolderTree(folder);
  IPCMessage command;
  command.flags = kIpcCommand;
  command.callbackName = "aoResponder";
  command.callbackId = 0x0000000700012345ull;
  IPCMessageAddText(&command, "abrir \"C:\\Documentos\\nota.txt\"");
  KeyValueListAddInt64(&command.entries, 42);
  ASSERT_TRUE(mutation::WriteWholeFile(folder + "/command-text-int.json", IPCFormatJSONMessage(command)));
  IPCMessage event;
  event.flags = kIpcEvent | kIpcAsync | kIpcUnanswered;
  KeyValueListAddDouble(&event.entries, -12.5e3);
  KeyValueListAddBool(&event.entries, true);
  IPCMessageAddText(&event, "evento");
  ASSERT_TRUE(mutation::WriteWholeFile(folder + "/event-async-double-bool.json", IPCFormatJSONMessage(event)));
  IPCMessage reply;
  reply.flags = kIpcReply;
  reply.replyPipe = "\\\\.\\pipe\\vyncc-resposta";
  IPCMessageAddText(&reply, "ok");
  KeyValueListAdd(&reply.entries, L"o", L"{\"a\":[1,2,{\"b\":null}]}");
  ASSERT_TRUE(mutation::WriteWholeFile(folder + "/reply-object-entry.json", IPCFormatJSONMessage(reply)));
}
