/*
 * Archives are built in memory with ZipWriter, often damaged by patching bytes at known ZIP
 * offsets, and run through ExtractArchive against a fake disk and a recording console. The fixture
 * turns its member settings into an ExtractionSetup at the moment of the call, so a test must set
 * them before it extracts. Results are then read from three places: the files and calls the fake
 * disk recorded, the texts the console recorded, and the counts in the returned ArchiveResult.
 * Disk and console live as long as the test, so a test that extracts more than once has to reset
 * or clear what it checks. Expected sizes and offsets follow from the formats: a 2096-byte sound
 * header before the audio, 30 bytes plus the name for a local header, 46 plus the name for a
 * central record.
 */
#include "extract/extract_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samplekit/sound_entry.h"
#include "samplekit/zip_writer.h"
#include "support/archive_bytes.h"
#include "support/console_texts.h"
#include "support/expected_wave.h"
#include "support/fake_disk.h"
#include "support/sample_files.h"
#include "util/coding.h"

namespace zarvok {
namespace {

using samplekit::Descriptor;
using samplekit::ZipWriter;
using testing::FakeDisk;
using testing::RecordingConsole;
using testing::Text;

constexpr const char* kRoot = "/out";
constexpr const char* kProgress = testing::kArchiveProgress;

// With the default length an entry is 2096 + 64 = 2160 bytes, the size that the listings and
// offsets below count on. The constant fill makes files differ by channel count and length, not by
// audio.
std::vector<std::uint8_t> Sound(std::uint8_t channels = 2, std::uint32_t length = 64) {
  return testing::FilledSound(channels, length, 0x5A);
}

class ExtractArchiveTest : public ::testing::Test {
 protected:
  // Puts the archive on the fake disk under the given path, then extracts it with the current
  // member settings. Neither disk nor console is reset here, so a second call in one test adds to
  // what the first recorded.
  ArchiveResult Extract(const std::vector<std::uint8_t>& archive,
                        const std::string& path = "a.iwd") {
    disk_.inputs[path] = archive;
    ExtractionSetup setup{kRoot, &disk_, &console_};
    setup.mode = setup_mode_;
    // The setup takes the filter's address, so the filter has to outlive the ExtractArchive call;
    // both are locals of this function.
    EntryFilter filter(includes_, excludes_);
    setup.filter = &filter;
    setup.show_progress = show_progress_;
    setup.existing = existing_;
    return ExtractArchive(path, setup);
  }

  // Names come in the order of the disk's container, which is by path and not by time of writing:
  // root.wav is added last below yet expected first. Files a test placed on the disk beforehand
  // are included too.
  std::vector<std::string> WrittenFiles() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : disk_.files) names.push_back(name);
    return names;
  }

  FakeDisk disk_;
  RecordingConsole console_;
  // From here on the members are settings, copied into the setup on each Extract. The defaults
  // write files, filter nothing by pattern, show no status line and replace what exists.
  ExtractionMode setup_mode_ = ExtractionMode::kWrite;
  std::vector<std::string> includes_;
  std::vector<std::string> excludes_;
  bool show_progress_ = false;
  ExistingFile existing_ = ExistingFile::kReplace;
};

TEST_F(ExtractArchiveTest, ArchiveWithoutSoundsWritesOnlyTheProgressTexts) {
  ZipWriter zip;
  zip.Add("readme.txt", Text("nothing here"));
  ArchiveResult result = Extract(zip.Finish());
  EXPECT_EQ(result.outcome, ArchiveOutcome::kExtracted);
  EXPECT_EQ(console_.progress, kProgress);
  // No directory is made until there is a file to put into it, so an archive without sounds leaves
  // the disk untouched and still counts as extracted.
  EXPECT_TRUE(disk_.directory_calls.empty());
  EXPECT_TRUE(disk_.write_calls.empty());
  EXPECT_TRUE(console_.reports.empty());
  EXPECT_TRUE(console_.messages.empty());
}

TEST_F(ExtractArchiveTest, EverySoundEntryIsWrittenWhateverStandsBetween) {
  ZipWriter zip;
  zip.Add("readme.txt", Text("not a sound, and before the sounds"));
  zip.Add("sound/a.wav", Sound(2), {.extra = {0x55, 0x54, 0x05, 0x00, 1, 2, 3, 4, 5}});
  std::vector<std::uint8_t> tricky = Sound(1);
  // Ten bytes that look like file names, placed inside the audio eight bytes before its end. A
  // search of the raw bytes for names would stumble here; following the headers and their sizes
  // does not.
  const std::string pattern = ".wav\x01.wav\x01";
  tricky.insert(tricky.end() - 8, pattern.begin(), pattern.end());
  zip.Add("sound/b.wav", tricky);
  // The output name ends in v whatever letter the stored one had: odd.abc is written as odd.abv,
  // while a .wav name stays as it is.
  zip.Add("sound/odd.abc", Sound(1));
  zip.Add("root.wav", Sound(2));
  ArchiveResult result = Extract(zip.Finish());
  EXPECT_EQ(WrittenFiles(), (std::vector<std::string>{"/out/root.wav", "/out/sound/a.wav",
                                                      "/out/sound/b.wav", "/out/sound/odd.abv"}));
  EXPECT_EQ(disk_.files.at("/out/sound/a.wav"), testing::ExpectedFileFor(Sound(2)));
  EXPECT_EQ(result.counts.sound_files_written, 4U);
  // Three files share sound/, which is opened once, and root.wav asks for no directory because it
  // lies directly in the root.
  EXPECT_EQ(disk_.directory_calls, std::vector<std::string>{"/out/sound"});
}

