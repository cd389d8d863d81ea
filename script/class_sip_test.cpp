// The VYNSIP object from page script on the platform's JScript engine: the
// dispatch rules and settings, and against kamailio on loopback an account
// that registers (and fails with a wrong password), and two accounts that
// call each other through the registrar, every step driven by page script
// and every event reaching the page's functions.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "media/sound_wav.h"
#include "runtime/com_pointer.h"
#include "runtime/window_messages.h"
#include "script/class_sip.h"
#include "script/jscript_test_host.h"
#include "script/page_call.h"
#include "sip/sip_baresip_test_util.h"
#include "sip/sip_connection.h"
#include "sip/sip_event_test_util.h"
#include "sip/sip_send.h"
#include "sip/sip_test_util.h"
#include "testing/peer_skip.h"
#include "testing/process_log_capture.h"
#include "ui/window_object.h"

namespace {

// The page script's global object as the event delivery sees it: calls from
// other threads are refused, as a page's engine refuses them, so that the
// delivery posts them to the page's window.
class PageGlobal final : public IDispatchEx {
 public:
  explicit PageGlobal(IDispatch* global) : thread_(GetCurrentThreadId()) {
    global->QueryInterface(kIidIDispatchEx, reinterpret_cast<void**>(&inner_));
  }
  ~PageGlobal() {
    if (inner_) inner_->Release();
  }
  bool IsSet() const { return inner_ != nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIidIDispatchEx) {
      *out = static_cast<IDispatchEx*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&refs_); }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override {
    if (GetCurrentThreadId() != thread_) return E_ACCESSDENIED;
    return inner_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
    if (GetCurrentThreadId() != thread_) return E_ACCESSDENIED;
    return inner_->Invoke(member, iid, locale, flags, params, result, exception, argError);
  }
  STDMETHODIMP GetDispID(BSTR name, DWORD flags, DISPID* id) override {
    if (GetCurrentThreadId() != thread_) return E_ACCESSDENIED;
    return inner_->GetDispID(name, flags, id);
  }
  STDMETHODIMP InvokeEx(DISPID member, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, IServiceProvider* caller) override {
    if (GetCurrentThreadId() != thread_) return E_ACCESSDENIED;
    return inner_->InvokeEx(member, locale, flags, params, result, exception, caller);
  }
  STDMETHODIMP DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberProperties(DISPID, DWORD, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMemberName(DISPID, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNextDispID(DWORD, DISPID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNameSpaceParent(IUnknown**) override { return E_NOTIMPL; }

 private:
  DWORD thread_;
  IDispatchEx* inner_ = nullptr;
  volatile LONG refs_ = 1;
};

class PageSite final : public PageScriptSite {
 public:
  explicit PageSite(PageGlobal* global) : global_(global) { previous_ = SetPageScriptSite(this); }
  ~PageSite() override { SetPageScriptSite(previous_); }
  bool IsPageReady(const ContainerPointer&) override { return true; }
  IDispatchEx* GetPageScript(const ContainerPointer&) override {
    global_->AddRef();
    return global_;
  }
  bool ExecuteScript(const ContainerPointer&, const wchar_t*) override { return false; }
  IDispatch* ContainerObject(const ContainerPointer&) override { return nullptr; }

 private:
  PageGlobal* global_;
  PageScriptSite* previous_ = nullptr;
};

LRESULT CALLBACK PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && message == CMSG_VYNINVOKEINTERFACE) {
    return VYNHandleInvokeInterfaceMessage(window, lParam);
  }
  // The transaction timers fire through this window too.
  return SIPTestTimerWindowProc(window, message, wParam, lParam);
}

// Page functions that log each event they receive as "name:role[:arg]".
const wchar_t kPageScript[] =
    L"var log = [];"
    L"var VYNACTION_CONTINUE = 8193;"
    L"function note(text) { log.push(text); return VYNACTION_CONTINUE; }"
    L"function VYNOnSIPRemoteConnect(sip, role) { return note('connect:' + role); }"
    L"function VYNOnSIPRegister(sip, role) { return note('register:' + sip.User); }"
    L"function VYNOnSIPUnRegister(sip, role) { return note('unregister:' + sip.User); }"
    L"function VYNOnSIPReRegister(sip, role) { return note('reregister:' + sip.User); }"
    L"function VYNOnSIPRegisterRefused(sip, role) { return note('refused:' + sip.User); }"
    L"function VYNOnSIPError(sip, role, code) { return note('error:' + code + ':' + role); }"
    // The page lets its calls go (only its continue does); a test's own
    // handler takes this one's place.
    L"function VYNOnSIPInvite(sip, role) { return VYNACTION_CONTINUE; }"
    L"function logged(text) { for (var i = 0; i < log.length; ++i) if (log[i] == text) return true;"
    L"  return false; }";

class SIPPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    GITCreate();
    classCookie_ = DispatchExRegisterClassObject();
    static ATOM atom = [] {
      WNDCLASSA c = {};
      c.lpfnWndProc = PageWindowProc;
      c.hInstance = GetModuleHandleA(nullptr);
      c.lpszClassName = "VYNCC SIP Page Test Window";
      return RegisterClassA(&c);
    }();
    ASSERT_NE(0, atom);
    window_ = CreateWindowExA(0, "VYNCC SIP Page Test Window", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, window_);
    container_.Attach(new VYNBASECONTAINER());
    container_->window = window_;
    container_->hostWindow = window_;
    container_->flags = 0x100000;
    VYNSetWindowContainer(window_, container_);

