// Texts the build is configured with (CMake cache variables). They are never
// logged or printed.
#pragma once

#include <string>

namespace tovak {

// The 40-character text from which every archive key is derived
// (VANTREL_ARCHIVE_KEY_TEXT).
const std::string& archiveKeyText();
// The 20-character pass phrase of the encrypted completion records
// (VANTREL_COMPLETION_PASSPHRASE).
const std::string& completionPassphrase();

}  // namespace tovak
