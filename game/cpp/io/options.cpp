/*
 * Writes and reads the options document and reads the "filename-list" data-file document into a
 * DataFileList. The options document is an <options> element with one child per saved bit,
 * carrying option='true' or 'false'. OPTION_NAMES is the one table both directions walk:
 * writeOptions emits its entries in table order, and readOptions matches child elements against it
 * by name. saveOptionsFile writes through a temporary file and renames it into place, and
 * trySaveOptionsFile wraps it for callers that must go on after a failure.
 */
#include "game/cpp/io/options.h"

#include <cstdarg>
#include <cstdio>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/xml.h"

namespace tovak {
namespace vantrel {

const char* const OPTIONS_FILE_NAME = "options.dat";
const char* const OPTIONS_TEMP_FILE_NAME = "options.dat.new";

namespace {

struct OptionName {
    unsigned bit;
    const char* name;
};

// Each entry ties one saved bit to its element name. OPTION_MODAL_WINDOW has no entry, which is
// why it is never written or read; a new option needs an entry here and is then written in this
// order.
const OptionName OPTION_NAMES[] = {
    {OPTION_NO_ANIMATIONS, "no_animations"},
    {OPTION_IGNORE_KEYBOARD, "ignore_keyboard"},
    {OPTION_SLIPPERY_CURSOR, "slippery_cursor"},
    {OPTION_MUTE, "mute"},
    {OPTION_SLOW, "slow"},
    {OPTION_NO_AUTO_ZOOM, "no_auto_zoom"},
    {OPTION_HIDE_TIMER, "hide_timer"},
    {OPTION_HIDE_DESCRIPTIONS, "hide_descriptions"},
};

void writeLine(io::IStream* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void writeLine(io::IStream* out, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full line would have had, not what fit. A 1100-character
    // line returns 1100 and is cut below to the 1023 characters the buffer holds before its
    // terminator.
    int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) {
        throw InvalidStateException("options line could not be formatted");
    }
    if (size_t(length) >= sizeof line) {
        length = int(sizeof line) - 1;
    }
    // Only the characters are written, not the terminating zero.
    out->write(line, length);
}

}  // namespace

void writeOptions(unsigned bits, ref<io::IStream> out) {
    writeLine(out.get(), "%s", "<options>\n");
    for (const OptionName& option : OPTION_NAMES) {
        // Worked: bits 0x9 write no_animations and mute as 'true' and the other six as 'false'. A
        // bit outside the table, such as 0x100, writes nothing.
        writeLine(out.get(), "    <%s option='%s'/>\n", option.name, (bits & option.bit) ? "true" : "false");
    }
    writeLine(out.get(), "%s", "</options>\n");
    out->flush();
}

void saveOptionsFile(unsigned bits, io::IFileSystem* fileSystem) {
    if (!fileSystem) {
        throw NullPointerException("no file system for the options");
    }
    const io::tepath temp(OPTIONS_TEMP_FILE_NAME);
    // Failures of this cleanup are swallowed, so they never replace the error being reported.
    const auto removeTemp = [&] {
        try {
            if (fileSystem->exists(temp)) {
                fileSystem->remove(temp);
            }
        } catch (const Exception&) {
            // Left behind; the next save starts by removing it again.
        }
    };
    // Opening does not truncate: a leftover of a failed save goes first.
    removeTemp();
    try {
        ref<io::IStream> out = fileSystem->open(temp, io::OpenMode::WRITE | io::OpenMode::CREATE);
        writeOptions(bits, out);
        // The stream is closed and its reference dropped before the rename, so the file is
        // complete and no longer held open when it is moved over the old one.
        out->close();
        out = nullptr;
        fileSystem->rename(temp, io::tepath(OPTIONS_FILE_NAME), true);
    } catch (...) {
        removeTemp();
        throw;
    }
}

bool trySaveOptionsFile(unsigned bits, io::IFileSystem* fileSystem) {
    try {
        saveOptionsFile(bits, fileSystem);
        return true;
    } catch (const Exception& e) {
        TE_LOG(WARN)("could not save the options to '%s': %s: %s; the game goes on with the options it has",
                     OPTIONS_FILE_NAME, e.getTypeName(), e.getMessage().c_str());
        e.printStackTrace();
        return false;
    }
}

unsigned readOptions(ref<io::IStream> in) {
    ref<xml::Element> root = xml::parse(in, "<input>");
    if (root->name != "options") {
        throw InvalidArgumentException("root element of options file is not options");
    }
    unsigned bits = 0;
    for (const ref<xml::Element>& child : root->children) {
        for (const OptionName& option : OPTION_NAMES) {
            // Children whose names match no entry fall through the whole table, so unknown
            // elements are ignored.
            if (child->name != option.name) {
                continue;
            }
            auto value = child->attributes.find("option");
            if (value == child->attributes.end()) {
                throw InvalidArgumentException("missing actual boolean field ['option'] in options file xml");
            }
            // Only the exact text "true" sets a bit; "TRUE", "1" or any other value leaves it
            // clear. Bits are only ever added, so a repeated element cannot clear a bit an earlier
            // one set.
            if (value->second == "true") {
                bits |= option.bit;
            }
            // The search stops at the first matching entry.
            break;
        }
    }
    return bits;
}

void DataFileList::read(ref<io::IStream> in) {
    mFiles.clear();
    ref<xml::Element> root = xml::parse(in, "<input>");
    if (root->name != "filename-list") {
        throw InvalidArgumentException("root element is not filename-list");
    }
    // Entries collect in this local map and replace mFiles only after every child has passed, so a
    // document with one bad datafile leaves no partial list. A repeated usage keeps its last
    // filename.
    std::map<std::string, std::string> files;
    for (const ref<xml::Element>& child : root->children) {
        // Child elements other than datafile are skipped.
        if (child->name != "datafile") {
            continue;
        }
        auto usage = child->attributes.find("usage");
        if (usage == child->attributes.end()) {
            throw InvalidArgumentException("missing datafile['usage']");
        }
        auto fileName = child->attributes.find("filename");
        if (fileName == child->attributes.end()) {
            throw InvalidArgumentException("missing datafile['filename']");
        }
        files[usage->second] = fileName->second;
    }
    mFiles.swap(files);
}

std::string DataFileList::getFileName(const std::string& usage, const std::string& defaultName) const {
    auto found = mFiles.find(usage);
    if (found == mFiles.end()) {
        TE_LOG(WARN)("Couldn't find %s in project.dat - using default file %s", usage.c_str(), defaultName.c_str());
        return defaultName;
    }
    return found->second;
}

// Overwrites any earlier file name for the same usage.
void DataFileList::set(const std::string& usage, const std::string& fileName) { mFiles[usage] = fileName; }

void DataFileList::clear() { mFiles.clear(); }

}  // namespace vantrel
}  // namespace tovak
