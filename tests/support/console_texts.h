// What the tool prints on standard output and, as message blocks, on
// standard error, as the tests expect it.
#pragma once

#include <cstdio>
#include <initializer_list>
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

// "1 sound file", "2 sound files", "1,234 sound files".
inline std::string Counted(long count, const std::string& one, const std::string& more) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits + " " + (count == 1 ? one : more);
}

// "2196 bytes" below a KiB, "108.5 KiB", "1.2 MiB" above.
inline std::string Size(long bytes) {
  if (bytes < 1024) return Counted(bytes, "byte", "bytes");
  const char* unit = bytes < 1024L * 1024 ? "KiB" : "MiB";
  const double scale = bytes < 1024L * 1024 ? 1024.0 : 1024.0 * 1024;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / scale, unit);
  return text;
}

// "a, b" of the parts that are not empty.
inline std::string Joined(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    text += (text.empty() ? "" : ", ") + part;
  }
  return text;
}

// The counts of an extraction's summary, past its subject; `destination` is
// where the files went ("out/"). Zero counts are left out.
inline std::string SummaryWords(const std::string& destination, int files, long bytes,
                                int unsafe = 0, int unsupported = 0, int damaged = 0,
                                int failures = 0, int crc_mismatches = 0, int others = 0) {
  std::string line = Counted(files, "sound file", "sound files") + " written below " + destination;
  if (bytes > 0) line += " (" + Size(bytes) + ")";
  const auto some = [](int count, const std::string& one, const std::string& more) {
    return count == 0 ? std::string() : Counted(count, one, more);
  };
  const std::string passed = Joined({some(unsafe, "unsafe name", "unsafe names"),
                                     some(unsupported, "unsupported", "unsupported"),
                                     some(damaged, "damaged", "damaged")});
  if (!passed.empty()) line += "; passed over: " + passed;
  const std::string faults = Joined({some(crc_mismatches, "CRC-32 mismatch", "CRC-32 mismatches"),
                                     some(failures, "write failure", "write failures")});
  if (!faults.empty()) line += "; " + faults;
  if (others > 0) line += "; " + Counted(others, "other entry", "other entries") + " not written";
  return line;
}

// The summary line after an archive's extraction.
inline std::string Summary(const std::string& archive, const std::string& destination, int files,
                           long bytes, int unsafe = 0, int unsupported = 0, int damaged = 0,
                           int failures = 0, int crc_mismatches = 0, int others = 0) {
  return "zarvok: " + archive + ": " +
         SummaryWords(destination, files, bytes, unsafe, unsupported, damaged, failures,
                      crc_mismatches, others) +
         "\n";
}

// The sample archive's summary: its four sounds, headers included, and its
// text entry.
inline std::string SampleSummary(const std::string& archive, const std::string& destination) {
  return Summary(archive, destination, 4, 111088, 0, 0, 0, 0, 0, 1);
}

inline std::string CannotOpenLine(const std::string& path, const std::string& reason) {
  return "zarvok: " + path + ": cannot be opened: " + reason + "; skipped\n";
}

}  // namespace zarvok::testing
