/*
 * Turns one archive entry, an archive's problem or a run's totals into a single line, either
 * tab-separated text or a JSON object. ListedFrom fills a ListedEntry from the directory's fields,
 * and EntryLine then renders it through TextLine or JsonLine. Text lines keep a fixed field order,
 * name first, which ColumnsLine relies on when it splits them at tabs and realigns them for a
 * terminal. The functions share no mutable state, and no line carries its own line end.
 */
#include "words/entry_listing.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "util/utf8.h"
#include "wave/adpcm_decoder.h"
#include "wave/channel_profile.h"
#include "words/grouped_number.h"
#include "words/hex_digits.h"
#include "words/method_name.h"
#include "words/printable.h"
#include "zip/zip_format.h"

namespace zarvok {
namespace {

// Stands in text lines for a value that is missing, so that no field is left empty; JSON lines use
// null instead.
constexpr char kNone[] = "-";

// The date and time of a wall clock; none for what the clock does not show.
std::optional<std::string> DateText(const std::optional<WallClock>& clock) {
  if (!clock) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof(text), "%04lld-%02d-%02d", static_cast<long long>(clock->year),
                clock->month, clock->day);
  return text;
}

std::string TimeText(const WallClock& clock) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02d:%02d:%02d", clock.hour, clock.minute, clock.second);
  return text;
}

std::string_view KindName(ListedKind kind) {
  switch (kind) {
    case ListedKind::kSound:
      return "sound";
    case ListedKind::kOther:
      return "other";
    case ListedKind::kPassedOver:
      return "passed over";
  }
  // Reached only by a value outside the enumerators, which yields an empty name.
  return {};
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", seconds);
  return text;
}

// Appends `"key":` to a JSON object being built.
void Key(std::string* json, std::string_view key) {
  // A size above 1 means that something already follows the opening brace, so a comma is due. The
  // object must therefore start as exactly "{". The key goes in unescaped, so it has to be a plain
  // literal.
  if (json->size() > 1) *json += ',';
  *json += '"';
  *json += key;
  *json += "\":";
}

// The name, seven fields and, for entries that are not listed sounds, a closing note. The order
// has to match ListingHeader and kColumns.
std::string TextLine(const ListedEntry& entry) {
  const bool sound = entry.kind == ListedKind::kSound;
  const std::optional<std::string> date = DateText(entry.time);
  const std::optional<double> seconds =
      sound ? AudioSeconds(entry.channel_count, entry.sample_rate, entry.audio_bytes)
            : std::nullopt;
  std::string line = Printable(entry.name.empty() ? kNone : entry.name);
  // A date exists only when entry.time does, so testing the date also guards the dereference for
  // the time. The duration can be missing while rate and channels are shown, since AudioSeconds
  // may give nothing for a sound.
  for (const std::string& field :
       {std::to_string(entry.size), MethodName(entry.method), date.value_or(kNone),
        date ? TimeText(*entry.time) : kNone, sound ? std::to_string(entry.sample_rate) : kNone,
        sound ? std::to_string(entry.channel_count) : kNone,
        seconds ? MinutesText(*seconds) : kNone}) {
    line += '\t';
    line += field;
  }
  if (entry.kind == ListedKind::kOther) line += "\tnot a sound";
  if (entry.kind == ListedKind::kPassedOver) {
    line += "\tpassed over: ";
    line += Printable(entry.reason);
  }
  return line;
}

