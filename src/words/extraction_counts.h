// What one archive's extraction or listing did, counted.
#pragma once

#include <cstdint>

#include "names/name_pattern.h"

namespace zarvok {

struct ExtractionCounts {
  std::uint64_t sound_files_written = 0;
  std::uint64_t bytes_written = 0;  // headers and audio of the files written
  std::uint64_t kept = 0;           // -k, -u: an existing file stayed as it was
  std::uint64_t others = 0;         // entries that are not sounds (folders aside), not written
  std::uint64_t sounds_listed = 0;
  std::uint64_t bytes_listed = 0;  // the sizes of the sound entries listed
  std::uint64_t audio_bytes_listed = 0;
  double seconds_listed = 0;
  std::uint64_t sounds_tested = 0;
  std::uint64_t unsafe_names = 0;
  std::uint64_t unsupported = 0;  // methods other than stored and deflate, encryption
  std::uint64_t damaged = 0;
  std::uint64_t crc_mismatches = 0;
  std::uint64_t write_failures = 0;
  bool read_without_directory = false;  // no usable central directory
  bool archive_changed = false;         // cut short by someone else while it was read
  PatternMatches patterns;              // the names each -i and -x pattern matched
  PatternMatches named_paths;           // the entries each path of the run names

  ExtractionCounts& operator+=(const ExtractionCounts& more) {
    sound_files_written += more.sound_files_written;
    bytes_written += more.bytes_written;
    kept += more.kept;
    others += more.others;
    sounds_listed += more.sounds_listed;
    bytes_listed += more.bytes_listed;
    audio_bytes_listed += more.audio_bytes_listed;
    seconds_listed += more.seconds_listed;
    sounds_tested += more.sounds_tested;
    unsafe_names += more.unsafe_names;
    unsupported += more.unsupported;
    damaged += more.damaged;
    crc_mismatches += more.crc_mismatches;
    write_failures += more.write_failures;
    read_without_directory = read_without_directory || more.read_without_directory;
    archive_changed = archive_changed || more.archive_changed;
    patterns += more.patterns;
    named_paths += more.named_paths;
    return *this;
  }

  // The problems found: each was one line.
  std::uint64_t Problems() const {
    return unsafe_names + unsupported + damaged + crc_mismatches + write_failures +
           (read_without_directory ? 1 : 0) + (archive_changed ? 1 : 0);
  }

  // True when anything was passed over, damaged or not written.
  bool HasProblems() const { return Problems() > 0; }
};

}  // namespace zarvok
