#include "game/cpp/io/completion_data.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/cpp/gir/gir.h"
#include "tlib0/cpp/build_settings.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/cryptopp_streams.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/xml.h"

namespace tovak {
namespace vantrel {

const char* const COMPLETION_TEXT_FILE_NAME = "completion.dat";
const char* const COMPLETION_ENCRYPTED_FILE_NAME = "completion.bin";
const char* const COMPLETION_ENCRYPTED_TEMP_FILE_NAME = "completion.bin.new";
const char* const COMPLETION_UNREADABLE_FILE_NAME = "completion.bin.unreadable";
const char* const GOLD_COMPLETION_FILE_NAME = "distdata/gc.dat";
const char* const PLACEHOLDER_PLAYER_NAME = "abcdefghijklmnopqrstuvwxyz";

namespace {

constexpr unsigned CIPHER_BYTES = 16;

// Key and initialisation vector: the first 16 bytes of the pass phrase.
struct CompletionCipher {
    CompletionCipher() {
        const std::string& phrase = completionPassphrase();
        if (phrase.size() < CIPHER_BYTES) {
            throw InvalidStateException("the completion pass phrase is too short");
        }
        memcpy(bytes, phrase.data(), CIPHER_BYTES);
    }
    ~CompletionCipher() {
        volatile uint8_t* p = bytes;
        for (unsigned i = 0; i < CIPHER_BYTES; ++i) {
            p[i] = 0;
        }
    }
    uint8_t bytes[CIPHER_BYTES];
};

// Apostrophe-quoted attribute text: the characters XML reserves there become
// entity references.
std::string escapeAttribute(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

const std::string& requiredAttribute(const xml::Element& element, const char* name) {
    auto found = element.attributes.find(name);
    if (found == element.attributes.end()) {
        throw InvalidArgumentException(formatString("missing completion-entry['%s']", name));
    }
    return found->second;
}

// The leading decimal number of the text, read as the C library's atoi reads
// it (leading blanks, a sign, digits, 0 when there are none), except that a
// number beyond the range of int is held at the range's end instead of being
// undefined.
int32_t parseCount(const std::string& text) {
    long value = strtol(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return int32_t(value);
}

io::IFileSystem* fileSystem() {
    if (!g_fileSystem) {
        throw NullPointerException("no file system");
    }
    return g_fileSystem.get();
}

void removeQuietly(io::IFileSystem* fs, const char* name) {
    try {
        fs->remove(io::tepath(name));
    } catch (...) {
    }
}

// The file system in which loadCompletionData last met a "completion.bin"
// that it could not read or decrypt and that may hold records; null when the
// last load read its file or found none. The records in memory lack what
// that file holds, so the next save there moves it aside instead of
// replacing it. Loads and saves run on the main thread.
const io::IFileSystem* gUnreadRecordsIn = nullptr;

// Whether a records file that could not be read may hold records: anything
// but a missing or an empty file. When that cannot be told, it may.
bool mayHoldRecords(io::IFileSystem* fs, const io::tepath& path) {
    try {
        return fs->exists(path) && !(fs->isFile(path) && fs->getSize(path) == 0);
    } catch (const Exception&) {
        return true;
    }
}

// Moves the unread "completion.bin" to the first free name of
// "completion.bin.unreadable", "completion.bin.unreadable.1", ... A move
// that fails throws: the file must not be replaced.
void moveUnreadRecordsAside(io::IFileSystem* fs) {
    const io::tepath path(COMPLETION_ENCRYPTED_FILE_NAME);
    if (!fs->exists(path)) {
        return;
    }
    constexpr int MAX_KEPT = 1000;
    for (int n = 0; n < MAX_KEPT; ++n) {
        const std::string name = n == 0 ? std::string(COMPLETION_UNREADABLE_FILE_NAME)
                                        : formatString("%s.%d", COMPLETION_UNREADABLE_FILE_NAME, n);
        if (fs->exists(io::tepath(name))) {
            continue;
        }
        try {
            fs->rename(path, io::tepath(name), false);
        } catch (const Exception& e) {
            throw io::IOException(formatString("could not move the unreadable %s aside to %s: %s; it is left as it "
                                               "is and the new records are not written",
                                               COMPLETION_ENCRYPTED_FILE_NAME, name.c_str(),
                                               e.describeLine(ExceptionLine::MESSAGES).c_str()),
                                  e);
        }
        TE_LOG(WARN)("%s could not be read when the game started: it is kept as %s, and %s starts anew",
                     COMPLETION_ENCRYPTED_FILE_NAME, name.c_str(), COMPLETION_ENCRYPTED_FILE_NAME);
        return;
    }
    throw io::IOException(formatString("could not move the unreadable %s aside: %s to %s.%d all exist; the new "
                                       "records are not written",
                                       COMPLETION_ENCRYPTED_FILE_NAME, COMPLETION_UNREADABLE_FILE_NAME,
                                       COMPLETION_UNREADABLE_FILE_NAME, MAX_KEPT - 1));
}

// The plain copy for the player's eyes.
void writeTextCopy(io::IFileSystem* fs, const CompletionData& records) {
    removeQuietly(fs, COMPLETION_TEXT_FILE_NAME);
    ref<io::IStream> text = fs->open(io::tepath(COMPLETION_TEXT_FILE_NAME), io::OpenMode::WRITE | io::OpenMode::CREATE);
    writeCompletionData(records, text);
    text->close();
}

}  // namespace

void addCompletionEntry(CompletionData& records, const BoardCompletionEntry& entry) {
    std::vector<BoardCompletionEntry> merged;
    merged.push_back(entry);
    auto range = records.equal_range(entry.name);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.player_name != PLACEHOLDER_PLAYER_NAME) {
            merged.push_back(it->second);
        }
    }
    std::stable_sort(merged.begin(), merged.end());
    if (merged.size() > MAX_ENTRIES_PER_BOARD) {
        merged.erase(merged.begin() + MAX_ENTRIES_PER_BOARD, merged.end());
    }
    records.erase(entry.name);
    for (const BoardCompletionEntry& kept : merged) {
        records.emplace_hint(records.upper_bound(kept.name), kept.name, kept);
    }
}

std::string formatCompletionData(const CompletionData& records) {
    std::string text = "<completion-data>\n";
    for (const auto& item : records) {
        const BoardCompletionEntry& entry = item.second;
        text += formatString(
            "    <completion-entry name='%s' move_count='%d' game_frames='%d' player_name='%s'/>\n",
            escapeAttribute(entry.name).c_str(), int(entry.move_count), int(entry.game_frames),
            escapeAttribute(entry.player_name).c_str());
    }
    text += "</completion-data>\n";
    return text;
}

void writeCompletionData(const CompletionData& records, ref<io::IStream> out) {
    std::string text = formatCompletionData(records);
    out->write(text.data(), int(text.size()));
}

CompletionData readCompletionData(ref<io::IStream> in) {
    ref<xml::Element> root = xml::parse(in, "<input>");
    if (root->name != "completion-data") {
        throw InvalidArgumentException("root element is not completion-data");
    }
    CompletionData records;
    for (const ref<xml::Element>& child : root->children) {
        if (child->name != "completion-entry") {
            continue;
        }
        BoardCompletionEntry entry(requiredAttribute(*child, "name"));
        entry.move_count = uint32_t(parseCount(requiredAttribute(*child, "move_count")));
        entry.game_frames = uint32_t(parseCount(requiredAttribute(*child, "game_frames")));
        auto player = child->attributes.find("player_name");
        if (player != child->attributes.end()) {
            entry.player_name = player->second;
        }
        records.emplace_hint(records.upper_bound(entry.name), entry.name, entry);
    }
    return records;
}

void saveCompletionData(const CompletionData& records) {
    io::IFileSystem* fs = fileSystem();

    // The text copy is never read back: whatever happens to it, the
    // encrypted records are written.
    try {
        writeTextCopy(fs, records);
    } catch (const Exception& e) {
        TE_LOG(WARN)("could not write %s, the records' text copy: %s; %s is written all the same",
                     COMPLETION_TEXT_FILE_NAME, e.describeLine(ExceptionLine::MESSAGES).c_str(),
                     COMPLETION_ENCRYPTED_FILE_NAME);
    }

    if (gUnreadRecordsIn == fs) {
        moveUnreadRecordsAside(fs);
        gUnreadRecordsIn = nullptr;
    }

    // The encrypted file is the one read back: it is replaced only once the
    // new one is complete, so that a failed save keeps the old records.
    ref<Buffer> encrypted;
    {
        CompletionCipher cipher;
        ref<io::BufferOutputStream> memory(new io::BufferOutputStream(4096, 4096));
        ref<io::IStream> encrypting =
            io::createEncryptingOutputStream(memory, cipher.bytes, CIPHER_BYTES, cipher.bytes, CIPHER_BYTES);
        writeCompletionData(records, encrypting);
        encrypting->close();
        encrypted = memory->toBuffer();
    }
    removeQuietly(fs, COMPLETION_ENCRYPTED_TEMP_FILE_NAME);
    try {
        ref<io::IStream> file =
            fs->open(io::tepath(COMPLETION_ENCRYPTED_TEMP_FILE_NAME), io::OpenMode::WRITE | io::OpenMode::CREATE);
        file->write(encrypted->data, int(encrypted->size));
        file->close();
        file = nullptr;
        fs->rename(io::tepath(COMPLETION_ENCRYPTED_TEMP_FILE_NAME), io::tepath(COMPLETION_ENCRYPTED_FILE_NAME), true);
    } catch (const Exception& e) {
        removeQuietly(fs, COMPLETION_ENCRYPTED_TEMP_FILE_NAME);
        throw io::IOException(formatString("could not write %s (through %s): %s", COMPLETION_ENCRYPTED_FILE_NAME,
                                           COMPLETION_ENCRYPTED_TEMP_FILE_NAME,
                                           e.describeLine(ExceptionLine::MESSAGES).c_str()),
                              e);
    } catch (...) {
        removeQuietly(fs, COMPLETION_ENCRYPTED_TEMP_FILE_NAME);
        throw;
    }
}

CompletionData loadCompletionData() {
    gUnreadRecordsIn = nullptr;
    const io::tepath path(COMPLETION_ENCRYPTED_FILE_NAME);
    io::IFileSystem* fs = g_fileSystem.get();
    try {
        fs = fileSystem();
        if (!fs->exists(path)) {
            // A first start.
            TE_LOG(INFO)("no completion records yet: %s does not exist", COMPLETION_ENCRYPTED_FILE_NAME);
            return CompletionData();
        }
        CompletionCipher cipher;
        ref<io::IStream> file = fs->open(path, io::OpenMode::READ);
        ref<io::IStream> decrypted =
            io::createDecryptingInputStream(file, cipher.bytes, CIPHER_BYTES, cipher.bytes, CIPHER_BYTES);
        CompletionData records = readCompletionData(decrypted);
        decrypted->close();
        file->close();
        // A result whose name entry was interrupted kept the placeholder: it
        // reads as an anonymous result.
        for (auto& item : records) {
            if (item.second.player_name == PLACEHOLDER_PLAYER_NAME) {
                item.second.player_name = "Anonymous";
            }
        }
        return records;
    } catch (const Exception& e) {
        TE_LOG(WARN)("encrypted completionData load failed:");
        e.printStackTrace();
    } catch (...) {
        TE_LOG(WARN)("encrypted completionData load failed");
    }
    if (fs && mayHoldRecords(fs, path)) {
        gUnreadRecordsIn = fs;
    }
    return CompletionData();
}

}  // namespace vantrel
}  // namespace tovak