// sound/A, left and come back to, is not opened again.
TEST_F(ExtractArchiveTest, DirectoryChainIsBuiltOncePerDirectory) {
  ZipWriter zip;
  zip.Add("sound/a/b/one.wav", Sound());
  zip.Add("sound/a/b/two.wav", Sound());
  zip.Add("sound/A/x.wav", Sound());
  zip.Add("sound/B/x.wav", Sound());
  zip.Add("sound/A/y.wav", Sound());
  zip.Add("sound//deep///z.wav", Sound());
  Extract(zip.Finish());
  // A directory not yet used as a target is walked from the top, which is why /out/sound recurs
  // for A, B and deep. A target already open costs no call, as with two.wav and A/y.wav. Names are
  // compared with case, so a and A are two directories, and repeated slashes count as one.
  EXPECT_EQ(disk_.directory_calls,
            (std::vector<std::string>{"/out/sound", "/out/sound/a", "/out/sound/a/b", "/out/sound",
                                      "/out/sound/A", "/out/sound", "/out/sound/B", "/out/sound",
                                      "/out/sound/deep"}));
  EXPECT_EQ(disk_.write_calls.size(), 6U);
}

// More directories than a few hundred, each come back to after all the
// others, as an archive packed by another key than the path holds them:
// every one stays open for the run, not walked again on each return.
TEST_F(ExtractArchiveTest, DirectoriesTakenInTurnAreEachOpenedOnce) {
  constexpr int kDirectories = 400;
  ZipWriter zip;
  // The round is the outer loop, so each directory is returned to only after the 399 others. A
  // cache that kept just the recent ones would open them again in rounds two and three.
  for (int round = 0; round < 3; ++round) {
    for (int d = 0; d < kDirectories; ++d) {
      zip.Add("s/" + std::to_string(d) + "/" + std::to_string(round) + ".wav", Sound(1, 8));
    }
  }
  const ArchiveResult result = Extract(zip.Finish());
  EXPECT_EQ(result.counts.sound_files_written, 3U * kDirectories);
  // 1200 files but 400 openings, one for each numbered directory; the shared parent s is not among
  // them.
  EXPECT_EQ(disk_.opened_directories.size(), static_cast<std::size_t>(kDirectories));
}

TEST_F(ExtractArchiveTest, AChainThatCannotBeMadeStopsAndIsNotRetried) {
  disk_.refused_directories.insert("/out/sound/bad");
  ZipWriter zip;
  zip.Add("sound/bad/deep/one.wav", Sound());
  zip.Add("sound/bad/deep/two.wav", Sound());
  Extract(zip.Finish());
  // The walk stops at the first directory that fails, so deep is not attempted. The failure is
  // remembered: two.wav causes no further call, yet gets its own report with the same cause.
  EXPECT_EQ(disk_.directory_calls, (std::vector<std::string>{"/out/sound", "/out/sound/bad"}));
  EXPECT_TRUE(disk_.write_calls.empty());
  EXPECT_EQ(console_.reports,
            (std::vector<std::string>{
                "zarvok: a.iwd: sound/bad/deep/one.wav: cannot write /out/sound/bad/deep/one.wav: "
                "cannot create /out/sound/bad: Permission denied",
                "zarvok: a.iwd: sound/bad/deep/two.wav: cannot write /out/sound/bad/deep/two.wav: "
                "cannot create /out/sound/bad: Permission denied"}));
}

// Refused names must leave no trace on the disk, not even a directory. sound\..\x.wav would
// resolve to a place inside the root and is refused all the same: the parent component is enough,
// and a backslash separates components just as a slash does.
TEST_F(ExtractArchiveTest, UnsafeNamesArePassedOverWithTheirReasonAndTheWalkGoesOn) {
  ZipWriter zip;
  for (const char* name :
       {"../x.wav", "sound/../../x.wav", "C:x.wav", "/x.wav", "\\x.wav", "sound\\..\\x.wav"}) {
    zip.Add(name, Sound());
  }
  // The length is given because construction from a plain C string would stop at the zero byte. It
  // is 7 for "sound/a", 1 for the zero and 5 for "b.wav", 13 in all.
  zip.Add(std::string("sound/a\0b.wav", 13), Sound());
  zip.Add("sound/safe.wav", Sound());
  ArchiveResult result = Extract(zip.Finish());
  EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"/out/sound/safe.wav"});
  EXPECT_EQ(disk_.directory_calls, std::vector<std::string>{"/out/sound"});
  // Six names from the loop and the one with the zero byte.
  EXPECT_EQ(result.counts.unsafe_names, 7U);
  EXPECT_EQ(console_.reports,
            (std::vector<std::string>{
                "zarvok: a.iwd: ../x.wav: unsafe name (parent directory); passed over",
                "zarvok: a.iwd: sound/../../x.wav: unsafe name (parent directory); passed over",
                "zarvok: a.iwd: C:x.wav: unsafe name (drive letter); passed over",
                "zarvok: a.iwd: /x.wav: unsafe name (absolute path); passed over",
                // A backslash is shown doubled: "\\x.wav" is no byte escape.
                "zarvok: a.iwd: \\\\x.wav: unsafe name (absolute path); passed over",
                "zarvok: a.iwd: sound\\\\..\\\\x.wav: unsafe name (parent directory); passed over",
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split
                "zarvok: a.iwd: sound/a\\x00b.wav: unsafe name (zero byte in the name); "
                "passed over",
            }));
}

