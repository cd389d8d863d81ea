// System area log family: page lines in the process log file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/process_log.h"
#include "script/area_system_log.h"
#include "script/class_test_util.h"
#include "script/script_classes.h"

namespace {

class SystemLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    char base[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, base);
    logPath_ = std::string(base) + "vyncc-pagelog-" + std::to_string(GetCurrentProcessId()) + ".log";
    ASSERT_EQ(LogOpen(GetProcessLog(), logPath_.c_str(), TRUE), 1);
    object_ = CVYNDispatchEx::Create(L"VYNCC", nullptr, MemberListResolver, SystemLogAreaDispatch, kDispNamed);
  }
  void TearDown() override {
    object_->Release();
    LogClose(GetProcessLog());
    DeleteFileA(logPath_.c_str());
    CoUninitialize();
  }
  std::string Log() const {
    std::ifstream file(logPath_, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  LONG Call(const wchar_t* name, std::initializer_list<Var> args) {
    Var result;
    EXPECT_EQ(S_OK, InvokeName(object_, name, DISPATCH_METHOD, args, &result));
    return result.AsInt();
  }
  std::string logPath_;
  CVYNDispatchEx* object_ = nullptr;
};

// A "%" of the page is written as it is, both members write the same line
// with the page mark, and a missing text answers 2 and writes nothing.
TEST_F(SystemLogTest, PageLinesAreMarkedAndNeverReadAsFormats) {
  EXPECT_EQ(0, Call(L"VYNLog", {Var::Str(L"discando %d para %s 100%")}));
  EXPECT_EQ(0, Call(L"VYNAppendToLog", {Var::Str(L"discando %d para %s 100%")}));
  EXPECT_EQ(2, Call(L"VYNLog", {Var::Null()}));
  const std::string log = Log();
  const std::string line = "[VYN] discando %d para %s 100%";
  size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(line, first + line.size()), std::string::npos) << log;
  EXPECT_EQ(log.find('\xFF'), std::string::npos);
  EXPECT_EQ(PageLineText("a%b"), std::string("\xFF" "a%b"));
}

TEST_F(SystemLogTest, ExactlyOneArgumentIsTaken) {
  Var result;
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, InvokeName(object_, L"VYNLog", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            InvokeName(object_, L"VYNAppendToLog", DISPATCH_METHOD, {Var::Str(L"a"), Var::Str(L"b")}, &result));
}

}  // namespace
