// Registry values, kept in small settings files, one per scope:
//   user:    ${XDG_CONFIG_HOME:-~/.config}/TovakStudios/registry
//   machine: /etc/TovakStudios/registry
// The files use the text form of registry exports:
//   [SOFTWARE\TovakStudios]          (or, as an export writes it,
//                                      [HKEY_CURRENT_USER\SOFTWARE\TovakStudios]
//                                      in the user's file and
//                                      [HKEY_LOCAL_MACHINE\SOFTWARE\TovakStudios]
//                                      in the machine's)
//   "tovak_basedir"="/opt/tovak"
//   "some_number"=dword:0000002a
// String values are quoted, with \\ and \" as escapes; lines starting with
// ';' or '#' are comments. Key names compare without regard to case.
#pragma once

#include <string>

namespace platform::sys {

struct RegistryScope {
    enum t { CURRENT_USER, LOCAL_MACHINE };
};

struct RegistryValue {
    bool found = false;
    bool isString = false;
    std::string text;  // the string, or the raw text of another type
};

// The settings file of a scope; the environment variable
// VANTREL_REGISTRY_USER / VANTREL_REGISTRY_MACHINE names another file.
std::string registryFile(RegistryScope::t scope);
RegistryValue readRegistryValue(RegistryScope::t scope, const std::string& key, const std::string& name);
// Reads a value out of settings text (the file's contents) of a scope.
RegistryValue parseRegistryValue(const std::string& text, RegistryScope::t scope, const std::string& key,
                                 const std::string& name);

}  // namespace platform::sys