TEST_F(ExtractArchiveTest, AFailedWriteIsReportedAndTheNextEntryStillWritten) {
  // The fake disk fails this one path, so the directory is opened normally and the error arises at
  // the file itself. It must be counted as a write failure and must not end the run.
  disk_.refused_files.insert("/out/sound/full.wav");
  ZipWriter zip;
  zip.Add("sound/full.wav", Sound());
  zip.Add("sound/next.wav", Sound());
  ArchiveResult result = Extract(zip.Finish());
  EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"/out/sound/next.wav"});
  ASSERT_EQ(console_.reports.size(), 1U);
  EXPECT_EQ(console_.reports[0],
            "zarvok: a.iwd: sound/full.wav: cannot write /out/sound/full.wav: "
            "No space left on device");
  EXPECT_EQ(result.counts.write_failures, 1U);
}

TEST_F(ExtractArchiveTest, DamagedEntriesAreNamedAndWhatIsWholeIsWritten) {
  ZipWriter zip;
  zip.Add("sound/whole.wav", Sound());
  std::vector<std::uint8_t> short_header = Sound();
  // 2000 bytes cannot hold the 2096-byte header, so there is no format to write a file from and
  // the entry yields nothing.
  short_header.resize(2000);
  zip.Add("sound/stub.wav", short_header);
  std::vector<std::uint8_t> cut_audio = Sound(2, 100);
  // The header still claims 100 bytes of audio while 40 remain. The ZIP sizes are consistent here;
  // the shortage shows only against the sound header.
  cut_audio.resize(2096 + 40);
  zip.Add("sound/cut.wav", cut_audio);
  // The archive's end cuts the last entry's audio: written as far as it goes.
  zip.Add("sound/last.wav", Sound());
  // The local part has no directory behind it, so cutting ten bytes takes them from the last
  // entry's audio: 64 - 10 = 54 bytes are left. The missing directory also forces the walk over
  // the local headers.
  std::vector<std::uint8_t> archive = zip.LocalPart();
  archive.resize(archive.size() - 10);
  ArchiveResult result = Extract(archive);

  EXPECT_EQ(WrittenFiles(), (std::vector<std::string>{"/out/sound/cut.wav", "/out/sound/last.wav",
                                                      "/out/sound/whole.wav"}));
  EXPECT_EQ(disk_.files.at("/out/sound/cut.wav").size(), 2096U + 40U);
  EXPECT_EQ(disk_.files.at("/out/sound/last.wav").size(), 2096U + 54U);
  EXPECT_EQ(
      console_.reports,
      (std::vector<std::string>{
          "zarvok: a.iwd: no central directory; reading the local headers from the start",
          "zarvok: a.iwd: sound/stub.wav: sound entry of 2000 bytes is shorter than its "
          "header; nothing written",
          "zarvok: a.iwd: sound/cut.wav: audio cut short: 40 of 100 bytes present; wrote those",
          "zarvok: a.iwd: sound/last.wav: audio cut short: 54 of 64 bytes present; wrote those"}));
  // The stub and the two cut sounds. The absent central directory is reported but does not add to
  // this count.
  EXPECT_EQ(result.counts.damaged, 3U);
  EXPECT_EQ(console_.progress, kProgress);
}

// A descriptor puts sizes behind the data, so a walk without the directory has to find where the
// data end by other means. The optional signature makes the descriptor four bytes longer, and
// after.wav shows that both forms are stepped over correctly: a wrong length would misplace its
// header.
TEST_F(ExtractArchiveTest, DataDescriptorsGiveTheSizesWithOrWithoutTheDirectory) {
  ZipWriter zip;
  zip.Add("sound/first.wav", Sound(1, 300));
  zip.Add("sound/streamed.wav", Sound(2, 400), {.descriptor = Descriptor::kWithSignature});
  zip.Add("sound/packed.wav", Sound(1, 500),
          {.method = 8, .descriptor = Descriptor::kWithoutSignature});
  zip.Add("sound/after.wav", Sound(2, 600));
  for (const std::vector<std::uint8_t>& archive : {zip.Finish(), zip.LocalPart()}) {
    // Without this the second pass would find the first pass's files and succeed even if it wrote
    // nothing.
    disk_.files.clear();
    Extract(archive);
    EXPECT_EQ(disk_.files.at("/out/sound/first.wav"), testing::ExpectedFileFor(Sound(1, 300)));
    EXPECT_EQ(disk_.files.at("/out/sound/streamed.wav"), testing::ExpectedFileFor(Sound(2, 400)));
    EXPECT_EQ(disk_.files.at("/out/sound/packed.wav"), testing::ExpectedFileFor(Sound(1, 500)));
    EXPECT_EQ(disk_.files.at("/out/sound/after.wav"), testing::ExpectedFileFor(Sound(2, 600)));
  }
}