    ASSERT_TRUE(host_.Open()) << "no JScript engine";
    IDispatch* global = host_.ScriptDispatch();
    ASSERT_NE(nullptr, global);
    global_ = new PageGlobal(global);
    global->Release();
    ASSERT_TRUE(global_->IsSet());
    site_ = new PageSite(global_);
    ASSERT_TRUE(environment_.Start(SIPPageEventSink()));
    SIPInstallNetworkSender();
    classObject_ = CVYNDispatchEx::Create(L"VYNSIP", window_, VYNSIPGetDispID, SIPObjectDispatch, 0);
    host_.AddItem(L"VYNSIP", classObject_);
    ASSERT_TRUE(host_.Run(kPageScript)) << host_.Error();
  }

  void TearDown() override {
    if (!classObject_) return;  // skipped before the page was made
    // Accounts the page left running stop while the page still answers.
    host_.Run(L"if (typeof accounts != 'undefined') for (var i in accounts) accounts[i].StopListener(0);");
    // StopListener returns at once: the accounts' ends (and their events)
    // are awaited before the page and its site go.
    SIPEndAllAccounts(10000);
    host_.Close();
    if (classObject_) classObject_->Release();
    delete site_;
    delete global_;
    if (window_) {
      VYNDropPendingCalls(window_);
      VYNRemoveWindowContainer(window_);
      DestroyWindow(window_);
    }
    if (classCookie_) CoRevokeClassObject(classCookie_);
    CoUninitialize();
  }

  // Pumps the page's messages until the script expression is true. The
  // limit is generous: a hold or a re-INVITE that meets another one (491,
  // then a retry after a random 2-4 s) takes seconds on a loaded machine.
  bool WaitUntil(const std::wstring& expression, DWORD milliseconds = 30000) {
    ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      if (host_.Text(expression) == L"true") return true;
      if (GetTickCount64() >= end) return false;
      Sleep(5);
    }
  }

  // Script that makes an account of the registrar in the global named name.
  static std::wstring AccountScript(const std::wstring& name, const std::wstring& user,
                                    const std::wstring& password, const std::string& proxy) {
    return L"var " + name + L" = new VYNSIP(); " + name + L".User = '" + user + L"'; " + name +
           L".Domain = '127.0.0.1'; " + name + L".AuthenticationPassword = '" + password + L"'; " +
           name + L".ProxyURI = '" + std::wstring(proxy.begin(), proxy.end()) + L"'; " + name + L".Outbound = 2;" +
           L"if (typeof accounts == 'undefined') var accounts = []; accounts.push(" + name + L");";
  }

  HWND window_ = nullptr;
  ContainerPointer container_;
  JScriptHost host_;
  PageGlobal* global_ = nullptr;
  PageSite* site_ = nullptr;
  SIPTestEnvironment environment_;
  CVYNDispatchEx* classObject_ = nullptr;
  DWORD classCookie_ = 0;
};

// The script number of a failed member call ("error <hresult>").
const wchar_t kTryScript[] =
    L"function failure(f) { try { f(); return 'none'; } catch (e) { return (e.number >>> 0).toString(16); } }";

TEST_F(SIPPageTest, ConstructionDispatchRulesAndSettings) {
  ASSERT_TRUE(host_.Run(kTryScript)) << host_.Error();
  ASSERT_TRUE(host_.Run(
      L"var a = new VYNSIP(); a.User = ' \"alice\" '; a.DisplayName = 'Alice'; a.Domain = 'example.com';"
      L"a.AuthenticationPassword = 'secret'; a.BaseTimeout = 1500; a.RTPFrameSize = 5;"
      L"var call = new VYNSIP(a);"))
      << host_.Error();
  EXPECT_EQ(L"alice", host_.Text(L"a.User"));
  EXPECT_EQ(L"alice", host_.Text(L"a.AuthenticationUser"));
  EXPECT_EQ(L"", host_.Text(L"a.AuthenticationPassword"));  // write-only
  EXPECT_EQ(L"2", host_.Text(L"a.BaseTimeout"));
  EXPECT_EQ(L"10", host_.Text(L"a.RTPFrameSize"));
  EXPECT_EQ(L"Alice", host_.Text(L"call.DisplayName"));  // the account's setting
  EXPECT_EQ(L"true", host_.Text(L"call.BasedTransaction.Id == a.Id"));
  EXPECT_EQ(L"null", host_.Text(L"a.BasedTransaction"));
  EXPECT_EQ(L"true", host_.Text(L"a.Alive"));
  EXPECT_EQ(L"idle", host_.Text(L"call.Status"));
  EXPECT_EQ(L"null", host_.Text(L"new VYNSIP(5)"));
  EXPECT_EQ(L"8002000e", host_.Text(L"failure(function() { new VYNSIP(a, a); })"));
  EXPECT_EQ(L"80020003", host_.Text(L"failure(function() { var x = a.StartListener; })"));
  EXPECT_EQ(L"80020005", host_.Text(L"failure(function() { a.CallID = 'x'; })"));
  EXPECT_EQ(L"8002000e", host_.Text(L"failure(function() { a.Invite('sip:x@y'); })"));
  // A call object starts no listener.
  EXPECT_EQ(L"1", host_.Text(L"call.StartListener(0)"));
  // Invite with a text that is no SIP URI sends nothing.
  EXPECT_EQ(L"2", host_.Text(L"new VBArray(call.Invite('no uri here', 0)).toArray()[0]"));
  // No media stream: a digit cannot go out.
  EXPECT_EQ(L"2", host_.Text(L"call.SendDTMF(1, 1)"));

  // A destroyed record says so.
  ASSERT_TRUE(host_.Run(L"var gone = new VYNSIP(a); var destroyed = gone.DestroyTransaction();")) << host_.Error();
  EXPECT_EQ(L"0", host_.Text(L"destroyed"));
  EXPECT_EQ(L"false", host_.Text(L"gone.Alive"));
  EXPECT_EQ(L"destroyed", host_.Text(L"gone.Status"));
  EXPECT_EQ(L"true", host_.Text(L"call.Alive"));

  // Codecs: the engine's own, by name and rate; others refused, and so is a
  // name without its clock rate.
  ProcessLogCapture log("sip-codecs");
  EXPECT_EQ(L"0", host_.Text(L"a.SetCodecs('G729,18,8000', 1)"));
  EXPECT_EQ(L"2", host_.Text(L"a.SetCodecs('NOSUCH,99,8000', 1)"));
  EXPECT_EQ(L"2", host_.Text(L"a.SetCodecs('PCMU', 1)"));
  EXPECT_EQ(L"2", host_.Text(L"a.SetCodecs(' PCMU ,0', 1)"));
  EXPECT_EQ(L"0", host_.Text(L"a.SetCodecs('', 0)"));
  const std::string logged = log.Text();
  EXPECT_NE(std::string::npos, logged.find("VYNSetCodec: [OK] \"G729\"")) << logged;
  EXPECT_NE(std::string::npos, logged.find("VYNSetCodec: [LOAD FAILED] \"NOSUCH\"")) << logged;
  size_t pcmu = logged.find("VYNSetCodec: [LOAD FAILED] \"PCMU\"");
  ASSERT_NE(std::string::npos, pcmu) << logged;
  EXPECT_NE(std::string::npos, logged.find("VYNSetCodec: [LOAD FAILED] \"PCMU\"", pcmu + 1)) << logged;

  // A call's object sets that call's own list; the account's stays as it
  // was. A codec given again takes its place, never a second one.
  EXPECT_EQ(L"0 0 0 0 0", host_.Text(L"[a.SetCodecs('PCMU,0,8000', 1), call.SetCodecs('PCMA,8,8000', 1), "
                                     L"call.SetCodecs('G729,18,8000', 1), call.SetCodecs('PCMA,8,8000', 1), "
                                     L"call.SetCodecs('G729,18,8000', 1)].join(' ')"));
  auto record = [&](const wchar_t* name) {
    VARIANT value;
    EXPECT_TRUE(host_.Run(name, &value, true)) << host_.Error();
    SIPTransactionHolder holder = SIPTransactionFromVariant(&value);
    VariantClear(&value);
    return holder;
  };
  auto listed = [](const SIPTransactionHolder& holder) {
    std::string out;
    for (const webrtc::CodecInst& c : holder->codecs.Snapshot()) out += std::string(c.plname) + "/" + std::to_string(c.pltype) + " ";
    return out;
  };
  SIPTransactionHolder account = record(L"a"), callRecord = record(L"call");
  ASSERT_TRUE(account.IsSet() && callRecord.IsSet());
  EXPECT_EQ("PCMU/0 ", listed(account));
  EXPECT_EQ("PCMA/8 G729/18 ", listed(callRecord));
}

