// The one seam between the archive component and the file system. Every file the
// archive component opens, creates, renames, dates or deletes goes through a
// TArchiveFileSystem, so tests can hand it a drive that fills up, a file that cannot be
// opened or a file far too large to create for real.
//
// Paths are the installer's Windows paths (8-bit, joined with one backslash); the
// default file system maps each one to a host path at the call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/DateTime.h"
#include "platform/core/Stream.h"

class TArchiveFileSystem {
 public:
  virtual ~TArchiveFileSystem() = default;

  // True when a file (not a folder) of that name exists.
  virtual bool FileExists(const std::string& path) = 0;
  // Opens an existing file for reading, or for reading and writing; null on failure.
  virtual std::unique_ptr<TStream> OpenRead(const std::string& path) = 0;
  virtual std::unique_ptr<TStream> OpenReadWrite(const std::string& path) = 0;
  // Creates the file, truncating an existing one; null on failure.
  virtual std::unique_ptr<TStream> Create(const std::string& path) = 0;
  // Creates the file only when no file of that name exists; null otherwise.
  virtual std::unique_ptr<TStream> CreateNew(const std::string& path) = 0;
  // Creates the folder with every missing parent; false on failure.
  virtual bool ForceDirectories(const std::string& folder) = 0;
  // The file's date and time (local time, two-second steps as the file system keeps
  // them); false when the file cannot be read.
  virtual bool GetFileDate(const std::string& path, TDateTime& date) = 0;
  // Gives the file that date and time; false on failure.
  virtual bool SetFileDate(const std::string& path, TDateTime date) = 0;
  // Renames from over to (replacing it); false on failure, both files left as they were.
  virtual bool RenameReplace(const std::string& from, const std::string& to) = 0;
  // Renames from to a name the caller found free; should a file of that name have
  // appeared since, it is replaced as by RenameReplace. The default is RenameReplace.
  virtual bool RenameToNew(const std::string& from, const std::string& to) {
    return RenameReplace(from, to);
  }
  // Deletes the file; false on failure.
  virtual bool DeleteFile(const std::string& path) = 0;
  // The archive component is about to make a temporary file of that name, which it
  // deletes or renames into place before it returns: the machine's file system records
  // it (TemporaryFiles.h), so that a later run removes it should this one be killed
  // first; ForgetTemporary drops the record once the file is gone. Raises when the
  // record cannot be kept (the file is then not made). The defaults keep no record.
  virtual void RecordTemporary(const std::string& path) { (void)path; }
  virtual void ForgetTemporary(const std::string& path) { (void)path; }
  // Lets a program just extracted run where it is installed: on this host a program
  // needs its execute permission, which the archive does not carry, so a file that is a
  // host program (it begins with the ELF signature) gets it. Other files and a file
  // system without permissions are left as they are.
  virtual void MarkProgramRunnable(const std::string& path) { (void)path; }
};

// The real file system of the machine the installer runs on.
TArchiveFileSystem& DefaultArchiveFileSystem();

// Path helpers of the archive component: the parts of a Windows path. A name is split
// on "\", "/" and ":", so "C:name", "dir/name" and "dir\name" all have the file part "name".
std::string ArchiveFilePart(const std::string& path);
// The folder part without the trailing separator ("" when there is none).
std::string ArchiveFolderPart(const std::string& path);
// The path with its extension (after the last "." of the file part) replaced by
// `extension` (which starts with "."); a path without one gets it appended.
std::string ArchiveChangeExt(const std::string& path, const std::string& extension);