TEST_F(ExtractArchiveTest, DeflatedSoundsAreWrittenAsStoredOnesWouldBe) {
  ZipWriter zip;
  zip.Add("sound/packed.wav", Sound(2, 5000), {.method = 8});
  zip.Add("sound/text.txt", Text("deflated, not a sound"), {.method = 8});
  zip.Add("sound/bzip2.wav", Sound(), {.method = 12});
  ArchiveResult result = Extract(zip.Finish());
  // The packed text is passed over in silence because it is not a sound; the bzip2 entry is one,
  // so its unsupported method has to be reported.
  EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"/out/sound/packed.wav"});
  EXPECT_EQ(disk_.files.at("/out/sound/packed.wav"), testing::ExpectedFileFor(Sound(2, 5000)));
  EXPECT_EQ(console_.reports,
            std::vector<std::string>{"zarvok: a.iwd: sound/bzip2.wav: compression method 12 "
                                     "(bzip2) is not supported; passed over"});
  EXPECT_EQ(result.counts.unsupported, 1U);
}

// Offset of the central record of entry `index`, all names being `name_length` long.
std::size_t CentralRecord(const std::vector<std::uint8_t>& archive, std::size_t index,
                          std::size_t name_length) {
  // A central record is 46 fixed bytes plus the name, which holds as long as the records before it
  // carry no extra field or comment. With 11-letter names, record 1 starts 57 bytes after the
  // directory does.
  return testing::DirectoryOffset(archive) + index * (46 + name_length);
}

TEST_F(ExtractArchiveTest, DamagedDeflateDataAndImpossibleSizesArePassedOver) {
  ZipWriter zip;
  zip.Add("sound/broken.wav", Sound(2, 5000), {.method = 8});
  zip.Add("sound/bombed.wav", Sound(2, 5000), {.method = 8});
  zip.Add("sound/finely.wav", Sound(1, 100), {.method = 8});
  std::vector<std::uint8_t> archive = zip.Finish();
  // The first local header is 30 bytes plus a 16-letter name, so this inverts the very first byte
  // of the compressed data.
  archive[30 + 16] ^= 0xFF;  // into the first entry's deflate stream
  // An impossible size that both headers give.
  const std::size_t bombed = CentralRecord(archive, 1, 16);
  // Offset 24 of a central record is the uncompressed size and offset 42 the position of the local
  // header, where the same size stands at offset 22. Both are changed alike so that the test
  // reaches the check on the size itself and not the one for disagreeing headers. Deflate expands
  // at most about 1032 times, far too little to make 2147483647 bytes from this entry.
  EncodeFixed32(&archive[bombed + 24], 0x7FFFFFFF);
  EncodeFixed32(&archive[DecodeFixed32(&archive[bombed + 42]) + 22], 0x7FFFFFFF);
  ArchiveResult result = Extract(archive);
  // The third entry is found through its own header, so the damage before it does not carry over.
  EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"/out/sound/finely.wav"});
  ASSERT_EQ(console_.reports.size(), 2U);
  EXPECT_EQ(console_.reports[0],
            "zarvok: a.iwd: sound/broken.wav: compressed data are damaged; passed over");
  EXPECT_NE(console_.reports[1].find("sound/bombed.wav: claims 2147483647 bytes from "),
            std::string::npos);
  EXPECT_EQ(result.counts.damaged, 2U);
}

TEST_F(ExtractArchiveTest, CrcMismatchIsReportedAndTheFileStillWritten) {
  ZipWriter zip;
  zip.Add("sound/bad.wav", Sound(), {.crc32 = 0x12345678});
  zip.Add("sound/good.wav", Sound());
  ArchiveResult result = Extract(zip.Finish());
  EXPECT_EQ(disk_.files.at("/out/sound/bad.wav"), testing::ExpectedFileFor(Sound()));
  ASSERT_EQ(console_.reports.size(), 1U);
  // The first 66 characters end just before the computed checksum, which is left out of the
  // comparison.
  EXPECT_EQ(console_.reports[0].substr(0, 66),
            "zarvok: a.iwd: sound/bad.wav: CRC-32 mismatch (recorded 12345678, ");
  EXPECT_EQ(result.counts.crc_mismatches, 1U);
  // The mismatching file counts in both places: as a CRC mismatch and as a file written.
  EXPECT_EQ(result.counts.sound_files_written, 2U);
}

