// Process entry of the container.
#include <windows.h>

#include "app/process_entry.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) { return VYNCCMain(commandLine); }
