// What the tool prints on standard output and, as message blocks, on
// standard error, as the tests expect it.
#pragma once

#include <string>

namespace zarvok::testing {

// The texts of one archive's extraction, after its "Onto" line.
inline constexpr const char* kArchiveProgress =
    "\nPlease wait... analyzing file..."
    "\nExtraction in proccess. It usually takes ~3 mins for one .iwd."
    "\nYou will get a notification message in this window when the current .iwd gets extracted."
    "\n\nDone!";

// The "Done!" box as a block on standard error.
inline constexpr const char* kDoneBox = "\n[Zarvok]\nDone!\n";

inline std::string CannotOpenBox(const std::string& path) {
  return "\n[Zarvok: error] (warning)\nThe file " + path +
         " is broken or used by another application.\nThis file will be skipped.\n";
}

inline std::string NotZipBox(const std::string& path) {
  return "\n[Zarvok] (warning)\nThe file " + path +
         " doesn't seem to be a legit COD:BO .iwd file.\n";
}

// "1 sound file", "2 sound files".
inline std::string Counted(long count, const std::string& one, const std::string& more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

// The summary line after an archive's extraction; `destination` is where the
// files went ("out/").
inline std::string Summary(const std::string& archive, const std::string& destination, int files,
                           long bytes, int unsafe = 0, int unsupported = 0, int damaged = 0,
                           int failures = 0, int crc_mismatches = 0) {
  return "zarvok: " + archive + ": " + Counted(files, "sound file", "sound files") +
         " written below " + destination + " (" + Counted(bytes, "byte", "bytes") +
         "); passed over: " + Counted(unsafe, "unsafe name", "unsafe names") + ", " +
         std::to_string(unsupported) + " unsupported, " + std::to_string(damaged) + " damaged; " +
         Counted(crc_mismatches, "CRC-32 mismatch", "CRC-32 mismatches") + ", " +
         Counted(failures, "write failure", "write failures") + "\n";
}

// The sample archive's summary: its four sounds, headers included.
inline std::string SampleSummary(const std::string& archive, const std::string& destination) {
  return Summary(archive, destination, 4, 111088);
}

inline std::string CannotOpenLine(const std::string& path, const std::string& reason) {
  return "zarvok: " + path + ": cannot be opened: " + reason + "; skipped\n";
}

}  // namespace zarvok::testing