TEST_F(ExtractArchiveTest, DirectoryPointingOutsideTheFileFallsBackToTheWalk) {
  ZipWriter zip;
  zip.Add("sound/a.wav", Sound(1));
  zip.Add("sound/b.wav", Sound(2));
  std::vector<std::uint8_t> archive = zip.Finish();
  // An offset far past the end of the file, yet not 0xFFFFFFFF, which would mean that the real
  // value stands in a ZIP64 record.
  EncodeFixed32(&archive[testing::EndRecordOffset(archive) + zip::end_record::kDirectoryOffset],
                0xFFFFFF00);
  Extract(archive);
  EXPECT_EQ(WrittenFiles(), (std::vector<std::string>{"/out/sound/a.wav", "/out/sound/b.wav"}));
  EXPECT_EQ(
      console_.reports,
      std::vector<std::string>{
          "zarvok: a.iwd: central directory damaged; reading the local headers from the start"});
}

// Sound entries that a damaged central directory would lose: each is
// written, from the local header, and the damage named; status 1.
TEST_F(ExtractArchiveTest, DamageInTheCentralDirectoryIsNamedAndTheSoundsStillWritten) {
  // The lambdas capture nothing and so convert to the plain function pointer; `what` names the
  // case when an expectation fails.
  struct DamageCase {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>*);
    std::vector<std::string> reports;
  };
  // The first two cases damage one record, and that entry alone is read by its local header; the
  // last two make the whole directory unusable. Offset 2201 is where the second entry starts: 30 +
  // 11 for the first header and name, then 2160 bytes of sound.
  const DamageCase cases[] = {
      {"a stored entry's compressed size 0 in the directory",
       [](std::vector<std::uint8_t>* a) { EncodeFixed32(&(*a)[CentralRecord(*a, 1, 11) + 20], 0); },
       {"zarvok: a.iwd: sound/b.wav: at offset 2201: local header disagrees with the central "
        "directory (sizes); read by the local header"}},
      {"a name and method the directory gives otherwise",
       [](std::vector<std::uint8_t>* a) {
         // The letter at 46 + 6 is the one after "sound/", so the directory now says sound/X.wav,
         // and offset 10 claims method 8 for stored data. The file must still come out as b.wav
         // with its stored bytes.
         const std::size_t record = CentralRecord(*a, 1, 11);
         (*a)[record + 46 + 6] = 'X';
         EncodeFixed16(&(*a)[record + 10], 8);
       },
       {"zarvok: a.iwd: sound/b.wav: at offset 2201: local header disagrees with the central "
        "directory (name, method); read by the local header"}},
      {"an end record that counts no entries",
       [](std::vector<std::uint8_t>* a) {
         // Offsets 8 and 10 hold the entry counts for this disk and in total. Both become zero
         // while two records still stand in the directory.
         EncodeFixed16(&(*a)[testing::EndRecordOffset(*a) + 8], 0);
         EncodeFixed16(&(*a)[testing::EndRecordOffset(*a) + 10], 0);
       },
       {"zarvok: a.iwd: central directory damaged; reading the local headers from the start"}},
      {"an end record that counts one entry of two",
       [](std::vector<std::uint8_t>* a) {
         EncodeFixed16(&(*a)[testing::EndRecordOffset(*a) + 10], 1);
       },
       {"zarvok: a.iwd: central directory damaged; reading the local headers from the start"}},
  };
  for (const DamageCase& c : cases) {
    // Files and reports of the case before would otherwise meet this case's expectations. Extract
    // puts the input back on the new disk.
    disk_ = FakeDisk();
    console_ = RecordingConsole();
    ZipWriter zip;
    zip.Add("sound/a.wav", Sound(1));
    zip.Add("sound/b.wav", Sound(2));
    std::vector<std::uint8_t> archive = zip.Finish();
    c.damage(&archive);
    ArchiveResult result = Extract(archive);
    EXPECT_EQ(WrittenFiles(), (std::vector<std::string>{"/out/sound/a.wav", "/out/sound/b.wav"}))
        << c.what;
    EXPECT_EQ(disk_.files["/out/sound/b.wav"], testing::ExpectedFileFor(Sound(2))) << c.what;
    EXPECT_EQ(console_.reports, c.reports) << c.what;
    // Recovering the sound completely does not make the run free of problems; the damage still has
    // to show in the counts.
    EXPECT_TRUE(result.counts.HasProblems()) << c.what;
  }
}

TEST_F(ExtractArchiveTest, EncryptedEntriesAndMissingZip64FieldsAreNamedAndPassedOver) {
  ZipWriter zip;
  zip.Add("sound/secret.wav", Sound(), {.flags = 0x0001});
  zip.Add("sound/hugely.wav", Sound());
  zip.Add("sound/opened.wav", Sound());
  std::vector<std::uint8_t> archive = zip.Finish();
  // The ZIP64 marker with no ZIP64 block to hold the size.
  EncodeFixed32(&archive[CentralRecord(archive, 1, 16) + 20], 0xFFFFFFFF);
  ArchiveResult result = Extract(archive);
  EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"/out/sound/opened.wav"});
  // The second entry starts at 30 + 16 + 2160 = 2206. The two refusals are counted apart:
  // encryption as unsupported, the missing ZIP64 field as damage.
  EXPECT_EQ(console_.reports,
            (std::vector<std::string>{
                "zarvok: a.iwd: sound/secret.wav: encrypted entries are not supported; passed over",
                "zarvok: a.iwd: sound/hugely.wav: at offset 2206: size or offset left to a ZIP64 "
                "field that is not there; passed over"}));
  EXPECT_EQ(result.counts.unsupported, 1U);
  EXPECT_EQ(result.counts.damaged, 1U);
}

