// EWBouncer, the bouncer block (type code 10): a BouncerBlock travelling
// along board x, east first; its back picture is the catalogue's west one.
#pragma once

#include "game/cpp/gameobjects/bouncerblock.h"

namespace tovak::vantrel {

class EWBouncer : public BouncerBlock {
public:
    EWBouncer();
    ~EWBouncer() override;

    void getHelpText() override;

    // Shows the picture of a heading (east or west).
    void setNextHeading(int heading) { showHeading(heading); }

protected:
    const ref<engine::video::shader::IndirectShader>& backShader() const override;
};

}  // namespace tovak::vantrel
