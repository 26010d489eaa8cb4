// A video driver that opens no window: reset makes one null display per
// display configuration.
#pragma once

#include "engine/cpp/video/display.h"
#include "engine/cpp/video/null/null_display.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine::video::null_display {

class NullVideoDriver : public IVideoDriver, public SimpleIObject {
public:
    NullVideoDriver();
    ~NullVideoDriver() override;

    // Makes and resets one display per configuration (the earlier ones are
    // dropped); ConfigurationException "Display configs have not been set"
    // without configurations.
    void reset() override;
    void update() override {}
    void shutdown() override;

    void setMode(int mode) override { mMode = mode; }
    int getMode() const { return mMode; }
    void setDisplayConfigs(const DisplayConfigList& configs) override;
    const VideoDisplayList& getDisplays() override;
    void setDisplayConfig(ref<DisplayConfig> config) override;
    IVideoDisplay* getDisplay() override;
    NullDisplay* getNullDisplay() { return checked_cast<NullDisplay>(getDisplay()); }

private:
    int mMode;
    bool mConfigsSet;
    DisplayConfigList mConfigs;
    VideoDisplayList mDisplays;
};

}  // namespace tovak::engine::video::null_display
