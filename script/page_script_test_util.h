// Test support for page-script tests of the areas and classes: literals and
// host tools.
#pragma once

#include <string>

#include "runtime/host_tool_test_util.h"

namespace page_script_test {

// A text (a Windows path, usually) as a JScript string literal.
inline std::wstring Literal(const std::string& text) {
  std::wstring out = L"'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += L'\\';
    out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  return out + L"'";
}

// Runs a command line in a subshell of the host (so that its output file is
// made whatever the command does); its output without trailing line ends,
// or "<host failed>".
inline std::string HostShell(const std::string& command) {
  std::string output;
  if (!host_tools::RunHostShell("(" + command + ")", &output)) return "<host failed>";
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

}  // namespace page_script_test