TEST_F(ExtractArchiveTest, EntriesOverlappingAnEarlierOneArePassedOverAsDamage) {
  ZipWriter zip;
  zip.Add("sound/once.wav", Sound());
  // Adds another directory record for the same local entry, so three records point at offset 0.
  // The first is taken and the two repeats overlap it.
  zip.ListAgain(0);
  zip.ListAgain(0);
  ArchiveResult result = Extract(zip.Finish());
  EXPECT_EQ(WrittenFiles(), std::vector<std::string>{"/out/sound/once.wav"});
  const std::string overlap =
      "zarvok: a.iwd: sound/once.wav: at offset 0: overlaps an earlier entry; passed over";
  EXPECT_EQ(console_.reports, (std::vector<std::string>{overlap, overlap}));
  EXPECT_EQ(result.counts.damaged, 2U);
  EXPECT_EQ(result.counts.sound_files_written, 1U);
}

TEST_F(ExtractArchiveTest, ArchiveThatCannotBeOpenedGetsOnlyTheWarningBox) {
  ExtractionSetup setup{kRoot, &disk_, &console_};
  // Called directly, since Extract would put the file on the disk. The percent signs in the name
  // must reach the message unchanged, which fails if the name is ever used as a format string.
  ArchiveResult result = ExtractArchive("missing %s %d.iwd", setup);
  EXPECT_EQ(result.outcome, ArchiveOutcome::kCannotOpen);
  ASSERT_EQ(console_.messages.size(), 1U);
  EXPECT_EQ(console_.messages[0].text,
            "The file missing %s %d.iwd is broken or used by another application.\n"
            "This file will be skipped.");
  EXPECT_EQ(console_.messages[0].caption, "Zarvok: error");
  EXPECT_EQ(console_.messages[0].style, MessageStyle::kWarning);
  EXPECT_EQ(console_.progress, "");
}

TEST_F(ExtractArchiveTest, FileThatIsNotAZipArchiveIsRefused) {
  // An empty file, one byte and a wrong signature: the first two check that content shorter than a
  // signature is refused like any other. These files do open, so the outcome and caption differ
  // from those of a file that cannot be opened.
  for (const std::string& content : {std::string(""), std::string("P"), std::string("MZ\x90")}) {
    RecordingConsole console;
    disk_.inputs["b.iwd"] = Text(content);
    ExtractionSetup setup{kRoot, &disk_, &console};
    EXPECT_EQ(ExtractArchive("b.iwd", setup).outcome, ArchiveOutcome::kNotZipArchive);
    ASSERT_EQ(console.messages.size(), 1U);
    EXPECT_EQ(console.messages[0].text,
              "The file b.iwd doesn't seem to be a legit COD:BO .iwd file.");
    EXPECT_EQ(console.messages[0].caption, "Zarvok");
    EXPECT_EQ(console.messages[0].style, MessageStyle::kWarning);
    EXPECT_EQ(console.progress, "");
  }
}

TEST_F(ExtractArchiveTest, ListingNamesEverySoundAndWhatWouldBePassedOver) {
  ZipWriter zip;
  zip.Add("readme.txt", Text("not listed"));
  // The audio sizes are chosen around the duration arithmetic. 45133 bytes per channel make
  // exactly 4 seconds, or 11283.25 bytes a second; the 11283 bytes of the mono entry fall just
  // short of one second and are shown as 0.999, cut and not rounded.
  zip.Add("sound/a/stereo.wav", Sound(2, 2 * 45133));
  zip.Add("sound/b/mono.abc", Sound(1, 22566 / 2));
  zip.Add("sound/bare.wav", Sound(3, 100));
  zip.Add("../escape.wav", Sound());
  zip.Add("sound/packed.wav", Sound(), {.method = 12});
  setup_mode_ = ExtractionMode::kList;
  ArchiveResult result = Extract(zip.Finish());
  // Stored names, not output names; the sizes are the entries'.
  EXPECT_EQ(console_.listing,
            (std::vector<std::string>{
                "name\tsize\tmethod\tdate\ttime\trate\tchannels\tduration",
                "sound/a/stereo.wav\t92362\tstored\t2025-01-01\t12:00:00\t22050\t2\t0:04.000",
                "sound/b/mono.abc\t13379\tstored\t2025-01-01\t12:00:00\t22050\t1\t0:00.999",
                "sound/bare.wav\t2196\tstored\t2025-01-01\t12:00:00\t22050\t3\t-",
                std::string("../escape.wav\t2160\tstored\t2025-01-01\t12:00:00\t-\t-\t-\t") +
                    "passed over: unsafe name (parent directory)",
                std::string("sound/packed.wav\t2160\t12\t2025-01-01\t12:00:00\t-\t-\t-\t") +
                    "passed over: compression method 12 (bzip2) is not supported",
                "a.iwd\t107937\t-\t-\t-\t-\t-\t0:00:05\ttotal: 3 sound entries"}));
  EXPECT_TRUE(disk_.write_calls.empty());
  EXPECT_TRUE(disk_.directory_calls.empty());
  EXPECT_EQ(console_.progress, "");
  // In a listing the reasons stand in the rows themselves and are not reported a second time.
  EXPECT_TRUE(console_.reports.empty());
  EXPECT_EQ(result.counts.sounds_listed, 3U);
}

