/*
 * Keeps display configurations and turns them into null displays. setDisplayConfigs must come
 * first and only once, reset then builds the displays, and getDisplay returns the first one.
 * shutdown passes on to each display but keeps the list.
 */
#include "engine/cpp/video/null/null_video_driver.h"

#include "tlib0/cpp/exception.h"

namespace tovak::engine::video::null_display {

NullVideoDriver::NullVideoDriver() : mMode(IVideoDriver::WINDOWED), mConfigsSet(false) {}

NullVideoDriver::~NullVideoDriver() {}

void NullVideoDriver::reset() {
    if (!mConfigsSet) {
        throw ConfigurationException("Display configs have not been set");
    }
    // The new displays are built into a local list and swapped in last, so if a display's reset
    // throws, the old displays stay in place.
    VideoDisplayList displays;
    for (const ref<DisplayConfig>& config : mConfigs) {
        ref<NullDisplay> display(new NullDisplay(config));
        display->reset();
        displays.push_back(ref<IVideoDisplay>(display.get()));
    }
    mDisplays.swap(displays);
}

void NullVideoDriver::shutdown() {
    for (const ref<IVideoDisplay>& d : mDisplays) {
        d->shutdown();
    }
}

void NullVideoDriver::setDisplayConfigs(const DisplayConfigList& configs) {
    if (mConfigsSet) {
        throw InitializationException("Display configs have already been set");
    }
    if (configs.empty()) {
        throw InvalidArgumentException("displayConfigs array is empty");
    }
    // Every config is checked for null before any is kept, so a failed call leaves the driver
    // unset and a later call may still succeed.
    for (const ref<DisplayConfig>& c : configs) {
        if (!c) {
            throw NullPointerException("null display config");
        }
    }
    mConfigs = configs;
    mConfigsSet = true;
}

const VideoDisplayList& NullVideoDriver::getDisplays() {
    if (!mConfigsSet) {
        throw ConfigurationException("Display configs have not been set");
    }
    return mDisplays;
}

void NullVideoDriver::setDisplayConfig(ref<DisplayConfig> config) { setDisplayConfigs(DisplayConfigList{config}); }

IVideoDisplay* NullVideoDriver::getDisplay() {
    if (mDisplays.empty()) {
        throw ConfigurationException("Displays have not been initialized");
    }
    return mDisplays.front().get();
}

}  // namespace tovak::engine::video::null_display