// Every key up to duration is written for each kind, with null where a value does not apply, so
// readers can count on the same shape. Only reason and problems come and go.
std::string JsonLine(const ListedEntry& entry) {
  const bool sound = entry.kind == ListedKind::kSound;
  const std::optional<std::string> date = DateText(entry.time);
  const std::optional<double> seconds =
      sound ? AudioSeconds(entry.channel_count, entry.sample_rate, entry.audio_bytes)
            : std::nullopt;
  std::string json = "{";
  Key(&json, "archive");
  json += JsonString(entry.archive);
  Key(&json, "kind");
  json += JsonString(KindName(entry.kind));
  Key(&json, "name");
  json += JsonString(entry.name);
  Key(&json, "size");
  json += std::to_string(entry.size);
  Key(&json, "compressed_size");
  json += std::to_string(entry.compressed_size);
  Key(&json, "method");
  json += JsonString(MethodName(entry.method));
  Key(&json, "date");
  json += date ? JsonString(*date) : "null";
  Key(&json, "time");
  json += date ? JsonString(TimeText(*entry.time)) : "null";
  Key(&json, "rate");
  json += sound ? std::to_string(entry.sample_rate) : "null";
  Key(&json, "channels");
  json += sound ? std::to_string(entry.channel_count) : "null";
  Key(&json, "audio_bytes");
  json += sound ? std::to_string(entry.audio_bytes) : "null";
  Key(&json, "duration");
  json += seconds ? Seconds(*seconds) : "null";
  if (entry.kind == ListedKind::kPassedOver) {
    Key(&json, "reason");
    json += JsonString(entry.reason);
  }
  // A null pointer leaves the key out, while an empty list is written as [], so the two cases stay
  // distinct for a reader.
  if (entry.problems != nullptr) {
    Key(&json, "problems");
    json += '[';
    for (std::size_t i = 0; i < entry.problems->size(); ++i) {
      if (i > 0) json += ',';
      json += JsonString((*entry.problems)[i]);
    }
    json += ']';
  }
  json += '}';
  return json;
}

// The width of each field before the name on a terminal, and its side.
struct Column {
  std::size_t width;
  bool right;
};
// In the order of TextLine's fields after the name: entry i here describes field i + 1 of a line.
constexpr Column kColumns[] = {
    {13, true},   // size, up to "4,294,967,295"
    {7, false},   // method
    {10, false},  // date
    {8, false},   // time
    {5, true},    // rate
    {8, true},    // channels
    {9, true},    // duration
};

// Width is counted in characters rather than bytes, so UTF-8 text lines up. A field wider than its
// column is kept whole and pushes the rest to the right; the comparison keeps the unsigned
// subtraction from wrapping.
void Pad(std::string* line, std::string_view field, const Column& column) {
  const std::size_t shown = CharacterCount(field);
  const std::size_t blanks = shown < column.width ? column.width - shown : 0;
  if (column.right) line->append(blanks, ' ');
  *line += field;
  if (!column.right) line->append(blanks, ' ');
}

// The value of up to 19 digits, which always fits.
std::uint64_t DigitsValue(std::string_view digits) {
  std::uint64_t value = 0;
  for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

// Empty text is refused, as DigitsValue would turn it into 0.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::optional<double> AudioSeconds(std::uint8_t channel_count, std::uint32_t sample_rate,
                                   std::uint64_t audio_bytes) {
  // Without a channel profile the frames cannot be counted, and a rate of 0 would divide by zero;
  // both give no duration.
  if (FindChannelProfile(channel_count) == nullptr || sample_rate == 0) return std::nullopt;
  return static_cast<double>(AdpcmFrameCount(channel_count, audio_bytes)) / sample_rate;
}

// Channel count, sample rate, audio bytes, reason and problems are not set here, so a caller
// listing a sound or a passed-over entry must add them before calling EntryLine.
ListedEntry ListedFrom(std::string_view archive, const ArchiveEntry& entry, ListedKind kind,
                       UtcOffsetFunction zone) {
  ListedEntry listed;
  listed.archive = archive;
  listed.name = entry.name;
  listed.kind = kind;
  listed.size = entry.uncompressed_size;
  listed.compressed_size = entry.stored_size;
  listed.method = entry.method;
  // The same zone serves both steps, to find the instant and to show it on a clock. Without a
  // modification time, listed.time stays unset and the line shows no date or time.
  if (const std::optional<UnixTime> time = ModificationTime(entry, zone)) {
    listed.time = LocalWallClock(*time, zone);
  }
  return listed;
}

std::string ListingHeader() { return "name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration"; }

std::string EntryLine(const ListedEntry& entry, bool json) {
  return json ? JsonLine(entry) : TextLine(entry);
}

