/*
 * Turns the byte arrays configured at build time into strings. Each string is built once, on first
 * use, and kept for the life of the process.
 */
#include "tlib0/cpp/build_settings.h"

#include "build_settings_values.h"

namespace tovak {

namespace {
// Copies exactly length bytes, so zero bytes inside the array stay in the text.
std::string fromBytes(const unsigned char* bytes, unsigned length) {
    return std::string(reinterpret_cast<const char*>(bytes), length);
}
}  // namespace

const std::string& archiveKeyText() {
    static const std::string text = fromBytes(VANTREL_ARCHIVE_KEY_BYTES, sizeof(VANTREL_ARCHIVE_KEY_BYTES));
    return text;
}

const std::string& completionPassphrase() {
    static const std::string text =
        fromBytes(VANTREL_COMPLETION_PASSPHRASE_BYTES, sizeof(VANTREL_COMPLETION_PASSPHRASE_BYTES));
    return text;
}

}  // namespace tovak
