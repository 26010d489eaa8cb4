// A test engine whose loop time the test sets; it installs itself as the
// process's engine instance while it lives.
#pragma once

#include "engine/cpp/engine.h"

namespace vantrel_test {

class FakeEngine : public tovak::engine::IEngine, public tovak::SimpleIObject {
public:
    FakeEngine() : previous(tovak::engine::gEngineInstance) { tovak::engine::gEngineInstance = this; }
    ~FakeEngine() override { tovak::engine::gEngineInstance = previous; }

    void reset() override {}
    void update() override { ++frames; }
    void shutdown() override {}
    double getTime() override { return time; }
    float getLastUpdateTime() override { return float(time); }
    uint32_t getFrameCount() override { return frames; }
    void unusedHook(int32_t) override {}

    void runCloseHandler() {
        if (!mCloseHandler.empty()) {
            mCloseHandler();
        }
    }

    double time = 0.0;
    uint32_t frames = 0;
    tovak::engine::IEngine* previous;
};

}  // namespace vantrel_test
