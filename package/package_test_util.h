// Test support for the package tests: scratch folders, file trees written
// and compared byte for byte, and a package built from a folder tree.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "package/package.h"
#include "runtime/file_ext.h"
#include "runtime/scoped_handle.h"
#include "testing/test_files.h"

namespace package_test {

// A fresh scratch folder under the temporary folder, removed with its tree
// when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* stem) {
    static LONG serial = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[MAX_PATH + 64];
    snprintf(name, sizeof(name), "%svyn_%s_%lu_%ld", temp, stem, GetCurrentProcessId(),
             InterlockedIncrement(&serial));
    path_ = name;
    // Wine gives process ids again: a folder of the same name left by an
    // earlier run that was stopped goes first.
    RemoveTree(path_);
    // A folder that could not be made fresh would hand the test what an
    // earlier run left in it.
    if (!CreateDirectoryA(path_.c_str(), nullptr)) {
      ADD_FAILURE() << "the scratch folder " << path_ << " could not be made (error " << GetLastError() << ")";
    }
  }
  ~ScratchFolder() { RemoveTree(path_); }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        std::string full = folder + "\\" + name;
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(full);
        } else {
          DeleteFileA(full.c_str());
        }
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
  }

 private:
  std::string path_;
};

inline bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  return WriteTestFile(path, bytes);
}

inline bool ReadFileBytes(const std::string& path, std::string* bytes) { return ReadTestFile(path, bytes); }

inline bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Relative path ("\a\b.txt", folders end in "\") -> bytes ("" for folders).
using Tree = std::map<std::string, std::string>;

inline void ReadTree(const std::string& root, const std::string& relative, Tree* tree) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((root + relative + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    std::string entry = relative + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*tree)[entry + "\\"] = "";
      ReadTree(root, entry, tree);
    } else {
      std::string bytes;
      ReadFileBytes(root + entry, &bytes);
      (*tree)[entry] = bytes;
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

inline Tree ReadTree(const std::string& root) {
  Tree tree;
  ReadTree(root, "", &tree);
  return tree;
}

// Makes the folders of a path below an existing root (the path's last
// component is a file unless the path ends in a backslash).
inline void MakeFoldersOf(const std::string& root, const std::string& relative) {
  for (size_t at = relative.find('\\', 1); at != std::string::npos; at = relative.find('\\', at + 1)) {
    CreateDirectoryA((root + relative.substr(0, at)).c_str(), nullptr);
  }
}

inline void WriteTree(const std::string& root, const Tree& tree) {
  CreateDirectoryA(root.c_str(), nullptr);
  for (const auto& [relative, bytes] : tree) {
    MakeFoldersOf(root, relative);
    if (relative.back() != '\\') WriteFileBytes(root + relative, bytes);
  }
}

// A tree with text, binary, empty and nested files and Portuguese names in
// code page 1252.
inline Tree SampleTree() {
  std::string binary;
  for (int i = 0; i < 70000; i++) binary += static_cast<char>((i * 131 + (i >> 7)) & 0xFF);
  std::string text;
  for (int i = 0; i < 300; i++) text += "Linha de texto da p\xE1gina n\xFAmero " + std::to_string(i) + "\r\n";
  return Tree{
      {"\\Loader.html", "\xEF\xBB\xBF<html><body>Ol\xC3\xA1</body></html>"},
      {"\\empty.txt", ""},
      {"\\data.bin", binary},
      {"\\pages\\", ""},
      {"\\pages\\a\xE7\xE3o.txt", text},
      {"\\pages\\Configura\xE7\xF5" "es\\", ""},
      {"\\pages\\Configura\xE7\xF5" "es\\\xEDndice.css", "body { color: red; }"},
      {"\\pages\\Configura\xE7\xF5" "es\\fundo\\", ""},
      {"\\pages\\Configura\xE7\xF5" "es\\fundo\\s\xE3o.bin", std::string("\0\1\2\3\0", 5)},
      {"\\vazia\\", ""},
  };
}

// Adds a folder tree to a package: folder entries and file entries under
// their paths relative to the root.
inline bool AddTree(VYNPACKAGE* package, const std::string& root, const std::string& relative = "") {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((root + relative + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    std::string entry = relative + "\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ok = ok && VYNPackageAddData(package, entry.c_str(), VYNPKG_CONTENT_TYPE_FOLDER, nullptr, 0);
      ok = ok && AddTree(package, root, entry);
    } else {
      ok = ok && VYNPackageAddFile(package, entry.c_str(), (root + entry).c_str()) != 0;
    }
  } while (ok && FindNextFileA(find, &data));
  FindClose(find);
  return ok;
}

}  // namespace package_test
