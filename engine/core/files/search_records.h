#pragma once
// The search path's records in guest memory: a list of entries, each a folder on disk or a zip
// archive whose directory is hashed by name. Opening, listing and the start-up that builds the
// list all read them at these offsets, and so do other modules. Every record starts zeroed.
#include <cstdint>

namespace recomp::engine {

// 12 bytes; an entry is an archive when kArchive is set, a folder when kFolder is (walkers test
// kArchive first).
struct SearchPathEntry {
  static constexpr uint32_t kNext = 0;     // SearchPathEntry*, 0 ends the list
  static constexpr uint32_t kArchive = 4;  // ArchiveRecord*, 0 for a folder
  static constexpr uint32_t kFolder = 8;   // SearchFolder*, 0 for an archive
  static constexpr uint32_t kSize = 12;
};

// 256 bytes.
struct SearchFolder {
  static constexpr uint32_t kBasePath = 0;      // char[128]: an OS path
  static constexpr uint32_t kGameFolder = 128;  // char[128]
  static constexpr uint32_t kTextSize = 128;
  static constexpr uint32_t kSize = 256;
};

// 4,240 bytes.
struct ArchiveRecord {
  static constexpr uint32_t kOsPath = 0;        // char[128]
  static constexpr uint32_t kReader = 128;      // ZipArchiveState*, open for the life of the program
  static constexpr uint32_t kChecksum = 132;    // uint32, little-endian
  static constexpr uint32_t kEntryCount = 136;  // int32: every directory entry, empty ones included
  static constexpr uint32_t kBuckets = 140;     // ArchiveFileRecord*[1024]: chain heads by HashFileName
  static constexpr uint32_t kFiles = 4236;      // ArchiveFileRecord[entry count]
  static constexpr uint32_t kPathSize = 128;
  static constexpr uint32_t kBucketCount = 1024;
  static constexpr uint32_t kSize = 4240;
};

// 216 bytes, one per directory entry in directory order.
struct ArchiveFileRecord {
  static constexpr uint32_t kName = 0;                // char[80]: lower case, at most 79 characters
  static constexpr uint32_t kUncompressedSize = 80;  // uint32
  static constexpr uint32_t kReaderState = 84;       // the archive reader's 128-byte state at this entry
  static constexpr uint32_t kNextInBucket = 212;     // ArchiveFileRecord*, 0 ends the chain
  static constexpr uint32_t kNameSize = 80;
  static constexpr uint32_t kReaderStateSize = 128;
  static constexpr uint32_t kSize = 216;
};

}  // namespace recomp::engine