// An account that was never started has no connection to drop; settings,
// taken or refused, leave the object's result properties as construction
// set them.
TEST_F(SIPPageTest, IdleAccountAndSettingsResults) {
  ASSERT_TRUE(host_.Run(L"var a = new VYNSIP(); var wide = ''; for (var i = 0; i < 300; ++i) wide += 'n';"))
      << host_.Error();
  EXPECT_EQ(L"2", host_.Text(L"a.StopListener(0)"));
  struct Case {
    const wchar_t* put;
    const wchar_t* read;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"a.DisplayName = wide", L"a.DisplayName", L""},
      {L"a.User = wide", L"a.User", L""},
      {L"a.Domain = 'example.com'", L"a.Domain", L"example.com"},
      {L"a.STUN = wide", L"a.STUN", L""},
      {L"a.STUN = ' stun.example.com:3478 '", L"a.STUN", L"stun.example.com:3478"},
      {L"a.SDPIP = ' 10.0.0.1 '", L"a.SDPIP", L"10.0.0.1"},
      {L"a.ProxyURI = 'a\\nb'", L"a.ProxyURI", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.put)));
    ASSERT_TRUE(host_.Run(c.put)) << host_.Error();
    EXPECT_EQ(c.value, host_.Text(c.read));
    EXPECT_EQ(L"0", host_.Text(L"a.ErrorCode"));
    EXPECT_EQ(L"true", host_.Text(L"a.Success"));
  }
}

// Page texts never become header lines of their own.
TEST_F(SIPPageTest, PageTextsCannotAddHeaderLines) {
  ASSERT_TRUE(host_.Run(L"var a = new VYNSIP(); a.DisplayName = 'Bob';"
                        L"a.DisplayName = 'Evil\\r\\nVia: x'; a.Domain = 'b\\nc';"))
      << host_.Error();
  EXPECT_EQ(L"Bob", host_.Text(L"a.DisplayName"));
  EXPECT_EQ(L"", host_.Text(L"a.Domain"));
  EXPECT_EQ(L"1", host_.Text(L"a.SetHeader('out', 'X-Account', '42')"));
  EXPECT_EQ(L"0", host_.Text(L"a.SetHeader('out', 'X-Evil', '1\\r\\nContact: <sip:x@y>')"));
  EXPECT_EQ(L"0", host_.Text(L"a.SetHeader('out', 'X-Evil: a', '1')"));
  EXPECT_EQ(L"1", host_.Text(L"a.SetHeader('out', '', '')"));
  EXPECT_EQ(L"", host_.Text(L"a.GetHeader('in', 'Via')"));
}

