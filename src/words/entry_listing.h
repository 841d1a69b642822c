// The lines of --list (and of --test --json). As text: a header, then one
// tab-separated line per entry, then the archive's total. With --json: one
// JSON object per line (JSON Lines) with the same fields. The columns stay
// as they are; scripts rely on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "words/extraction_counts.h"
#include "zip/archive_entry.h"
#include "zip/entry_time.h"

namespace zarvok {

// Seconds of audio: the frames the audio bytes decode to over the sample
// rate; none when the channel count has no decoding or the rate is 0.
std::optional<double> AudioSeconds(std::uint8_t channel_count, std::uint32_t sample_rate,
                                   std::uint64_t audio_bytes);

enum class ListedKind {
  kSound,
  kOther,       // not a sound entry (listed with -v, tested with -t)
  kPassedOver,  // what extraction would pass over, and why
};

// One entry as its line shows it.
struct ListedEntry {
  std::string_view archive;  // only JSON names it on every line
  std::string_view name;     // in UTF-8, or with bad bytes shown as "\xNN"
  ListedKind kind = ListedKind::kSound;
  std::uint64_t size = 0;  // uncompressed
  std::uint64_t compressed_size = 0;
  std::uint16_t method = 0;
  std::optional<WallClock> time;  // what the file's time will be on the local clock
  // A sound's header fields and the audio bytes present.
  std::uint32_t sample_rate = 0;
  std::uint8_t channel_count = 0;
  std::uint64_t audio_bytes = 0;
  std::string_view reason;                             // why it is passed over
  const std::vector<std::string>* problems = nullptr;  // --test --json: what it found
};

// The entry's own fields (name, sizes, method, the time its file gets, as
// `zone` shows it); the rest is the caller's.
ListedEntry ListedFrom(std::string_view archive, const ArchiveEntry& entry, ListedKind kind,
                       UtcOffsetFunction zone);

// "name  size  method  date  time  rate  channels  duration".
std::string ListingHeader();

// "NAME  SIZE  METHOD  YYYY-MM-DD  HH:MM:SS  RATE  CHANNELS  M:SS.SSS"; "-"
// for what the entry does not have, and a ninth field for an entry that is
// not a sound ("not a sound") or is passed over ("passed over: REASON").
// With `json`, the object of the same fields.
std::string EntryLine(const ListedEntry& entry, bool json);

// The archive's total. As text, under the columns: "ARCHIVE  BYTES  -  -  -
// -  -  H:MM:SS  total: N sound entries", bytes being the sizes of the
// sound entries listed. With `json` the object, which for --test (`tested`)
// counts the sounds tested and the problems.
std::string TotalLine(std::string_view archive, const ExtractionCounts& counts, bool json,
                      bool tested);

// --test --json: a problem of the archive as a whole (its central
// directory, a change under the run), {"archive":...,"kind":"archive",
// "problems":[WHAT]}, so that every problem the total counts has its line.
std::string ArchiveProblemLine(std::string_view archive, std::string_view what);

// A text line of the listing (ListingHeader, EntryLine, TotalLine) as a
// terminal shows it: the same fields in columns, sizes right-aligned and
// grouped ("13,624"), the name last, then the note of the line's ninth field.
// A line without tabs is returned as it is.
std::string ColumnsLine(std::string_view line);

// "m:ss.sss" and "h:mm:ss", rounded to the nearest shown unit.
std::string MinutesText(double seconds);
std::string HoursText(double seconds);

// `text` as a JSON string, quotes included: valid UTF-8 as it is, with '"',
// '\' and control characters escaped; a byte that is not part of valid
// UTF-8 is shown as the four characters "\xNN".
std::string JsonString(std::string_view text);

}  // namespace zarvok