// Files kept by -u (or -k) are counted apart from those written and from
// failures; a read-only file is a failure under any policy that replaces.
TEST_F(ExtractArchiveTest, FilesAlreadyThereAreKeptReplacedOrRefused) {
  ZipWriter zip;
  for (const char* name :
       {"sound/older.wav", "sound/newer.wav", "sound/locked.wav", "sound/fresh.wav"}) {
    zip.Add(name, Sound());
  }
  const std::vector<std::uint8_t> archive = zip.Finish();
  struct Case {
    ExistingFile existing;
    std::uint64_t written, kept, failures;
  };
  // Four entries meet three existing files, so each row adds up to 4. Under kUpdate, older.wav and
  // fresh.wav are written, newer.wav is kept and locked.wav fails. Under kKeep the locked file is
  // kept without an attempt to write, so nothing fails.
  for (const Case& c : {Case{ExistingFile::kReplace, 3, 0, 1}, Case{ExistingFile::kKeep, 1, 3, 0},
                        Case{ExistingFile::kUpdate, 2, 1, 1}}) {
    disk_ = FakeDisk();
    console_ = RecordingConsole();
    const std::vector<std::uint8_t> old = {1, 2, 3};
    for (const char* name :
         {"/out/sound/older.wav", "/out/sound/newer.wav", "/out/sound/locked.wav"}) {
      disk_.files[name] = old;
    }
    // The entry's own date lies between these two values, so the first file counts as older than
    // the entry and the second as newer.
    disk_.times["/out/sound/older.wav"] = 0;
    disk_.times["/out/sound/newer.wav"] = std::int64_t{1} << 40;
    disk_.times["/out/sound/locked.wav"] = 0;
    disk_.read_only_files.insert("/out/sound/locked.wav");
    existing_ = c.existing;
    ArchiveResult result = Extract(archive);
    EXPECT_EQ(result.counts.sound_files_written, c.written);
    EXPECT_EQ(result.counts.kept, c.kept);
    EXPECT_EQ(result.counts.write_failures, c.failures);
    // Keeping a file is the result asked for and must not mark the run as having problems.
    EXPECT_EQ(result.counts.HasProblems(), c.failures > 0);
    EXPECT_EQ(disk_.files["/out/sound/newer.wav"] == old, c.existing != ExistingFile::kReplace);
    EXPECT_EQ(disk_.files["/out/sound/locked.wav"], old);
  }
}

TEST_F(ExtractArchiveTest, IncludePatternsChooseTheEntries) {
  ZipWriter zip;
  for (const char* name : {"sound/a/one.wav", "sound/a/two.wav", "sound/a/deep/three.wav",
                           "sound/b/four.wav", "../five.wav"}) {
    zip.Add(name, Sound());
  }
  // A single star also crosses slashes, so the first pattern takes sound/a/deep/three.wav as well.
  // The last pattern matches nothing on purpose, to get a count of zero.
  includes_ = {"sound/a/*.wav", "**/four.wav", "nothing"};
  // An exclusion wins over an inclusion: two.wav matches the first pattern too and is still not
  // written.
  excludes_ = {"*/two.*"};
  const ArchiveResult result = Extract(zip.Finish());
  EXPECT_EQ(WrittenFiles(),
            (std::vector<std::string>{"/out/sound/a/deep/three.wav", "/out/sound/a/one.wav",
                                      "/out/sound/b/four.wav"}));
  // What each pattern matched, for the driver to sum over the run.
  const std::uint64_t counts[] = {3, 1, 0, 1};
  // Counts run over the includes first and then the excludes. two.wav is counted under both its
  // patterns, giving 3 for the first include and 1 for the exclude.
  for (std::size_t i = 0; i < std::size(counts); ++i) {
    EXPECT_EQ(result.counts.patterns.Of(i), counts[i]) << i;
  }
}