// The problem is wrapped in an array of one, so that problems has the same form as in an entry's
// JSON line.
std::string ArchiveProblemLine(std::string_view archive, std::string_view what) {
  std::string line = "{";
  Key(&line, "archive");
  line += JsonString(archive);
  Key(&line, "kind");
  line += "\"archive\"";
  Key(&line, "problems");
  line += '[';
  line += JsonString(what);
  return line + "]}";
}

std::string TotalLine(std::string_view archive, const ExtractionCounts& counts, bool json,
                      bool tested) {
  if (json) {
    std::string line = "{";
    Key(&line, "archive");
    line += JsonString(archive);
    Key(&line, "kind");
    line += "\"total\"";
    if (tested) {
      Key(&line, "sound_entries");
      line += std::to_string(counts.sounds_tested);
      Key(&line, "problems");
      line += std::to_string(counts.Problems());
    } else {
      Key(&line, "sound_entries");
      line += std::to_string(counts.sounds_listed);
      Key(&line, "size");
      line += std::to_string(counts.bytes_listed);
      Key(&line, "duration");
      line += Seconds(counts.seconds_listed);
    }
    return line + "}";
  }
  std::string line = PrintablePath(archive);
  line += '\t' + std::to_string(counts.bytes_listed);
  // Five dashes fill method, date, time, rate and channels, which puts the total duration in the
  // same column as the entries' durations.
  for (int i = 0; i < 5; ++i) line += "\t-";
  line += '\t' + HoursText(counts.seconds_listed);
  line += "\ttotal: " + std::to_string(counts.sounds_listed) +
          (counts.sounds_listed == 1 ? " sound entry" : " sound entries");
  return line;
}

// Moves the name behind the padded columns, where its length cannot disturb them, and puts any
// note after it. ListingHeader passes through as well, its words padded like values.
std::string ColumnsLine(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  // A line with fewer than eight fields is not in the listing's layout and is returned unchanged.
  if (fields.size() < 1 + std::size(kColumns)) return std::string(line);
  std::string shown;
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    const std::string_view field = fields[i + 1];
    // Sizes grouped as every count the tool prints.
    const std::string grouped = i == 0 && AllDigits(field) && field.size() < 20
                                    ? GroupedNumber(DigitsValue(field))
                                    : std::string(field);
    Pad(&shown, grouped, kColumns[i]);
    shown += "  ";
  }
  shown += fields[0];
  for (std::size_t i = 1 + std::size(kColumns); i < fields.size(); ++i) {
    shown += "  ";
    shown += fields[i];
  }
  return shown;
}

std::string MinutesText(double seconds) {
  // Rounding comes before the split, so a carry reaches the minutes: 59.9996 seconds become 60000
  // ms and show as 1:00.000, never 0:60.000.
  const auto milliseconds = static_cast<std::uint64_t>(std::llround(seconds * 1000));
  char text[48];
  std::snprintf(
      text, sizeof(text), "%llu:%02u.%03u", static_cast<unsigned long long>(milliseconds / 60000),
      static_cast<unsigned>(milliseconds / 1000 % 60), static_cast<unsigned>(milliseconds % 1000));
  return text;
}

std::string HoursText(double seconds) {
  // Rounded to whole seconds first, for the same carry: 3725.6 becomes 3726 and shows as 1:02:06.
  const auto whole = static_cast<std::uint64_t>(std::llround(seconds));
  char text[48];
  std::snprintf(text, sizeof(text), "%llu:%02u:%02u", static_cast<unsigned long long>(whole / 3600),
                static_cast<unsigned>(whole / 60 % 60), static_cast<unsigned>(whole % 60));
  return text;
}

std::string JsonString(std::string_view text) {
  // Validity is judged for the whole text, so a single bad byte makes all bytes from 0x80 up
  // appear as escapes, even those of well-formed characters.
  const bool valid = IsValidUtf8(text);
  std::string json = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\t') {
      json += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      json += "\\u00";
      AppendHex(byte, 2, &json);
    } else if (byte >= 0x80 && !valid) {
      // Two backslashes are written, so the JSON stays valid and a parser hands back a visible
      // escape: byte 0x82 is read as \x82.
      json += "\\\\x";
      AppendHex(byte, 2, &json);
    } else {
      json += c;
    }
  }
  json += '"';
  return json;
}

}  // namespace zarvok
