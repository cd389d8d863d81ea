// The pass-through protocol in front of the system's HTTP handler, fetching
// from Python's http.server on the Linux host.
#include "host/passthrough.h"

#include <gtest/gtest.h>

#include <string>

#include "net/loopback_test_util.h"
#include "runtime/com_pointer.h"
#include "runtime/host_tool_test_util.h"
#include "runtime/served_folder_test_util.h"

namespace {

::testing::Environment* const winsock = ::testing::AddGlobalTestEnvironment(new net_test::WinsockForTheProgram);

// The system's HTTP protocol handler.
const CLSID kHttpProtocol = {0x79eac9e2, 0xbaf9, 0x11ce, {0x8c, 0x82, 0x00, 0xaa, 0x00, 0x4b, 0xa9, 0x0b}};
// The class identifier the pass-through is registered under in the test.
const CLSID kPassThroughClass = {0x5d0a7c61, 0x2f3e, 0x4b8a, {0x9e, 0x41, 0x6c, 0x2d, 0x83, 0x17, 0xa4, 0x5b}};

// Handed to the hooks as their context. The type is copied into a string because the reported
// pointer does not outlast the sink.
struct SeenTypes {
  std::wstring last;
  int count = 0;
};

void NoteType(void* context, const wchar_t* type) {
  auto* seen = static_cast<SeenTypes*>(context);
  seen->last = type ? type : L"";
  seen->count++;
}

TEST(PassThroughProtocol, RequestsPassThroughAndTheMimeTypeIsSeen) {
  OleInitialize(nullptr);
  ServedFolder served;
  // 16 is the length of the text without its closing zero.
  ASSERT_TRUE(host_tools::WriteWholeFile(served.Path("page.txt"), "through the hook", 16));
  int port = net_test::FreeLoopbackPort();
  ASSERT_TRUE(StartServedFiles(&served, port));

  ComPointer<IClassFactory> handler;
  ASSERT_HRESULT_SUCCEEDED(CoGetClassObject(kHttpProtocol, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                            reinterpret_cast<void**>(handler.ReleaseAndGetAddress())));
  ComPointer<IClassFactory> factory(CreatePassThroughFactory(handler.Get()));
  ASSERT_TRUE(factory);
  ComPointer<IInternetSession> session;
  ASSERT_HRESULT_SUCCEEDED(CoInternetGetSession(0, session.ReleaseAndGetAddress(), 0));
  // From here until UnregisterNameSpace, http requests made through urlmon in this process go to
  // the factory.
  ASSERT_HRESULT_SUCCEEDED(session->RegisterNameSpace(factory.Get(), kPassThroughClass, L"http", 0, nullptr, 0));
  SeenTypes seen;
  PassThroughHooks previous = SetPassThroughHooks({&seen, NoteType});

  std::wstring url = L"http://127.0.0.1:" + std::to_wstring(port) + L"/page.txt";
  ComPointer<IStream> stream;
  HRESULT hr = URLOpenBlockingStreamW(nullptr, url.c_str(), stream.ReleaseAndGetAddress(), 0, nullptr);
  std::string body;
  if (SUCCEEDED(hr) && stream) {
    char buffer[256];
    // A read may bring fewer bytes than asked for, so only the count read is appended. The loop
    // ends on a failure or on zero bytes.
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read) body.append(buffer, read);
  }
  stream.Release();
  session->UnregisterNameSpace(factory.Get(), L"http");
  // The hooks point at the local seen, so the former ones must be back before the test returns. No
  // ASSERT stands between the two calls, as one could leave early and skip this.
  SetPassThroughHooks(previous);
  EXPECT_HRESULT_SUCCEEDED(hr);
  EXPECT_EQ(body, "through the hook");
  // Not an exact count, since a handler may report the type more than once.
  EXPECT_GE(seen.count, 1);
  // http.server derives this type from the .txt ending.
  EXPECT_EQ(seen.last, L"text/plain");
  // Without a default handler there is no factory.
  EXPECT_EQ(CreatePassThroughFactory(nullptr), nullptr);

  // Released by hand because the destructors would run only at the end of the scope, after
  // OleUninitialize.
  factory.Release();
  handler.Release();
  session.Release();
  OleUninitialize();
}

}  // namespace
