/*
 * Takes one archive from opening to its closing total: the image comes from standard input or from
 * disk, is checked for a ZIP signature, and goes to an EntryExtractor along with a factory for its
 * workers. An image that fails to load or lacks the signature ends the call early, with a reported
 * line and a console message. The setup's mode and flags decide which progress, listing and total
 * texts surround the extraction.
 */
#include "extract/extract_archive.h"

#include <memory>
#include <string_view>

#include "extract/entry_worker.h"
#include "pool/entry_extractor.h"
#include "words/entry_listing.h"
#include "words/fault_words.h"
#include "words/reporter.h"
#include "zip/entry_source.h"

namespace zarvok {
namespace {

constexpr std::string_view kAnalyzingText = "\nPlease wait... analyzing file...";
constexpr std::string_view kExtractingText =
    "\nExtraction in proccess. It usually takes ~3 mins for one .iwd.";
constexpr std::string_view kNotificationText =
    "\nYou will get a notification message in this window when the current "
    ".iwd gets extracted.";
constexpr std::string_view kDoneText = "\n\nDone!";

constexpr std::string_view kCannotOpenMessage =
    "The file %s is broken or used by another application.\n"
    "This file will be skipped.";
constexpr std::string_view kCannotOpenCaption = "Zarvok: error";
constexpr std::string_view kNotZipMessage =
    "The file %s doesn't seem to be a legit COD:BO .iwd file.";
constexpr std::string_view kNotZipCaption = "Zarvok";

// The message with the path put in place of its one "%s".
std::string WithPath(std::string_view message, std::string_view path) {
  // The message must contain "%s": its two bytes are skipped by slot + 2. In "The file %s is
  // broken" the slot is 9, so bytes 0 to 8 come before the path and the text from byte 11 after
  // it.
  std::size_t slot = message.find("%s");
  std::string text(message.substr(0, slot));
  text += path;
  text += message.substr(slot + 2);
  return text;
}

std::string WithHint(std::string words, const ExtractionSetup& setup) {
  if (!setup.single_entry_hint.empty()) words += "; " + setup.single_entry_hint;
  return words;
}

}  // namespace

ArchiveResult ExtractArchive(const std::string& path, const ExtractionSetup& setup) {
  ArchiveResult result;
  Console& console = *setup.console;
  const std::string_view shown = ShownArchivePath(path);
  Status status;
  // A stream that is no ZIP archive is read no further than its first bytes.
  std::unique_ptr<FileImage> image =
      path == kStandardInputPath && setup.load_standard_input != nullptr
          ? setup.load_standard_input(ZipSignature(), &status)
          : setup.disk->LoadFileBeginningWith(path, ZipSignature(), &status);
  // This test must come before any use of Bytes(): with no image there is only the status to
  // explain why.
  if (!image) {
    Reporter(console, shown).Report(WithHint(CannotOpenWords(ReasonWords(status)), setup));
    console.Message(WithPath(kCannotOpenMessage, shown), kCannotOpenCaption,
                    MessageStyle::kWarning);
    result.outcome = ArchiveOutcome::kCannotOpen;
    return result;
  }
  if (!HasZipSignature(image->Bytes())) {
    Reporter(console, shown).Report(WithHint(NotZipArchiveWords(), setup));
    console.Message(WithPath(kNotZipMessage, shown), kNotZipCaption, MessageStyle::kWarning);
    result.outcome = ArchiveOutcome::kNotZipArchive;
    return result;
  }
  // A listing stands alone on standard output, without the progress texts.
  const bool texts = setup.mode == ExtractionMode::kWrite && !setup.quiet;
  if (texts) {
    console.Progress(kAnalyzingText);
    console.Progress(kExtractingText);
    console.Progress(kNotificationText);
  }
  const bool listing = setup.mode == ExtractionMode::kList;
  if (listing && !setup.json) console.Listing(ListingHeader());
  // The factory keeps a reference to the setup and a view of the shown path, so it must not
  // outlive this call's arguments.
  const EntryWorkMaker make_work = [shown, &setup](const FileImage& loaded,
                                                   DirectoryCache* directories) {
    return std::make_unique<EntryWorker>(shown, setup, loaded, directories);
  };
  // Entries that fail show up only in the counts; the outcome stays kExtracted. The workers read
  // from the image, so it is released only once Run has returned.
  result.counts = EntryExtractor(shown, setup, make_work).Run(*image);
  image.reset();
  if (listing || (setup.mode == ExtractionMode::kTest && setup.json)) {
    console.Listing(TotalLine(shown, result.counts, setup.json, !listing));
  }
  if (texts) console.Progress(kDoneText);
  return result;
}

}  // namespace zarvok
