// The fixture of the archive component's tests: a temporary folder with source files, a
// fault file system under the component and helpers to add, extract and inspect.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer/engine/cmp_TDnwlCompress.h"
#include "tests/installer/engine/ArchiveTestSupport.h"

class ArchiveTest : public ::testing::Test {
 protected:
  // The component on the fault file system; its decisions see the same host files.
  ArchiveTest() {
    compress.Files = &files;
    compress.MemberDecision = [](const std::string& version, const std::string& target,
                                 TOverwriteType rule, TDateTime date) {
      return TVersionResource::IsFileNewerByInfo(version, HostName(target), rule, date);
    };
    compress.FileDecision = [](const std::string& source, const std::string& target,
                               TOverwriteType rule) {
      return TVersionResource::IsFileNewerByName(HostName(source), HostName(target), rule);
    };
  }
  static std::string HostName(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  // Writes a source file under "src" and returns its path.
  std::string Source(const std::string& name, const Bytes& bytes) {
    const std::string path = tmp.Path("src/" + name);
    WriteBytes(path, bytes);
    return path;
  }
  // Adds the paths to the archive.
  void Add(const std::vector<std::string>& paths, TlzhCommand command = lzcOverwrite,
           int uniqueID = -1) {
    TStringList list;
    for (const auto& p : paths) list.Add(p);
    compress.SetCompressedFile(archive);
    compress.SetFilesToProcess(list);
    compress.Add(command, uniqueID);
  }
  // Extracts the named members into folder.
  void Extract(const std::vector<std::string>& entries, const std::string& folder) {
    TStringList list;
    for (const auto& e : entries) list.Add(e);
    compress.SetCompressedFile(archive);
    compress.ExtractDirectory = folder;
    compress.SetFilesToProcess(list);
    compress.Extract();
  }
  // The message of what body raises ("" when it raises nothing).
  template <typename Body>
  static std::string MessageOf(Body body) {
    try {
      body();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // No temporary file of an extraction or copy is left in folder.
  static void ExpectNoTemporary(const std::string& folder) {
    for (const auto& name : FolderFiles(folder)) {
      EXPECT_EQ(name.find(".~"), std::string::npos) << "temporary left behind: " << name;
    }
  }

  TempFolder tmp;
  FaultFileSystem files;
  TDnwlCompress compress;
  std::string archive = tmp.Path("out/files.1");
};