// The connection is opened on the account's connect thread; when its one
// host cannot be opened (the local port is taken) the page hears error 503
// (no connection to the host), then the account's end (Refused); no
// request of the account failed, so it has no last error.
TEST_F(SIPPageTest, ConnectionThatCannotOpenIsAnError) {
  LoopbackSocket taken;
  ASSERT_NE(0, taken.port());
  ASSERT_TRUE(host_.Run(AccountScript(L"bob", L"bob", L"zanzibar", "127.0.0.1:5060") +
                        L"bob.ProxyLocalPort = " + std::to_wstring(taken.port()) + L";"
                        L"var started = bob.StartListener(0);"))
      << host_.Error();
  EXPECT_EQ(L"0", host_.Text(L"started"));
  EXPECT_TRUE(WaitUntil(L"logged('refused:bob')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"error:503:0,refused:bob", host_.Text(L"log.join()"));
  EXPECT_EQ(L"0", host_.Text(L"bob.LastError"));
}

// The account's own host is its ProxyURI only with Outbound 2, else its
// domain; StartListener changes no setting (an empty ProxyURI stays empty).
TEST_F(SIPPageTest, StartListenerTakesTheOwnHostByOutboundAndChangesNoSetting) {
  LoopbackSocket taken;
  ASSERT_NE(0, taken.port());
  ASSERT_TRUE(host_.Run(L"var carol = new VYNSIP(); carol.User = 'carol'; carol.Domain = '127.0.0.1';"
                        L"carol.ProxyLocalPort = " + std::to_wstring(taken.port()) + L";"
                        L"if (typeof accounts == 'undefined') var accounts = []; accounts.push(carol);"
                        L"var proxied = new VYNSIP(); proxied.Domain = '127.0.0.1'; proxied.Outbound = 2;"
                        L"var refusedStart = proxied.StartListener(0);"
                        L"var started = carol.StartListener(0);"))
      << host_.Error();
  EXPECT_EQ(L"501", host_.Text(L"refusedStart")) << "Outbound 2 without a ProxyURI has no host";
  EXPECT_EQ(L"0", host_.Text(L"started"));
  EXPECT_EQ(L"", host_.Text(L"carol.ProxyURI"));
  EXPECT_EQ(L"", host_.Text(L"proxied.ProxyURI"));
  EXPECT_TRUE(WaitUntil(L"logged('error:503:0')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"error:503:0", host_.Text(L"log.join()").substr(0, 11));
}

class SIPPageRegistrarTest : public SIPPageTest {
 protected:
  void SetUp() override {
    if (!HostHasTool("kamailio")) VYNCC_PEER_MISSING() << "kamailio is not installed on this host";
    SIPPageTest::SetUp();
    ASSERT_TRUE(registrar_.Start()) << "kamailio did not start";
  }
  // Accounts of the registrar (user names, password "zanzibar") made in the
  // page, then the page's script, then every account started: true once
  // every one registered.
  bool StartAccounts(std::initializer_list<const wchar_t*> users, const std::wstring& script) {
    std::wstring all, registered;
    for (const wchar_t* user : users) all += AccountScript(user, user, L"zanzibar", registrar_.ProxyURI());
    all += script;
    for (const wchar_t* user : users) {
      all += std::wstring(user) + L".StartListener(0);";
      registered += (registered.empty() ? L"" : L" && ") + std::wstring(L"logged('register:") + user + L"')";
    }
    if (!host_.Run(all)) {
      ADD_FAILURE() << host_.Error();
      return false;
    }
    return WaitUntil(registered);
  }
  KamailioRegistrar registrar_;
};

TEST_F(SIPPageRegistrarTest, RegistersFromPageScriptThenUnregisters) {
  ASSERT_TRUE(host_.Run(AccountScript(L"bob", L"bob", L"zanzibar", registrar_.ProxyURI()) +
                        L"var started = bob.StartListener(0); var again = bob.StartListener(0);"))
      << host_.Error();
  EXPECT_EQ(L"0", host_.Text(L"started"));
  EXPECT_EQ(L"105", host_.Text(L"again"));
  ASSERT_TRUE(WaitUntil(L"logged('register:bob')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"true", host_.Text(L"logged('connect:0')"));
  EXPECT_EQ(L"true", host_.Text(L"(bob.ConnectionStatus & 2) != 0"));
  // A connection update with the address unchanged moves nothing: it
  // answers the general failure and registers no more.
  EXPECT_EQ(L"2", host_.Text(L"new VBArray(bob.UpdateConnection(0)).toArray()[0]"));
  EXPECT_EQ(L"0", host_.Text(L"bob.StopListener(0)"));
  EXPECT_TRUE(WaitUntil(L"logged('unregister:bob')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"0", host_.Text(L"bob.ConnectionStatus"));
}

TEST_F(SIPPageRegistrarTest, WrongPasswordReachesThePageAsAnError) {
  ASSERT_TRUE(host_.Run(AccountScript(L"bob", L"bob", L"not-the-password", registrar_.ProxyURI()) +
                        L"bob.StartListener(0);"))
      << host_.Error();
  // Heard once, as the connection's error once no host took the account
  // (the refusal itself is an ordinary error event, which a connection that
  // is not ready does not deliver), then the account's end.
  ASSERT_TRUE(WaitUntil(L"logged('refused:bob')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"error:401:0,refused:bob", host_.Text(L"log.join()"));
  EXPECT_EQ(L"401", host_.Text(L"bob.LastError"));
}

// alice calls bob through the registrar: bob's page answers in its ringing
// event, alice's page hears the answer, sends a digit and hangs up, and
// bob's page hears the end.
TEST_F(SIPPageRegistrarTest, CallBetweenTwoAccountsDrivenByPageScript) {
  ASSERT_TRUE(StartAccounts(
      {L"alice", L"bob"},
      L"var incoming = null;"
      L"function VYNOnSIPInvite(sip, role) {"
      L"  if (role == 1) { incoming = sip; note('ringing:' + sip.From.URI);"
      L"    var answer = sip.AcceptInvite(0); note('accept:' + answer + ':' + accepted(sip.Id)); }"
      L"  return VYNACTION_CONTINUE; }"
      L"var acceptedIds = [];"
      L"function VYNOnAcceptSIPInvite(sip, role) { acceptedIds.push(Number(sip.Id)); return VYNACTION_CONTINUE; }"
      L"function accepted(id) { for (var i = 0; i < acceptedIds.length; ++i)"
      L"  if (acceptedIds[i] === Number(id)) return true; return false; }"
      L"function VYNOnSIPInviteFinalized(sip, role) { return note('finalized:' + role); }"
      L"function VYNOnSIPInfoFinalized(sip, role) {"
      L"  return note('info:' + role + ':' + sip.GetHeader('in', 'Content-Type')); }"
      L"function VYNOnSIPHoldChange(sip, role, local, remote, global) {"
      L"  return note('hold:' + local + ':' + remote + ':' + global); }"
      // The hold changes only: a media thread may report its streams late.
      L"function holds() { var out = [];"
      L"  for (var i = 0; i < log.length; ++i) if (log[i].indexOf('hold:') == 0) out.push(log[i]); return out; }"
      L"function VYNOnPlayRTPMedia(sip, role) { return note('play:' + role); }"
      L"function VYNOnRTPStartStreaming(sip, role) { return note('streaming:' + role); }"
      L"function VYNOnStopRTPMedia(sip, role) { return note('stop:' + role); }"
      L"alice.DTMFType = 3;"))
      << host_.Text(L"log.join()");
  ASSERT_TRUE(host_.Run(L"var call = new VYNSIP(alice);"
                        L"var placed = new VBArray(call.Invite('sip:bob@127.0.0.1', 0)).toArray()[0];"))
      << host_.Error();
  EXPECT_EQ(L"0", host_.Text(L"placed"));
  // Both sides hear of the answer: the called page on its own call, the
  // calling page on the call it placed. The called page's event is posted
  // to it: it comes after AcceptInvite has answered, not inside it.
  // (Ids are compared as numbers: this engine compares two texts built by
  // concatenation wrongly.)
  ASSERT_TRUE(WaitUntil(L"incoming != null && accepted(call.Id) && accepted(incoming.Id) && "
                        L"logged('accept:0:false')"))
      << host_.Text(L"log.join()");
  EXPECT_EQ(L"true", host_.Text(L"logged('ringing:sip:alice@127.0.0.1')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"true", host_.Text(L"call.IsRTPMediaStreaming && incoming.IsRTPMediaStreaming"));
  EXPECT_EQ(L"PCMU", host_.Text(L"call.RTPStreamInfo.EncoderRTPMapName"));
  // Each side's media thread reports the media and, within a second or so,
  // audio going out and coming in.
  EXPECT_TRUE(WaitUntil(L"logged('play:1') && logged('play:2') && logged('streaming:1') && "
                        L"logged('streaming:2')"))
      << host_.Text(L"log.join()");
  EXPECT_EQ(L"completed", host_.Text(L"call.Status"));
  // The digit goes in an INFO of the call's dialog (DTMF type 3).
  EXPECT_EQ(L"0", host_.Text(L"call.SendDTMF(5, 1)"));
  EXPECT_TRUE(WaitUntil(L"logged('info:1:application/dtmf-relay')")) << host_.Text(L"log.join()");
  // Held with a re-INVITE: both pages hear of it, each from its side.
  ASSERT_TRUE(host_.Run(L"call.PutOnHold = true;")) << host_.Error();
  EXPECT_TRUE(WaitUntil(L"logged('hold:true:false:false') && logged('hold:false:true:false')"))
      << host_.Text(L"log.join()");
  EXPECT_EQ(L"true", host_.Text(L"call.PutOnHold && call.HoldState.LocalHold && incoming.HoldState.RemoteHold"));
  EXPECT_EQ(L"2", host_.Text(L"call.SendDTMF(5, 1)"));  // not while held
  EXPECT_EQ(L"0", host_.Text(L"call.SendDTMF(5, 0)"));  // key up sends nothing
  ASSERT_TRUE(host_.Run(L"log = []; call.PutOnHold = false;")) << host_.Error();
  EXPECT_TRUE(WaitUntil(L"holds().length == 2 && logged('hold:false:false:false')")) << host_.Text(L"log.join()");
  // Resumed at once after asking for the hold: the resume waits for the
  // dialog (the hold timer) and follows the hold.
  ASSERT_TRUE(host_.Run(L"log = []; call.PutOnHold = true; call.PutOnHold = false;")) << host_.Error();
  EXPECT_TRUE(WaitUntil(L"holds().length == 4 && !call.HoldState.LocalHold && !incoming.HoldState.RemoteHold"))
      << host_.Text(L"log.join()");
  EXPECT_EQ(L"hold:true:false:false",
            host_.Text(L"holds()[0] == 'hold:true:false:false' ? holds()[0] : holds()[1]"))
      << host_.Text(L"log.join()");
  // Held on this side only (Options bit 0): no re-INVITE, the other page
  // hears nothing.
  ASSERT_TRUE(host_.Run(L"log = []; alice.Options = 1; call.PutOnHold = true;")) << host_.Error();
  EXPECT_TRUE(WaitUntil(L"logged('hold:true:false:false')")) << host_.Text(L"log.join()");
  WaitUntil(L"false", 300);
  EXPECT_EQ(L"1", host_.Text(L"holds().length")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"0", host_.Text(L"call.FinalizeSession(200, 0)"));
  EXPECT_TRUE(WaitUntil(L"logged('finalized:1') && logged('finalized:2') && logged('stop:1') && "
                        L"logged('stop:2')"))
      << host_.Text(L"log.join()");
  EXPECT_EQ(L"false", host_.Text(L"incoming.IsRTPMediaStreaming"));
}

// A call recorded from page script: the file grows while the call runs
// and, once the recording ends, carries the page's text and password in
// its trailer; a file that cannot be made is the recording's error event.
// The page also hears when the voice engine gets busy and idle.
TEST_F(SIPPageRegistrarTest, PageRecordsACallIntoAWavFile) {
  ASSERT_TRUE(StartAccounts(
      {L"alice", L"bob"},
      L"var incoming = null;"
      L"function VYNOnSIPInvite(sip, role) { if (role == 1) { incoming = sip; sip.AcceptInvite(0); }"
      L"  return VYNACTION_CONTINUE; }"
      L"function VYNOnSIPRecordError(sip, role, code, file) { return note('recorderror:' + (code != 0)); }"
      L"function VYNOnStartVEActivity() { note('ve:start'); }"
      L"function VYNOnStopVEActivity() { note('ve:stop'); }"))
      << host_.Text(L"log.join()");
  std::string path = host_tools::TempFilePath("page_record") + ".wav";
  std::wstring widePath(path.begin(), path.end());
  std::wstring quoted;
  for (wchar_t c : widePath) quoted += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
  ASSERT_TRUE(host_.Run(L"var call = new VYNSIP(alice); call.Invite('sip:bob@127.0.0.1', 0);"))
      << host_.Error();
  ASSERT_TRUE(WaitUntil(L"incoming != null && call.IsRTPMediaStreaming")) << host_.Text(L"log.join()");
  // The call's RTP port reservation goes from object to object by its
  // handle; a number that names no reservation is refused.
  ASSERT_TRUE(host_.Run(L"var handle = call.RTPPort; var other = new VYNSIP(alice); other.RTPPort = handle;"
                        L"var moved = other.RTPPort == handle && call.RTPPort == 0; call.RTPPort = handle;"
                        L"var refused = false; try { other.RTPPort = handle + 1000; } catch (e) { refused = true; }"))
      << host_.Error();
  EXPECT_EQ(L"true", host_.Text(L"handle != 0 && moved && refused && call.RTPPort == handle && other.RTPPort == 0"));
  ASSERT_TRUE(host_.Run(L"call.RecordOutputFile = '" + quoted +
                        L"'; call.RecordFileCustomData = 'from the page';"
                        L"call.RecordPassword = 'pw'; call.SetRecord = true;"))
      << host_.Error();
  EXPECT_EQ(L"true", host_.Text(L"call.SetRecord"));
  EXPECT_EQ(L"", host_.Text(L"call.RecordPassword")) << "write-only";
  EXPECT_TRUE(WaitUntil(L"call.RecordOutputFile.Size > 44 + 1600")) << host_.Text(L"call.RecordOutputFile.Size");
  EXPECT_EQ(L"true", host_.Text(L"call.RecordOutputFile.CreationTime != null"));
  ASSERT_TRUE(host_.Run(L"call.SetRecord = false;")) << host_.Error();
  EXPECT_EQ(L"false", host_.Text(L"call.SetRecord"));
  EXPECT_EQ(L"undefined", host_.Text(L"typeof call.RecordOutputFile.Size"));
  SoundInfo info;
  ASSERT_TRUE(GetSoundInfo(path.c_str(), &info));
  EXPECT_EQ("from the page", info.payload.InfoText());
  EXPECT_EQ(1, WAVCheckSoundPassword("pw", info.payload, 1, 8000, 16));
  EXPECT_EQ(0, WAVCheckSoundPassword("other", info.payload, 1, 8000, 16));
  EXPECT_EQ(8000u, info.format.samplesPerSecond);
  // A folder that does not exist.
  ASSERT_TRUE(host_.Run(L"call.RecordOutputFile = 'Z:\\\\no\\\\such\\\\folder\\\\x.wav'; call.SetRecord = true;"))
      << host_.Error();
  EXPECT_TRUE(WaitUntil(L"logged('recorderror:true')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"false", host_.Text(L"call.SetRecord"));
  // The page heard that the voice engine got busy, and hears that it is
  // idle once both ends of the call are gone.
  EXPECT_EQ(L"true", host_.Text(L"logged('ve:start')"));
  ASSERT_TRUE(host_.Run(L"call.FinalizeSession(200, 0);")) << host_.Error();
  EXPECT_TRUE(WaitUntil(L"logged('ve:stop')")) << host_.Text(L"log.join()");
  DeleteFileA(path.c_str());
}

// Two calls of one page: the focus resumes the call that gets it and holds
// the other; a call in the conference stays resumed without the focus.
TEST_F(SIPPageRegistrarTest, FocusMovesBetweenTheCallsOfAPage) {
  ASSERT_TRUE(StartAccounts(
      {L"alice", L"bob"},
      L"var answered = 0;"
      L"function VYNOnSIPInvite(sip, role) { if (role == 1 && sip.AcceptInvite(0) == 0) ++answered;"
      L"  return VYNACTION_CONTINUE; }"
      L"var holds = [];"
      L"function VYNOnSIPHoldChange(sip, role, local, remote, global) {"
      L"  if (role == 2) holds.push(Number(sip.Id) + ':' + local); return VYNACTION_CONTINUE; }"
      L"function held(call, local) { var text = [Number(call.Id), local].join(':');"
      L"  for (var i = 0; i < holds.length; ++i) if (holds[i] === text) return true; return false; }"))
      << host_.Text(L"log.join()");
  ASSERT_TRUE(host_.Run(L"var first = new VYNSIP(alice); first.Invite('sip:bob@127.0.0.1', 0);"
                        L"var second = new VYNSIP(alice); second.Invite('sip:bob@127.0.0.1', 0);"))
      << host_.Error();
  ASSERT_TRUE(WaitUntil(L"answered == 2 && first.IsSessionActive && second.IsSessionActive"))
      << host_.Text(L"log.join()");
  ASSERT_TRUE(host_.Run(L"first.Focus = true;")) << host_.Error();
  EXPECT_TRUE(WaitUntil(L"held(second, true) && second.HoldState.LocalHold")) << host_.Text(L"holds.join()");
  EXPECT_EQ(L"true", host_.Text(L"first.Focus && !second.Focus && !first.HoldState.LocalHold"));
  ASSERT_TRUE(host_.Run(L"second.Focus = true;")) << host_.Error();
  EXPECT_TRUE(WaitUntil(L"held(first, true) && held(second, false) && !second.HoldState.LocalHold"))
      << host_.Text(L"holds.join()");
  // In the conference the first call is resumed without the focus.
  ASSERT_TRUE(host_.Run(L"first.PutOnConference = true;")) << host_.Error();
  EXPECT_TRUE(WaitUntil(L"held(first, false) && !first.HoldState.LocalHold")) << host_.Text(L"holds.join()");
  EXPECT_EQ(L"true", host_.Text(L"first.PutOnConference"));
  ASSERT_TRUE(host_.Run(L"first.FinalizeSession(200, 0); second.FinalizeSession(200, 0);")) << host_.Error();
}

// Attended transfer: alice talks to bob and to carol, and hands bob over to
// carol; bob's new call replaces carol's call with alice, and alice's page
// leaves bob once the transfer is accepted (the accept ends the transfer: no
// finalized event follows). Alice's page is asked first: a
// cancel answers [307]; a call no longer active answers [202]. The REFER
// holds an RTP port as a call does: a new one for 0, else the reservation
// the handle names (taken from the object that held it); a handle that
// names none answers [2] and asks nothing.
TEST_F(SIPPageRegistrarTest, AttendedTransferReplacesTheTargetsCall) {
  ASSERT_TRUE(StartAccounts(
      {L"alice", L"bob", L"carol"},
      L"var replacing = null;"
      L"function VYNOnSIPInvite(sip, role) { if (role == 1) sip.AcceptInvite(0); return VYNACTION_CONTINUE; }"
      L"function VYNOnReplaceSIPInvite(sip, role) { replacing = sip;"
      L"  note('replace:' + sip.IsReplacement + ':' + sip.AcceptInvite(0)); return VYNACTION_CONTINUE; }"
      L"function VYNOnSIPTransferFinalized(sip, role) { return note('transferred'); }"
      L"var refuse = true, refers = [];"
      L"function VYNOnSIPTransfer(sip, role, call) { note('transfer:' + role + ':' + (call == null));"
      L"  if (role == 2) refers.push({ sip: sip, port: sip.RTPPort });"
      L"  return role == 2 && refuse ? 8194 /* cancel */ : VYNACTION_CONTINUE; }"
      L"function VYNOnAcceptSIPTransfer(sip, role, call) {"
      L"  if (role == 2) { note('accepted'); call.FinalizeSession(200, 0); } return VYNACTION_CONTINUE; }"))
      << host_.Text(L"log.join()");
  ASSERT_TRUE(host_.Run(L"var toBob = new VYNSIP(alice); toBob.Invite('sip:bob@127.0.0.1', 0);"
                        L"var toCarol = new VYNSIP(alice); toCarol.Invite('sip:carol@127.0.0.1', 0);"))
      << host_.Error();
  ASSERT_TRUE(WaitUntil(L"toBob.IsSessionActive && toCarol.IsSessionActive")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"307", host_.Text(L"new VBArray(toBob.Transfer(toCarol, 0)).toArray()[0]"));
  ASSERT_EQ(L"1", host_.Text(L"refers.length"));
  ASSERT_TRUE(host_.Run(L"var handle = refers[0].port;")) << host_.Error();
  EXPECT_EQ(L"true", host_.Text(L"handle != 0 && handle == refers[0].sip.RTPPort && handle != toBob.RTPPort"));
  EXPECT_EQ(L"2", host_.Text(L"new VBArray(toBob.Transfer(toCarol, handle + 1000)).toArray()[0]"));
  EXPECT_EQ(L"1", host_.Text(L"refers.length")) << "asked nothing";
  EXPECT_TRUE(host_.Run(L"refuse = false;")) << host_.Error();
  EXPECT_EQ(L"0", host_.Text(L"new VBArray(toBob.Transfer(toCarol, handle)).toArray()[0]"));
  ASSERT_EQ(L"2", host_.Text(L"refers.length"));
  EXPECT_EQ(L"true", host_.Text(L"refers[1].port == handle && refers[0].sip.RTPPort == 0"));
  ASSERT_TRUE(WaitUntil(L"logged('replace:true:0') && logged('accepted')")) << host_.Text(L"log.join()");
  // Carol's side ended its call with alice; alice's page left bob.
  EXPECT_TRUE(WaitUntil(L"!toCarol.IsSessionActive && !toBob.IsSessionActive && replacing.IsSessionActive"))
      << host_.Text(L"log.join()");
  // The accept was the transfer's end: no finalized event follows it.
  EXPECT_EQ(L"false", host_.Text(L"logged('transferred')")) << host_.Text(L"log.join()");
  // The transferee's new call named the call its REFER came on.
  EXPECT_EQ(L"2", host_.Text(L"log.join().split('transfer:2:false').length - 1")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"1", host_.Text(L"log.join().split('transfer:1:false').length - 1")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"202", host_.Text(L"new VBArray(toBob.Transfer('sip:dave@127.0.0.1', 0)).toArray()[0]"));
  host_.Run(L"replacing.FinalizeSession(200, 0);");
}

}  // namespace

namespace {

// A page account "bob" whose proxy is a loopback socket that never
// answers: calls go straight to a peer on loopback.
class SIPPageDirectTest : public SIPPageTest {
 protected:
  void SetUp() override {
    SIPPageTest::SetUp();
    // The socket is the domain's registrar (the own host is the domain,
    // Outbound 0): calls go to their targets, not through it.
    ASSERT_TRUE(host_.Run(AccountScript(L"bob", L"bob", L"zanzibar", "") +
                          L"bob.Outbound = 0; bob.ProxyRemotePort = " + std::to_wstring(proxy_.port()) + L";"
                          L"bob.StartListener(0);"))
        << host_.Error();
    // The page hears the listener start before the REGISTER goes out: its
    // messages are served meanwhile.
    std::string first;
    for (ULONGLONG end = GetTickCount64() + 5000; first.empty() && GetTickCount64() < end;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      first = proxy_.Receive(20);
    }
    ASSERT_FALSE(first.empty()) << "the first REGISTER";
    // As if registered: call events are delivered.
    VARIANT value;
    ASSERT_TRUE(host_.Run(L"bob", &value, true)) << host_.Error();
    account_ = SIPTransactionFromVariant(&value);
    VariantClear(&value);
    ASSERT_TRUE(account_.IsSet());
    account_->connection.ready = 1;
  }

  LoopbackSocket proxy_;
  SIPTransactionHolder account_;
};

// Calls from page script to sipp on loopback.
class SIPPagePeerTest : public SIPPageDirectTest {
 protected:
  void SetUp() override {
    if (!HostHasTool("sipp")) VYNCC_PEER_MISSING() << "sipp is not installed on this host";
    SIPPageDirectTest::SetUp();
    peerPort_ = FreeLoopbackUdpPort();
  }
  void TearDown() override {
    SIPPageTest::TearDown();
    std::string out;
    if (!peerPid_.empty()) host_tools::RunHostShell("kill " + peerPid_ + " 2>/dev/null; true", &out);
  }
  void StartPeer(const char* scenario) {
    peerPid_ = StartSippInBackground(scenario, peerPort_, "");
    ASSERT_FALSE(peerPid_.empty()) << "sipp did not start";
  }
  std::wstring PeerURI() const { return L"sip:service@127.0.0.1:" + std::to_wstring(peerPort_); }

  int peerPort_ = 0;
  std::string peerPid_;
};

const wchar_t kEndScript[] =
    L"function VYNOnSIPInviteRinging(sip, role) { return note('ringing:' + role); }"
    L"function VYNOnSIPInviteRefused(sip, role) { return note('refused:' + sip.Status); }"
    L"function VYNOnSIPInviteCancelled(sip, role) { return note('cancelled:' + sip.Status); }";

TEST_F(SIPPagePeerTest, BusyPeerRefusesTheCall) {
  StartPeer("invite-busy-486.xml");
  ASSERT_TRUE(host_.Run(std::wstring(kEndScript) + L"var call = new VYNSIP(bob);"
                        L"var placed = new VBArray(call.Invite('" + PeerURI() + L"', 0)).toArray()[0];"))
      << host_.Error();
  EXPECT_EQ(L"0", host_.Text(L"placed"));
  ASSERT_TRUE(WaitUntil(L"logged('error:486:0') && logged('refused:refused')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"486", host_.Text(L"call.LastError"));
  EXPECT_EQ(L"refused", host_.Text(L"call.Status"));
}

TEST_F(SIPPagePeerTest, PageCancelsWhileTheCallRings) {
  StartPeer("invite-cancelled-while-ringing.xml");
  ASSERT_TRUE(host_.Run(std::wstring(kEndScript) + L"var call = new VYNSIP(bob);"
                        L"call.Invite('" + PeerURI() + L"', 0);"))
      << host_.Error();
  ASSERT_TRUE(WaitUntil(L"logged('ringing:1')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"proceeding", host_.Text(L"call.Status"));
  EXPECT_EQ(L"0", host_.Text(L"call.CancelInvite(487, 0)"));
  ASSERT_TRUE(WaitUntil(L"logged('cancelled:cancelled')")) << host_.Text(L"log.join()");
  EXPECT_EQ(L"false", host_.Text(L"logged('error:487:0')"));
  // Nothing is left to end.
  EXPECT_EQ(L"504", host_.Text(L"call.CancelInvite(487, 0)"));
}

// Calls between page script and baresip (a real user agent) on loopback:
// digits the page sends as RFC 2833 events reach baresip, which reports
// each key it received.
class SIPPageBaresipTest : public SIPPageDirectTest {
 protected:
  void SetUp() override {
    if (!HostHasTool("baresip")) VYNCC_PEER_MISSING() << "baresip is not installed on this host";
    SIPPageDirectTest::SetUp();
    std::string why;
    ASSERT_TRUE(peer_.Start("pcmu", &why)) << why;
    ASSERT_TRUE(host_.Run(L"bob.DTMFType = 2;"
                          L"function VYNOnSIPInviteFinalized(sip, role) { return note('finalized:' + role); }"))
        << host_.Error();
  }
  void TearDown() override {
    SIPPageTest::TearDown();
    peer_.Stop();
  }

  // Digits sent one by one from the page on the call (a script name): each
  // key arrives at baresip, its end too, before the next one goes.
  void SendDigits(const std::wstring& call) {
    const struct {
      int event;
      const char* key;
    } digits[] = {{1, "1"}, {5, "5"}, {0, "0"}, {9, "9"}, {10, "*"}, {11, "#"}};
    for (const auto& digit : digits) {
      SCOPED_TRACE(digit.key);
      int ends = peer_.Count("CALL_DTMF_END");
      EXPECT_EQ(L"0", host_.Text(call + L".SendDTMF(" + std::to_wstring(digit.event) + L", 1)"));
      EXPECT_TRUE(peer_.WaitFor("CALL_DTMF_START", digit.key)) << peer_.Events();
      EXPECT_TRUE(peer_.WaitFor("CALL_DTMF_END", "", ends + 1)) << peer_.Events();
    }
    EXPECT_EQ(6, peer_.Count("CALL_DTMF_START")) << "each key once";
  }

  std::wstring PeerURI() const {
    std::string uri = peer_.URI();
    return std::wstring(uri.begin(), uri.end());
  }

  BaresipPeer peer_;
};

TEST_F(SIPPageBaresipTest, PageCallsBaresipAndSendsDigits) {
  ASSERT_TRUE(host_.Run(L"var call = new VYNSIP(bob);"
                        L"var placed = new VBArray(call.Invite('" + PeerURI() + L"', 0)).toArray()[0];"))
      << host_.Error();
  EXPECT_EQ(L"0", host_.Text(L"placed"));
  ASSERT_TRUE(WaitUntil(L"call.IsRTPMediaStreaming")) << host_.Text(L"log.join()") << peer_.Events();
  // The digits go once baresip has the call up (it handled our ACK) as well as the media: a key whose
  // packets it reads before the ACK is reported started but never ended (it reads the two sockets in
  // no set order, so under load the ACK can come second).
  ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED")) << peer_.Events();
  ASSERT_TRUE(peer_.WaitFor("CALL_RTPESTAB")) << peer_.Events();
  EXPECT_EQ(L"PCMU", host_.Text(L"call.RTPStreamInfo.EncoderRTPMapName"));
  SendDigits(L"call");
  EXPECT_EQ(L"0", host_.Text(L"call.FinalizeSession(200, 0)"));
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED")) << peer_.Events();
  EXPECT_TRUE(WaitUntil(L"!call.IsSessionActive && log.join().indexOf('finalized:') >= 0"))
      << host_.Text(L"log.join()");
}

TEST_F(SIPPageBaresipTest, BaresipCallsThePageWhichAnswersAndSendsDigits) {
  ASSERT_TRUE(host_.Run(L"var incoming = null;"
                        L"function VYNOnSIPInvite(sip, role) {"
                        L"  if (role == 1) { incoming = sip; note('accept:' + sip.AcceptInvite(0)); }"
                        L"  return VYNACTION_CONTINUE; }"))
      << host_.Error();
  ASSERT_TRUE(peer_.Command("dial", "sip:bob@127.0.0.1:" + std::to_string(account_->connection.listenerPort)));
  ASSERT_TRUE(WaitUntil(L"incoming != null && incoming.IsRTPMediaStreaming"))
      << host_.Text(L"log.join()") << peer_.Events();
  EXPECT_EQ(L"true", host_.Text(L"logged('accept:0')")) << host_.Text(L"log.join()");
  ASSERT_TRUE(peer_.WaitFor("CALL_ESTABLISHED")) << peer_.Events();
  ASSERT_TRUE(peer_.WaitFor("CALL_RTPESTAB")) << peer_.Events();
  SendDigits(L"incoming");
  // baresip hangs up; the page hears the end.
  ASSERT_TRUE(peer_.Command("hangup", ""));
  EXPECT_TRUE(WaitUntil(L"!incoming.IsSessionActive && log.join().indexOf('finalized:') >= 0"))
      << host_.Text(L"log.join()");
  EXPECT_TRUE(peer_.WaitFor("CALL_CLOSED")) << peer_.Events();
}

}  // namespace
