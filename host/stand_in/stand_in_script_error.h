// A script error as the page reports it to the host site, whichever engine ran the script.
#pragma once

#include <windows.h>

#include <string>

namespace stand_in {

// Where a script went wrong, as the host site's script-error command shows it (line and character
// from 1 and 0, as the system's engines count them).
struct ScriptErrorInfo {
  LONG line = 0;
  LONG character = 0;
  LONG code = 0;  // an HRESULT-style error number (0x800A... for the language's errors)
  std::wstring message;
  std::wstring source;  // the address of the script, or the page's for inline text
};

}  // namespace stand_in
