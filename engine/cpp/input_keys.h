// The keyboard's key names and their aliases, as the engine uses them: the
// one table lives in the input layer (platform/input/key_names.h); this
// header names it in the engine's input namespace.
#pragma once

#include "platform/input/key_names.h"

namespace tovak::engine::input {

using platform::input::KeyName;
using platform::input::KeyNameAliasMap;
using platform::input::addKeyNameAlias;
using platform::input::findKeyCode;
using platform::input::findKeyName;
using platform::input::findKeyNameAliases;
using platform::input::g_keyNameAliases;
using platform::input::initKeyNameAliases;
using platform::input::keyboardKeys;

}  // namespace tovak::engine::input
