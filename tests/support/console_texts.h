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

// The summary line after an archive's extraction.
inline std::string Summary(const std::string& archive, int files, long bytes, int unsafe = 0,
                           int unsupported = 0, int damaged = 0, int failures = 0) {
  return "zarvok: " + archive + ": " + std::to_string(files) + " sound files written (" +
         std::to_string(bytes) + " bytes); passed over: " + std::to_string(unsafe) +
         " unsafe names, " + std::to_string(unsupported) + " unsupported, " +
         std::to_string(damaged) + " damaged; " + std::to_string(failures) + " write failures\n";
}

// The sample archive's summary: its four sounds, headers included.
inline std::string SampleSummary(const std::string& archive) { return Summary(archive, 4, 111088); }

inline std::string CannotOpenLine(const std::string& path, const std::string& reason) {
  return "zarvok: " + path + ": cannot be opened: " + reason + "; skipped\n";
}

}  // namespace zarvok::testing
