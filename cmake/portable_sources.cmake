# The core's files that make no system call and start no thread: the ZIP
# reader, the sound files, the names, the words and the writing of one sound.
# The tool's core library and the browser page (tools/build_web.sh) both
# build them from this one list.
set(ZARVOK_PORTABLE_SOURCES
  src/extract/entry_bytes.cpp
  src/extract/sound_writer.cpp
  src/names/entry_name.cpp
  src/names/entry_name_encoding.cpp
  src/names/name_pattern.cpp
  src/words/entry_listing.cpp
  src/words/fault_words.cpp
  src/words/grouped_number.cpp
  src/words/method_name.cpp
  src/words/printable.cpp
  src/words/reporter.cpp
  src/util/case_fold.cpp
  src/util/path.cpp
  src/util/utf8.cpp
  src/wave/adpcm_decoder.cpp
  src/wave/audio_sink.cpp
  src/wave/channel_profile.cpp
  src/wave/pcm_wave_header.cpp
  src/wave/sound_entry_header.cpp
  src/wave/sound_file.cpp
  src/wave/wave_header.cpp
  src/zip/central_directory.cpp
  src/zip/code_page_437.cpp
  src/zip/data_descriptor.cpp
  src/zip/entry_data.cpp
  src/zip/entry_source.cpp
  src/zip/entry_time.cpp
  src/zip/local_entry_walk.cpp
  src/zip/overlap_guard.cpp
  src/zip/unicode_path.cpp
  src/zip/zip64_extra.cpp
)
