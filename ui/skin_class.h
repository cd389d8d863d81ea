// Skin classes: named skins defined in class files (".hdc").
//
// A class file is written in the definitions language (mirel_defs.h) with
// "@define #name [based #base] [as public|private]" lines that open a class;
// every key of a class lies below the section "#class" of its own store. A
// class based on another starts with a copy of the other's keys; a class
// named "#parent#child" starts with its parent's keys. A class is defined
// once per run: a second definition of a name is refused, so inheritance can
// never form a cycle (a base must exist before the class that names it).
//
// Classes live in one process-wide table until the process ends. Each user
// of a class (a window, a behaviour, a menu) works on its own instance, a
// copy of the class's skin.
//
// Threads: the class table and the table of files read are guarded by locks
// of their own; a class file is read on the thread of the window that asks
// for it.
#pragma once

#include <windows.h>

#include <string>

#include "ui/skin.h"

// Reads a class file (or, with `length` > 0, the text itself) for the window
// (null: no window, so only public classes may be defined) and defines its
// classes. 1 on success, also when the file was read before and has not
// changed; 0 on failure (classes registered before the failure stay).
int MirelClassDefsLoad(HWND window, const char* pathOrText, size_t length);

// Defines and registers one class from the text after "@define". The class's
// skin, or an empty pointer when the definition is refused. `name` receives
// the class name.
LockedSharedPointer<VYNBASESKIN> MirelDefineClass(HWND window, const std::string& classFile,
                                                  const std::string& text, std::string* name);

// The class registered for the window under the name (the window's own
// private class first, then the public one); with `instance`, a new copy
// of it belonging to the window. Empty when unknown.
LockedSharedPointer<VYNBASESKIN> MirelFindClass(HWND window, const char* name, bool instance);

// A new skin for the window copied from the class.
LockedSharedPointer<VYNBASESKIN> MirelInstantiateClass(HWND window,
                                                       const LockedSharedPointer<VYNBASESKIN>& cls);

// Expands a class value that begins with "@": 0 done, 1 the referenced class
// may not be used here, 2 the referenced key is missing or empty, 3 the
// referenced class was not found.
int MirelExpandMacros(std::string* value, HWND window, const std::string& classFile,
                      VYNBASESKIN* current);

// 1 when `referred` is public, was defined for the same window or in the
// same file; else 0.
int MirelMayUseClass(const std::string& classFile, VYNBASESKIN* defining, VYNBASESKIN* referred);

// "file#name" reads the file (for the window) and answers an instance of
// the class "#name"; "#name" alone just finds it. Empty when not found.
LockedSharedPointer<VYNBASESKIN> MirelResolveClassReference(HWND window, const char* reference);

// The prefix that makes a window's private class keys unique: its
// container's normalised loader location, else the container's name. False
// when the window has no container.
bool MirelClassPrefix(HWND window, std::string* prefix);

// How a window's container is named for its private classes; by default
// from the window's container record (VYNGetContainerOfWindow). Called on
// the thread reading a class file; the context lives for the process.
struct MirelClassHooks {
  void* context = nullptr;
  bool (*containerPrefix)(void* context, HWND window, std::string* prefix) = nullptr;
};
MirelClassHooks SetMirelClassHooks(const MirelClassHooks& hooks);
