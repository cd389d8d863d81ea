// The started program (VYNCC.exe): a page copies a folder and looks for a
// file by age with filters that name folders, since the files area matches
// filters against each file's full path.
#include <gtest/gtest.h>

#include <string>

#include "app/program_run_test_util.h"

namespace {

using program_run::kStartTimeoutMs;
using program_run::Literal;
using program_run::ReadBytes;
using program_run::ScratchFolder;
using program_run::WriteBytes;

TEST(FilesAreaProcess, AFolderCopyAndTheSearchByAgeTakeFiltersThatNameFolders) {
  ScratchFolder folder("filesfilter");
  CreateDirectoryA((folder / "src").c_str(), nullptr);
  CreateDirectoryA((folder / "src\\keep").c_str(), nullptr);
  CreateDirectoryA((folder / "src\\other").c_str(), nullptr);
  WriteBytes(folder / "src\\keep\\a.txt", "kept");
  WriteBytes(folder / "src\\other\\b.txt", "left");
  program_run::WriteLoader(
      folder, "FilesFilter",
      "var src = " + Literal(folder / "src") + ", dst = " + Literal(folder / "dst") + ";\r\n"
      "function list(a) { return new VBArray(a).toArray(); }\r\n"
      "var copied = list(x.VYNCopyDirectory(src, dst, '*\\\\keep\\\\*,-*'))[0];\r\n"
      "var found = list(x.VYNGetFileByAge(src, '*\\\\other\\\\*.txt', 1));\r\n"
      "x.VYNLog('[FILTER] ' + copied + ' ' + x.VYNIsFSFile(dst + '\\\\keep\\\\a.txt') + ' ' +\r\n"
      "         x.VYNIsFSFile(dst + '\\\\other\\\\b.txt') + ' ' + found[0] + ' ' +\r\n"
      "         found[1].substring(found[1].length - 11));\r\n"
      "x.VYNCCExit(0);");
  const std::string log = program_run::RunPageToEnd(folder, kStartTimeoutMs);
  EXPECT_NE(log.find("[FILTER] 0 0 104 0 other\\b.txt"), std::string::npos) << log;
  EXPECT_EQ("kept", ReadBytes(folder / "dst\\keep\\a.txt"));
}

}  // namespace
