// The completion records: every finished board's results, merged best first
// and at most seven per board, written after every saved result as plain
// text ("completion.dat", for the player's eyes) and encrypted
// ("completion.bin", read back at every game reset). The gold records
// ("distdata/gc.dat") have the same format.
#pragma once

#include "game/cpp/io/level_data.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak {
namespace vantrel {

extern const char* const COMPLETION_TEXT_FILE_NAME;       // "completion.dat"
extern const char* const COMPLETION_ENCRYPTED_FILE_NAME;  // "completion.bin"
// The new encrypted file while it is written; it then replaces the old one.
extern const char* const COMPLETION_ENCRYPTED_TEMP_FILE_NAME;  // "completion.bin.new"
// Where a "completion.bin" that could not be read is kept (with ".1", ".2"
// ... when that name is taken) before new records are saved.
extern const char* const COMPLETION_UNREADABLE_FILE_NAME;  // "completion.bin.unreadable"
extern const char* const GOLD_COMPLETION_FILE_NAME;       // "distdata/gc.dat"

// The name a new result carries while the player is still typing a name.
extern const char* const PLACEHOLDER_PLAYER_NAME;  // "abcdefghijklmnopqrstuvwxyz"

// The most results kept per board.
constexpr size_t MAX_ENTRIES_PER_BOARD = 7;

// Merges a result into the records: the board's stored results without the
// placeholder name and the new one, best first (a new result ranks ahead of
// an equal older one), at most seven.
void addCompletionEntry(CompletionData& records, const BoardCompletionEntry& entry);

// The records as their XML text.
std::string formatCompletionData(const CompletionData& records);
// Writes the text with one write; the stream is neither flushed nor closed.
void writeCompletionData(const CompletionData& records, ref<io::IStream> out);

// Parses the records' XML text. Throws ParseException for broken XML and
// InvalidArgumentException for a wrong root or a missing attribute; stream
// errors pass through.
CompletionData readCompletionData(ref<io::IStream> in);

// Replaces both record files through g_fileSystem. The text copy is written
// first; its failure is logged as a warning and the encrypted file is written
// all the same. The encrypted file is written under a temporary name and then
// renamed over the old one, so a failed save leaves the previous records
// readable; its failure is thrown as io::IOException naming the file and the
// system's reason. When the last load could not read an existing
// "completion.bin", that file is first moved aside (to
// COMPLETION_UNREADABLE_FILE_NAME, logged as a warning naming both files),
// and a move that fails fails the save. The removals before each write never
// fail the save. Without a file system: NullPointerException.
void saveCompletionData(const CompletionData& records);

// Reads "completion.bin" through g_fileSystem; entries still named with the
// placeholder (a name entry that never ended) read as "Anonymous". Never
// throws. A missing file (a first start) gives empty records and one INFO
// line; any other failure logs "encrypted completionData load failed" with
// the exception, gives empty records, and has the next save keep the file.
CompletionData loadCompletionData();

}  // namespace vantrel
}  // namespace tovak
