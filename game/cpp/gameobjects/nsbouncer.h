// NSBouncer, the elevator block (type code 9): a BouncerBlock travelling
// along board y, north first (it lifts pests and pushes them down); its back
// picture is the catalogue's south one.
#pragma once

#include "game/cpp/gameobjects/bouncerblock.h"

namespace tovak::vantrel {

class NSBouncer : public BouncerBlock {
public:
    NSBouncer();
    ~NSBouncer() override;

    void getHelpText() override;

    // Shows the picture of a heading (north or south).
    void setShaderForOrientation(int heading) { showHeading(heading); }

protected:
    const ref<engine::video::shader::IndirectShader>& backShader() const override;
};

}  // namespace tovak::vantrel
