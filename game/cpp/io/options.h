// The game's eight on/off switches and their file "options.dat", and the
// reader of the data-file list ("project.dat", mapping a usage name to a file
// name; the game itself does not use it).
#pragma once

#include <map>
#include <string>

#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/streams.h"

namespace tovak {
namespace vantrel {

// Option bits. OPTION_MODAL_WINDOW is a run-time state only: it is never
// written or read.
enum OptionBits : unsigned {
    OPTION_NO_ANIMATIONS = 0x1,
    OPTION_IGNORE_KEYBOARD = 0x2,
    OPTION_SLIPPERY_CURSOR = 0x4,
    OPTION_MUTE = 0x8,
    OPTION_SLOW = 0x10,
    OPTION_NO_AUTO_ZOOM = 0x20,
    OPTION_HIDE_TIMER = 0x40,
    OPTION_HIDE_DESCRIPTIONS = 0x80,
    OPTION_MODAL_WINDOW = 0x100,
};

// The bits written to and read from the file.
constexpr unsigned OPTION_SAVED_BITS = 0xFF;

// The file the game keeps its options in, and the name a new file is
// written under before it replaces the old one.
extern const char* const OPTIONS_FILE_NAME;       // "options.dat"
extern const char* const OPTIONS_TEMP_FILE_NAME;  // "options.dat.new"

// Writes the options document line by line and flushes the stream; the
// stream is neither opened nor closed here. Bits other than the eight saved
// ones are ignored.
void writeOptions(unsigned bits, ref<io::IStream> out);

// Writes the options into OPTIONS_TEMP_FILE_NAME of the file system and
// renames it over OPTIONS_FILE_NAME once it is complete, so that the old file
// stays whole until the new one is. A failure is thrown on; the temporary
// file is removed again.
void saveOptionsFile(unsigned bits, io::IFileSystem* fileSystem);
// The same, but a failure is logged as a warning with its cause and false
// returned: the game goes on with the options it has in memory.
bool trySaveOptionsFile(unsigned bits, io::IFileSystem* fileSystem);

// Parses an options document. Throws ParseException for broken XML,
// InvalidArgumentException "root element of options file is not options" and
// "missing actual boolean field ['option'] in options file xml".
unsigned readOptions(ref<io::IStream> in);

// Usage name -> data file name.
class DataFileList {
public:
    // Replaces the content from a "filename-list" document; a failed read
    // leaves the list empty.
    void read(ref<io::IStream> in);
    // The mapped name, or defaultName with a warning.
    std::string getFileName(const std::string& usage, const std::string& defaultName) const;
    void set(const std::string& usage, const std::string& fileName);
    void clear();

    const std::map<std::string, std::string>& getFiles() const { return mFiles; }

private:
    std::map<std::string, std::string> mFiles;
};

}  // namespace vantrel
}  // namespace tovak
