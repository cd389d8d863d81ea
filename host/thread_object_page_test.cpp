// A thread object's members as a page's script meets them, on the standard engine and on JScript alike:
// its methods (Start among them) are no properties, so going over its properties reads none of them.
#include <winsock2.h>

#include <gtest/gtest.h>

#include "host/engine_cases_test_support.h"

namespace {

const EngineCase kThreadMemberCases[] = {
    {"thread = new VYNThread('', 0); var names = []; for (var name in thread) names.push(name);"
     " return names.sort().join(',')",
     L"ExitArgument,Id"},
    {"var values = []; for (var name in thread) values.push(name + ' ' + typeof thread[name]);"
     " return values.sort().join(',')",
     L"ExitArgument undefined,Id number"},
    {"return thread.Start().Success ? 'started' : 'not started'", L"started"},
};

class ThreadObjectPageTest : public EnginePagesTest {};

TEST_F(ThreadObjectPageTest, GoingOverAThreadsPropertiesReadsNoMethod) {
  folder_.Write("page.htm", "<html><body></body></html>");
  ExpectEveryEngineAnswers(folder_, "page.htm", kThreadMemberCases);
}

}  // namespace
