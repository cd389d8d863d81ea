// The texts that the "vyn:" protocol handler serves: pages read from an
// in-memory page, a package entry or a file (checked, unwrapped, given the
// container's loader style block and the system-font values), the core
// script, and loader pages made from loader scripts.
//
// Threads: VYNCCPreParseData runs on the thread of the browser control that
// asks for the page; the core script is loaded once, by the first request,
// under its own lock.
#pragma once

#include <windows.h>

// The core script's name as pages load it.
constexpr char kCoreScriptName[] = "vyn:/VYNCCCore.js";
// Resource of the enciphered core script.
constexpr char kCoreScriptResourceName[] = "IDR_VYNCCJSCORE";
constexpr char kCoreScriptResourceType[] = "VYNCCJSCORE";

// Frees the core script text (teardown).
void FreeCoreScript();
