/*
 * Builds the phrases for problems out of the values that describe them: enum verdicts, a status,
 * sizes and checksums. The functions keep no state and print nothing, so they can be called in any
 * order and the caller puts the phrase into its line. Two switches hold the fixed phrases for
 * names and for entries, and functions further down add an offset or brackets around those. A
 * failed write is worded through ReasonWords, except that a symbolic link gets its own sentence in
 * WriteFailureWords, which DirectoryFailureWords shares.
 */
#include "words/fault_words.h"

#include "util/path.h"
#include "words/hex_digits.h"
#include "words/method_name.h"

namespace zarvok {
namespace {

// Eight digits keep the leading zeros, so 0x1b gives "0000001b" and the two checksums of a
// mismatch have the same width.
std::string Hex32(std::uint32_t value) {
  std::string text;
  AppendHex(value, 8, &text);
  return text;
}

// The view points at a literal, so it outlives the call. The switch has no default label, which
// lets a compiler that checks enum switches point out a new verdict without words; a value outside
// the enum still gets "unsafe".
std::string_view VerdictWords(NameVerdict verdict) {
  switch (verdict) {
    case NameVerdict::kSafe:
      return "safe";
    case NameVerdict::kEmpty:
      return "empty name";
    case NameVerdict::kNotUtf8:
      return "not valid UTF-8";
    case NameVerdict::kAbsolute:
      return "absolute path";
    case NameVerdict::kDriveLetter:
      return "drive letter";
    case NameVerdict::kParentComponent:
      return "parent directory";
    case NameVerdict::kZeroByte:
      return "zero byte in the name";
    case NameVerdict::kColon:
      return "':' in the name";
    case NameVerdict::kDeviceName:
      return "device name in the path";
    case NameVerdict::kReservedCharacter:
      return "character not allowed on Windows";
    case NameVerdict::kTrailingDotOrSpace:
      return "name ending in a dot or a space";
  }
  return "unsafe";
}

// Empty for kNone, so the caller must have a problem to word: EntryProblemWords would otherwise
// end in a bare "at offset N: ".
std::string_view ProblemWords(EntryProblem problem) {
  switch (problem) {
    case EntryProblem::kNone:
      return {};
    case EntryProblem::kTruncated:
      return "entry reaches past the end of the archive";
    case EntryProblem::kBadLocalHeader:
      return "the central directory points at no local header";
    case EntryProblem::kLocalHeaderMismatch:
      return "local header disagrees with the central directory";
    case EntryProblem::kDescriptorNotFound:
      return "sizes left to a data descriptor that cannot be found";
    case EntryProblem::kZip64FieldMissing:
      return "size or offset left to a ZIP64 field that is not there";
    case EntryProblem::kOverlap:
      return "overlaps an earlier entry";
    case EntryProblem::kEncrypted:
      return "encrypted entries are not supported";
  }
  return {};
}

}  // namespace

std::string CannotOpenWords(std::string_view reason) {
  return "cannot be opened: " + std::string(reason) + "; skipped";
}

std::string NotZipArchiveWords() { return "not a ZIP archive (it does not begin with \"PK\")"; }

std::string CannotReadWords(std::string_view reason) {
  return "cannot be read: " + std::string(reason);
}

std::string NoSoundMarkerWords() { return "does not begin with the sound marker; left alone"; }

std::string NoFileNameWords(bool standard_input) {
  return standard_input ? "has no file name to write under; give the entry's path, or use -O"
                        : "has no file name to write under";
}

std::string SingleEntryHintWords(std::string_view pattern) {
  // cmd.exe passes single quotes on as part of the word.
  const char quote = kWindowsFileNames ? '"' : '\'';
  // std::string(1, quote) makes a one-character string; a bare char added to the literal would
  // move a pointer instead of appending. In a POSIX shell the single quotes keep * and ? in the
  // pattern from being expanded.
  return "to take single entries, use -i " + std::string(1, quote) + std::string(pattern) +
         std::string(1, quote);
}

std::string ConvertOverInputWords() {
  return "use -o DIR, or --in-place to replace each file by its converted one";
}

std::string SharedOutputWords(std::string_view output, std::string_view first_input) {
  std::string words = "would be written as ";
  words += output;
  words += ", as ";
  words += first_input;
  words += " is; not written";
  return words;
}

std::string UnsafeNameWords(NameVerdict verdict) {
  return "unsafe name (" + std::string(VerdictWords(verdict)) + ")";
}

std::string EntryProblemWords(const ArchiveEntry& entry) {
  // Encryption is tested first because its phrase carries no offset; the other problems name their
  // place, as in "at offset 512: overlaps an earlier entry".
  if (entry.problem == EntryProblem::kEncrypted) return EncryptedWords();
  return "at offset " + std::to_string(entry.local_offset) + ": " +
         std::string(ProblemWords(entry.problem));
}

// Taken from the same switch, so an encrypted entry reads alike here and through
// EntryProblemWords.
std::string EncryptedWords() { return std::string(ProblemWords(EntryProblem::kEncrypted)); }

std::string UnsupportedMethodWords(std::uint16_t method) {
  return "compression method " + MethodNameAndMaker(method) + " is not supported";
}

std::string ImpossibleSizeWords(std::uint64_t claimed, std::uint64_t compressed) {
  return "claims " + std::to_string(claimed) + " bytes from " + std::to_string(compressed) +
         " compressed ones, more than deflate can give";
}

std::string DamagedDataWords() { return "compressed data are damaged"; }

std::string CrcMismatchWords(std::uint32_t recorded, std::uint32_t computed) {
  return "CRC-32 mismatch (recorded " + Hex32(recorded) + ", computed " + Hex32(computed) + ")";
}

std::string StoredSizesWords(const StoredSizes& given, std::uint64_t read_as) {
  std::string words = "stored entry's sizes differ (compressed " +
                      std::to_string(given.compressed) + ", uncompressed " +
                      std::to_string(given.uncompressed) + "); ";
  // Both branches give the length used. With sizes 100 and 120, confirmed set and read_as 100, the
  // phrase ends "read as the 100 bytes its CRC-32 confirms".
  words += given.confirmed
               ? "read as the " + std::to_string(read_as) + " bytes its CRC-32 confirms"
               : "its CRC-32 confirms neither; read as " + std::to_string(read_as) + " bytes";
  return words;
}

std::string SoundFaultWords(const SoundLayout& layout, std::uint64_t entry_size) {
  switch (layout.fault) {
    case SoundFileFault::kNone:
      return {};
    case SoundFileFault::kShorterThanHeader:
      return "sound entry of " + std::to_string(entry_size) + " bytes is shorter than its header";
    case SoundFileFault::kAudioCutShort:
      // The first number is the audio found, the second the length the sound's own fields claim:
      // 900 and 1000 give "900 of 1000 bytes present".
      return "audio cut short: " + std::to_string(layout.audio_length) + " of " +
             std::to_string(layout.fields.audio_length) + " bytes present";
  }
  return {};
}

std::string BadPredictorWords(const AdpcmFault& fault, std::uint64_t more_blocks) {
  std::string words = "block " + std::to_string(fault.block) + ": predictor index " +
                      std::to_string(fault.predictor) + " is not valid";
  // more_blocks counts the bad blocks beyond the one named, not the total: two bad blocks mean 1
  // here and give "(and 1 more block)", while 0 leaves the note out.
  if (more_blocks > 0) {
    words += " (and " + std::to_string(more_blocks) +
             (more_blocks == 1 ? " more block)" : " more blocks)");
  }
  return words;
}

std::string ShortLastBlockWords(std::uint64_t last_block, std::uint64_t block_header) {
  return "last block of " + std::to_string(last_block) + " bytes is shorter than a block header (" +
         std::to_string(block_header) + " bytes)";
}

std::string UnfitSampleRateWords(std::uint32_t sample_rate) {
  return "sample rate " + std::to_string(sample_rate) +
         " does not fit a 16-bit PCM header; the samples are written all the same";
}

// A link and a file being read have fixed words, and the status's own reason is not used for them.
// The other kinds leave the switch and return that reason unchanged.
std::string ReasonWords(const Status& status) {
  switch (status.kind()) {
    case Status::Kind::kLink:
      return "is a symbolic link";
    case Status::Kind::kBeingRead:
      return "it is a file being read";
    case Status::Kind::kOk:
    case Status::Kind::kFailed:
      break;
  }
  return status.reason();
}

std::string WriteFailureWords(std::string_view path, const Status& status) {
  // A link is settled before ReasonWords, so the line says the path was passed over, not that
  // writing it failed. The path goes in unescaped: Reporter::Line escapes the whole phrase, and a
  // second pass would double backslashes outside Windows.
  if (status.kind() == Status::Kind::kLink) {
    return std::string(path) + " is a symbolic link; passed over";
  }
  return "cannot write " + std::string(path) + ": " + ReasonWords(status);
}

std::string DirectoryFailureWords(std::string_view path, std::string_view level,
                                  const Status& status) {
  // For a link the line names level, the directory at fault, not path. With path "out/a/b.wav" and
  // level "out/a" it reads "out/a is a symbolic link; passed over"; other failures name both,
  // "cannot write out/a/b.wav: cannot create out/a: " and the reason.
  if (status.kind() == Status::Kind::kLink) return WriteFailureWords(level, status);
  return "cannot write " + std::string(path) + ": cannot create " + std::string(level) + ": " +
         ReasonWords(status);
}

std::string DirectoryFallbackWords(DirectoryState state) {
  // Starts with its own "; ", so it joins directly onto either cause.
  constexpr std::string_view kFallback = "; reading the local headers from the start";
  switch (state) {
    case DirectoryState::kFound:
      return {};
    case DirectoryState::kMissing:
      return "no central directory" + std::string(kFallback);
    case DirectoryState::kDamaged:
      return "central directory damaged" + std::string(kFallback);
  }
  return {};
}

// A link gets no separate sentence here: ReasonWords supplies "is a symbolic link" after the
// colon.
std::string OutputDirectoryFailureWords(std::string_view directory, const Status& status) {
  return "cannot create the output directory " + std::string(directory) + ": " +
         ReasonWords(status);
}

}  // namespace zarvok
