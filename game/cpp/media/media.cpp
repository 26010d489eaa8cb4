/*
 * Holds Media's constructor, which zeroes the colour tables, and init_media, which builds the
 * catalogue once. init_media switches off depth testing and depth writes in the display's default
 * render states, then runs the fill steps on a new record in a fixed order, and stores the record
 * in g_media last. A step that throws therefore leaves g_media unset, and a later call starts
 * over.
 */
#include "game/cpp/media/media.h"

#include "engine/cpp/video/shader/renderState.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_options.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::vantrel {

using namespace engine::video::shader;

Media::Media() : mTranslucentAlpha(0.0f), mOptionBits(0) {
    for (int i = 0; i < GameObjectCode::COLOURS; ++i) {
        mItemColours[i] = geom::float4{{0, 0, 0, 0}};
        mTranslucentColours[i] = geom::float4{{0, 0, 0, 0}};
    }
    for (int i = 0; i < EXTRA_COLOURS; ++i) {
        mExtraColours[i] = geom::float4{{0, 0, 0, 0}};
    }
}

Media::~Media() {}

void init_media() {
    TE_PROFILE_SECTION("init_media");
    // The check comes before any work, so every call after a successful one returns at once.
    if (g_media) {
        return;
    }
    TE_TRACE_SCOPE();
    const double start = secondsSinceStart();

    ref<Media> media(new Media());

    RenderStateSet* defaults = g_display->getDefaultRenderStateSet();
    // Both are turned off in the default set before any template or shader is built.
    defaults->setValue(RenderStateId::DEPTH_TEST_ENABLE, ShaderValue(false));
    defaults->setValue(RenderStateId::DEPTH_WRITE_ENABLE, ShaderValue(false));

    loadOptionBits(*media);
    createVertexDeclarations(*media);
    loadFrames(*media);
    loadDisplayBasics(*media);
    loadFonts(*media);
    createFormulaAtoms(*media);
    loadSounds(*media);
    buildRenderTemplates(*media);
    buildNamedShaders(*media);
    createInputs(*media);
    fillColourTables(*media);
    buildGameObjectMedia(*media);

    // The record is published only after every step has filled it, so readers of g_media never see
    // a partly built catalogue.
    g_media = media;
    TE_LOG(INFO)("done, elapsed time: %f", secondsSinceStart() - start);
}

}  // namespace tovak::vantrel
