// What the tool's lines say of each problem, worded in this one place: the
// reporter prints them, the listing and the test mode quote them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "names/entry_name.h"
#include "util/status.h"
#include "wave/adpcm_decoder.h"
#include "wave/sound_file.h"
#include "zip/archive_entry.h"
#include "zip/central_directory.h"

namespace zarvok {

// An archive or an input file.
std::string CannotOpenWords(std::string_view reason);  // "...; skipped"
std::string NotZipArchiveWords();
std::string CannotReadWords(std::string_view reason);
std::string NoSoundMarkerWords();
// An input that gives no name to write under (standard input gives none).
std::string NoFileNameWords(bool standard_input);
// A path of the run that names entries of its archives: "to take single
// entries, use -i 'sound/x.wav'".
std::string SingleEntryHintWords(std::string_view pattern);
// -c where its inputs are: how to write them elsewhere or over themselves.
std::string ConvertOverInputWords();
std::string SharedOutputWords(std::string_view output, std::string_view first_input);

// An entry's name: "unsafe name (parent directory)"; `verdict` is not kSafe.
std::string UnsafeNameWords(NameVerdict verdict);

// An entry's data.
std::string EntryProblemWords(const ArchiveEntry& entry);  // entry.problem is not kNone
std::string EncryptedWords();
std::string UnsupportedMethodWords(std::uint16_t method);
std::string ImpossibleSizeWords(std::uint64_t claimed, std::uint64_t compressed);
std::string DamagedDataWords();
std::string CrcMismatchWords(std::uint32_t recorded, std::uint32_t computed);
// A stored entry whose two sizes differ, read as `read_as` bytes.
std::string StoredSizesWords(const StoredSizes& given, std::uint64_t read_as);

// A sound entry's layout fault (layout.fault is not kNone).
std::string SoundFaultWords(const SoundLayout& layout, std::uint64_t entry_size);
std::string BadPredictorWords(const AdpcmFault& fault, std::uint64_t more_blocks = 0);
std::string ShortLastBlockWords(std::uint64_t last_block, std::uint64_t block_header);
std::string UnfitSampleRateWords(std::uint32_t sample_rate);

// Why an operation failed, in the words of a line: the system's reason, or
// what the kind of failure says.
std::string ReasonWords(const Status& status);

// "cannot create the output directory DIR: REASON", the line of a run that
// has nowhere to put its files.
std::string OutputDirectoryFailureWords(std::string_view directory, const Status& status);

// A file or a directory that could not be written or made.
std::string WriteFailureWords(std::string_view path, const Status& status);
std::string DirectoryFailureWords(std::string_view path, std::string_view level,
                                  const Status& status);

// "no central directory; reading the local headers from the start" (or
// "central directory damaged; ..."): how an archive is read without its
// directory. Empty for a directory that was found.
std::string DirectoryFallbackWords(DirectoryState state);

}  // namespace zarvok