// Patterns, output names, the listing, the status line and every report
// take the name in UTF-8, from the flag or from code page 437; the local
// walk reads the flags as the central directory does.
TEST_F(ExtractArchiveTest, EveryUseOfANameTakesItInUtf8) {
  // Bit 11 of an entry's flags marks its name as UTF-8. Without it the name is read in code page
  // 437, where byte 0x82 is é.
  constexpr std::uint16_t kUtf8 = 1U << 11;
  ZipWriter zip;
  zip.Add("sound/ünïcødé/ドラム.wav", Sound(), {.flags = kUtf8});
  zip.Add("sound/ünïcødé/second.wav", Sound(), {.flags = kUtf8});
  zip.Add("sound/caf\x82.wav", Sound());
  zip.Add("sound/caf\x82-not-taken.wav", Sound());
  // 0xC0 cannot occur in valid UTF-8. The flag promises UTF-8, so the name is refused and not read
  // in the code page instead.
  zip.Add("sound/bad\xc0\xaf.wav", Sound(), {.flags = kUtf8});
  // A recorded checksum of zero is a value like any other and must be compared, not taken as
  // absent. The pattern xé.ab? matches the stored .abc, while the file is written as .abv.
  zip.Add("sound/x\x82.abc", Sound(), {.crc32 = 0});
  includes_ = {"sound/ünïcødé/*", "sound/café.wav", "sound/bad*", "sound/xé.ab?"};
  show_progress_ = true;
  for (const std::vector<std::uint8_t>& archive : {zip.Finish(), zip.LocalPart()}) {
    disk_ = FakeDisk();
    console_ = RecordingConsole();
    ArchiveResult result = Extract(archive);
    EXPECT_EQ(WrittenFiles(), (std::vector<std::string>{"/out/sound/café.wav", "/out/sound/xé.abv",
                                                        "/out/sound/ünïcødé/second.wav",
                                                        "/out/sound/ünïcødé/ドラム.wav"}));
    // /out/sound comes twice: first as a step on the way to the accented directory, then as the
    // target of café.wav.
    EXPECT_EQ(disk_.directory_calls,
              (std::vector<std::string>{"/out/sound", "/out/sound/ünïcødé", "/out/sound"}));
    EXPECT_EQ(result.counts.unsafe_names, 1U);
    EXPECT_TRUE(console_.statuses.front().ends_with("  sound/ünïcødé/ドラム.wav"))
        << console_.statuses.front();
    ASSERT_GE(console_.reports.size(), 2U);
    // Just the last two are compared, because the walk over the local part first reports the
    // missing central directory.
    EXPECT_EQ(std::vector<std::string>(console_.reports.end() - 2, console_.reports.end()),
              (std::vector<std::string>{
                  "zarvok: a.iwd: sound/bad\\xc0\\xaf.wav: unsafe name (not valid UTF-8); passed "
                  "over",
                  "zarvok: a.iwd: sound/xé.abc: CRC-32 mismatch (recorded 00000000, computed "
                  "3b3581d3); written anyway"}));
  }
  setup_mode_ = ExtractionMode::kList;
  console_ = RecordingConsole();
  Extract(zip.Finish());
  // 32 bytes per channel at 11283.25 a second are 2.8 milliseconds, cut to 0.002.
  EXPECT_EQ(console_.listing[1],
            "sound/ünïcødé/ドラム.wav\t2160\tstored\t2025-01-01\t12:00:00\t22050\t2\t0:00.002");
  // Row 4 and not 5, since the name that no pattern takes gets no row. Bytes that are not valid
  // UTF-8 are shown as hexadecimal escapes.
  EXPECT_EQ(console_.listing[4],
            "sound/bad\\xc0\\xaf.wav\t2160\tstored\t2025-01-01\t12:00:00\t-\t-\t-\tpassed "
            "over: unsafe name (not valid UTF-8)");
}

// A tab and a backslash before a 't' are two names and are listed as two.
TEST_F(ExtractArchiveTest, ANameWithATabAndOneWithABackslashAreShownApart) {
  ZipWriter zip;
  zip.Add("sound/a\tb.wav", Sound());
  zip.Add("sound/a\\tb.wav", Sound());
  setup_mode_ = ExtractionMode::kList;
  Extract(zip.Finish());
  ASSERT_EQ(console_.listing.size(), 4U);  // the header, two entries, the total
  // The tab becomes a backslash and a t, and a real backslash is doubled. Without the doubling
  // both rows would read the same.
  EXPECT_EQ(console_.listing[1].substr(0, 15), "sound/a\\tb.wav\t");
  EXPECT_EQ(console_.listing[2].substr(0, 16), "sound/a\\\\tb.wav\t");
}

TEST_F(ExtractArchiveTest, ProgressCountsEntriesOutOfTheTotal) {
  ZipWriter zip;
  zip.Add("readme.txt", Text("x"));
  zip.Add("sound/a.wav", Sound());
  show_progress_ = true;
  Extract(zip.Finish());
  // The first entry is always drawn, the next ones a few times a second;
  // the bytes are how far into the archive the work has come.
  ASSERT_GE(console_.statuses.size(), 2U);
  // The first entry ends at 30 + 10 + 1 = 41 bytes of a 2377-byte archive: 1.7 percent, shown as
  // 1, and 41 bytes round to 0.0 KiB.
  EXPECT_EQ(console_.statuses.front(), "1/2 entries  0.0/2.3 KiB  1%  readme.txt");
  EXPECT_EQ(console_.statuses.back(), "(cleared)");
  // The console is kept from the first run, so front() would otherwise still be that run's first
  // status.
  console_.statuses.clear();
  // Without a central directory the total is unknown.
  Extract(zip.LocalPart());
  ASSERT_GE(console_.statuses.size(), 2U);
  // The local part is 41 + 2201 = 2242 bytes, hence 2.2 KiB in place of 2.3. The size of the file
  // is still known, so the percentage stays although the entry total is gone.
  EXPECT_EQ(console_.statuses.front(), "1 entry  0.0/2.2 KiB  1%  readme.txt");
  EXPECT_EQ(console_.statuses.back(), "(cleared)");
}

}  // namespace
}  // namespace zarvok
