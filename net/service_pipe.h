// Pipe functions of the system service script object: opening a named pipe
// by path and writing a text to it as UTF-16.
#pragma once

#include <windows.h>

#include <string>

// Opens "\\.\pipe\..." for reading and writing (a leading "vyn:" of any
// case is ignored), waiting up to 10 times 100 ms while the pipe is busy.
// Paths that do not name a local pipe are refused (ERROR_BAD_PATHNAME).
// Answers the handle or null.
HANDLE GetPipeHandle(const std::string& path);

// Writes text (system code page) converted to UTF-16, without terminator.
// Package file handles are refused with ERROR_INVALID_HANDLE. Nonzero on
// success.
int SendToPipe(HANDLE pipe, const std::string& text);
