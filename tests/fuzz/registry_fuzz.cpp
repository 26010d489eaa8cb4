// The settings files (platform/sys/registry): any text, read for the base
// directory's value in either scope. Seeds are committed (seeds/registry).
#include "platform/sys/registry.h"
#include "tests/fuzz/fuzz_support.h"

VANTREL_FUZZ_TARGET(data, size) {
    const std::string text = vantrel_fuzz::textOf(data, size);
    for (auto scope : {platform::sys::RegistryScope::CURRENT_USER, platform::sys::RegistryScope::LOCAL_MACHINE}) {
        (void)platform::sys::parseRegistryValue(text, scope, "SOFTWARE\\TovakStudios", "tovak_basedir");
    }
}
