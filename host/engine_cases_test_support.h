// Test support: page scripts whose answers must be the same on the standard
// engine and on JScript (the typed path and COM's path to one member).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "host/page_host_test_support.h"

// A script and the text it answers (with `return`).
struct EngineCase {
  const char* script;
  const wchar_t* expected;
};

// Opens the folder's page on the engine ("quickjs", "jscript") and runs the
// cases in order; the engine is the default again afterwards.
template <size_t N>
void ExpectEngineAnswers(const char* engine, const PageFolder& folder, const char* page,
                         const EngineCase (&cases)[N]) {
  _putenv_s("VYNCC_PAGE_SCRIPT", engine);
  HWND window = OpenPage(folder.Url(page));
  const bool ready = window && WaitPageReady(window);
  EXPECT_TRUE(ready) << engine;
  for (size_t i = 0; ready && i < N; ++i) {
    EXPECT_EQ(EvaluateText(window, cases[i].script), cases[i].expected) << engine << ": " << cases[i].script;
  }
  if (window) ClosePage(window);
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
}

// The same on the standard engine, then on JScript.
template <size_t N>
void ExpectEveryEngineAnswers(const PageFolder& folder, const char* page, const EngineCase (&cases)[N]) {
  for (const char* engine : {"quickjs", "jscript"}) ExpectEngineAnswers(engine, folder, page, cases);
}

// Runs work(engine, window) on each engine with the folder's page open, the engine the default again
// afterwards.
template <typename Work>
void OnEveryEngine(const PageFolder& folder, const char* page, Work work) {
  for (const char* engine : {"quickjs", "jscript"}) {
    _putenv_s("VYNCC_PAGE_SCRIPT", engine);
    HWND window = OpenPage(folder.Url(page));
    const bool ready = window && WaitPageReady(window);
    EXPECT_TRUE(ready) << engine;
    if (ready) work(engine, window);
    if (window) ClosePage(window);
  }
  _putenv_s("VYNCC_PAGE_SCRIPT", "");
}

// A test of pages on the engines: the page host's set-up, and a folder for the pages.
class EnginePagesTest : public ::testing::Test {
 protected:
  void SetUp() override { PageHostTestSetUp(); }
  void TearDown() override { OleUninitialize(); }
  PageFolder folder_;
};
