// engine-demo [--font FILE] [--frames N] [MOVIE.ogg]
//
// Opens the engine's window ("Vantrel", 800 x 600, windowed) with the
// drivers in the game's start-up order, plays MOVIE.ogg first when one is
// given, then draws three textured quads and a line of text, plays a short
// tone, and prints every input event the input driver and the window's
// pointer deliver, one line each on the standard output:
//     event DEVICE 'OBJECT' VALUE TIME
// It ends on Escape, on a close request of the window, after N frames, or
// on SIGTERM, SIGINT or SIGHUP (printing "shutting down: signal SIGTERM"
// and so on; the exit status is then 128 + the signal's number); once
// every component is shut down it prints "window thread joined" (when it
// is) and, last, "engine-demo: done". When the X server goes away it logs
// one ERROR line naming the display and ends with status 1.
//
// The scene, in window pixels from the top left: a red and white
// checkerboard over (50, 50)-(250, 250), a green square over
// (550, 50)-(750, 250), a blue square over (300, 350)-(500, 550), and the
// text "Vantrel engine demo" in white from (40, 300) on a dark blue ground.
#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cpp/engine.h"
#include "engine/cpp/engine_util/simple_gui.h"
#include "engine/cpp/sound/fmod_sound/fmod_sound.h"
#include "engine/cpp/theora_player/theora_player.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/win32/dx5_input/dx5_input.h"
#include "engine/cpp/win32/wgl_video/wgl_video.h"
#include "engine/cpp/win32/win32_engine.h"
#include "platform/sys/clock.h"
#include "platform/sys/quit_signals.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/buffer_streams.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/tlib0_app.h"
#include "tlib0/cpp/win32/win32_time.h"

using namespace tovak;
using namespace tovak::engine;
using namespace tovak::engine::video;
using namespace tovak::engine::video::shader;

namespace {

// Command-line settings filled in by main before runApplication starts demoMain; frames at -1
// means the frame loop has no limit, and an empty movie means no movie is played.
struct Options {
    std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string movie;
    long frames = -1;
};

// Read by demoMain and playMovie; written only by main's argument loop.
Options gOptions;
// Set by onWindowClose, the engine's close handler, and checked after each update in both the
// movie loop and the frame loop so either one stops on the next pass.
bool gCloseRequested = false;
// Set when an update ended by NormalComponentShutdown (a quit signal).
bool gShutdownRequested = false;

// Reports a NormalComponentShutdown caught from an update and marks the run as ending; an empty
// message is reported as "the window system quit", so the printed line always has a reason.
void onShutdown(const NormalComponentShutdown& e) {
    const std::string reason = e.getMessage().empty() ? "the window system quit" : e.getMessage();
    TE_LOG(INFO)("shutting down: %s", reason.c_str());
    std::printf("shutting down: %s\n", reason.c_str());
    std::fflush(stdout);
    gShutdownRequested = true;
}

// Registered through setCloseHandler; it only prints and sets the flag, leaving the loops to break
// out and reach finish.
void onWindowClose() {
    std::printf("close request\n");
    std::fflush(stdout);
    gCloseRequested = true;
}

// Copies the bytes into a new Buffer, so the input vector may be a temporary; the stream reads
// from that copy.
ref<io::IStream> memoryStream(const std::vector<uint8_t>& bytes) {
    ref<Buffer> buffer(new Buffer(unsigned(bytes.size())));
    std::memcpy(buffer->data, bytes.data(), bytes.size());
    return ref<io::IStream>(new io::BufferInputStream(buffer));
}

// Writes the low 16 bits of v least significant byte first, as the ICO and WAVE headers below
// expect.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Little-endian 32-bit write built from two put16 calls, low half first: 0x12345678 gives 78 56 34
// 12.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A one-image icon of a green square with a red dot.
std::vector<uint8_t> makeIcon(int size) {
    // Builds the icon in the ICO layout: a 6-byte directory header, one 16-byte entry, then a
    // 40-byte bitmap header, the pixels and the mask, so the image starts at offset 22.
    std::vector<uint8_t> out;
    // The mask has one bit a pixel, with each row padded to a multiple of 4 bytes: both 16 and 32
    // give 4 bytes a row.
    uint32_t maskRow = uint32_t(((size + 31) / 32) * 4);
    // Size of the image data after the entry: for size 16 that is 40 + 1024 + 4 * 16 = 1128 bytes,
    // and for size 32 it is 40 + 4096 + 128 = 4264.
    uint32_t imageBytes = 40 + uint32_t(size * size * 4) + maskRow * uint32_t(size);
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // Width and height are stored in one byte each, so size must be below 256.
    out.push_back(uint8_t(size));
    out.push_back(uint8_t(size));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, imageBytes);
    put32(out, 22);
    put32(out, 40);
    put32(out, uint32_t(size));
    // The bitmap's height is doubled because an icon's bitmap counts the colour rows and the mask
    // rows together.
    put32(out, uint32_t(size * 2));
    put16(out, 1);
    put16(out, 32);
    for (int i = 0; i < 6; ++i) put32(out, 0);
    // Rows are written bottom to top, as the bitmap layout requires, with 4 bytes a pixel in blue,
    // green, red, alpha order.
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            int dx = x - size / 2, dy = y - size / 2;
            // Inside a circle of radius size / 4 around the centre, for example dx² + dy² < 16 for
            // size 16, the pixel is red, and elsewhere it is green.
            bool dot = dx * dx + dy * dy < size * size / 16;
            out.push_back(0);
            out.push_back(dot ? 0 : 160);
            out.push_back(dot ? 220 : 0);
            out.push_back(255);
        }
    }
    // The mask is left all zero, maskRow bytes for each of the size rows.
    out.insert(out.end(), maskRow * uint32_t(size), 0);
    return out;
}

// A mono 16-bit WAVE of a short tone.
std::vector<uint8_t> makeTone(double seconds, double frequency) {
    // Samples are 16-bit mono at 22050 a second, so a frame is 2 bytes and the byte rate is rate *
    // 2.
    const int rate = 22050;
    int frames = int(seconds * rate);
    std::vector<uint8_t> w;
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // RIFF size counts everything after this field: 36 header bytes plus the data. For 0.4 s that
    // is 8820 frames, so 17640 data bytes and 17676 in all.
    put32(w, uint32_t(36 + frames * 2));
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(w, 16);
    put16(w, 1);
    put16(w, 1);
    put32(w, rate);
    put32(w, rate * 2);
    put16(w, 2);
    put16(w, 16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    put32(w, uint32_t(frames * 2));
    for (int i = 0; i < frames; ++i) {
        // The amplitude ramps down linearly over the last 2000 frames and is 1 before them, so the
        // tone ends at zero rather than cutting off mid-wave.
        double fade = std::min(1.0, double(frames - i) / 2000.0);
        // The amplitude of 8000 stays within int16 range. Casting to int16 and then uint16 keeps
        // the two's-complement bits for put16.
        put16(w, uint32_t(uint16_t(int16_t(8000.0 * fade * std::sin(2 * M_PI * frequency * i / rate)))));
    }
    return w;
}

// Kind 0 gives a checkerboard of 16-pixel cells in red and white, 4 by 4 cells on the 64-pixel
// image. Kind 1 gives plain green, and any other kind gives blue.
ref<ITexture> makeTexture(IVideoDisplay* display, int kind) {
    const int n = 64;
    ref<Image> image(new Image(n, n, PixelFormat::RGB));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Rows are stepped by the image's pitch rather than by 3 * n, in case rows are padded.
            uint8_t* p = image->pixels + size_t(y) * size_t(image->pitch) + 3 * size_t(x);
            if (kind == 0) {
                // A cell is red when its column plus its row is even, so the top-left cell (0, 0)
                // is red.
                bool red = ((x / 16) + (y / 16)) % 2 == 0;
                p[0] = 255;
                p[1] = red ? 0 : 255;
                p[2] = red ? 0 : 255;
            } else if (kind == 1) {
                p[0] = 0;
                p[1] = 255;
                p[2] = 0;
            } else {
                p[0] = 0;
                p[1] = 0;
                p[2] = 255;
            }
        }
    }
    return display->createTexture(image, 0);
}

// Every pass draws its texture under a white fixed-function colour. When blend is set, for the
// text, it mixes by source alpha and leaves depth writes off.
ref<IndirectShader> textureShader(ITexture* texture, bool blend) {
    ref<RealShader> shader(new RealShader(blend ? "demo_text" : "demo_texture"));
    ref<Pass> pass(new Pass());
    pass->renderStates = ref<RenderStateSet>(new RenderStateSet());
    pass->renderStates->setValue(RenderStateId::FF_COLOR, ShaderValue(geom::float4{{1.0f, 1.0f, 1.0f, 1.0f}}));
    if (blend) {
        pass->renderStates->setValue(RenderStateId::ALPHA_BLEND_ENABLE, ShaderValue(true));
        pass->renderStates->setValue(RenderStateId::SRC_BLEND, ShaderValue(BlendFunc::SRC_ALPHA));
        pass->renderStates->setValue(RenderStateId::DST_BLEND, ShaderValue(BlendFunc::ONE_MINUS_SRC_ALPHA));
        pass->renderStates->setValue(RenderStateId::DEPTH_WRITE_ENABLE, ShaderValue(false));
    }
    pass->textures[0] = ref<ShaderParameter>(new ShaderParameter(ShaderValue(texture)));
    ref<PassRef> passRef(new PassRef(shader.get()));
    passRef->pass = pass;
    shader->passRefs.push_back(passRef);
    return ref<IndirectShader>(new IndirectShader(shader));
}

// A quad over window pixels (left, top)-(right, bottom), in the camera's
// units (origin at the centre, y up).
ref<ISimple3DPrimitive> quad(IVideoDisplay* display, ISimple3DClassObject* factory, ref<IVertexDeclaration> decl,
                             float left, float top, float right, float bottom, ref<IndirectShader> shader) {
    // Window pixels are moved to a centred, y-up frame for the 800 x 600 window: left 50, top 50
    // give x0 = -350, y1 = 250, and bottom 250 gives y0 = 50.
    float x0 = left - 400, x1 = right - 400, y0 = 300 - bottom, y1 = 300 - top;
    float positions[] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
    // Texture coordinate (0, 0) goes with the bottom-left corner, vertex 0.
    float texcoords[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from vertex 0 to vertex 2, which matches
    // the primitive count of 2.
    uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    ref<IVertexBuffer> vb = display->createVertexBuffer(int(sizeof(positions)));
    vb->write(0, int(sizeof(positions)), positions);
    ref<IVertexBuffer> tb = display->createVertexBuffer(int(sizeof(texcoords)));
    tb->write(0, int(sizeof(texcoords)), texcoords);
    ref<IIndexBuffer> ib = display->createIndexBuffer(int(sizeof(indices)));
    ib->write(0, int(sizeof(indices)), indices);
    ref<ISimple3DPrimitive> prim = factory->createPrimitive();
    prim->setVertexDeclaration(decl);
    // Strides of 12 and 8 bytes are three and two floats, the sizes of the FLOAT3 position in
    // stream 0 and the FLOAT2 texcoord in stream 1 of the declaration.
    prim->setVertexStreams({VertexStream{vb, 12}, VertexStream{tb, 8}});
    prim->setIndexBuffer(ib);
    prim->setPrimitiveType(PrimitiveType::TRIANGLE_LIST);
    prim->setPrimitiveCount(2);
    prim->setShader(shader);
    return prim;
}

// Empties the event queue of every object on the device and prints one line for each event. A null
// device, such as a missing mouse, prints nothing.
void printEvents(const char* device, input::IInputDevice* d) {
    if (!d) {
        return;
    }
    for (const ref<input::IInputObject>& o : d->getObjects()) {
        while (input::InputEvent* e = o->popEvent()) {
            std::printf("event %s '%s' %g %.3f\n", device, o->getName().c_str(), double(e->value), double(e->time));
        }
    }
    std::fflush(stdout);
}

// True when any Esc event collected this frame has a value above zero, meaning a press. The
// keyboard argument is not used.
bool escapePressed(input::IInputDevice* keyboard, std::vector<input::InputEvent>& seen) {
    (void)keyboard;
    for (const input::InputEvent& e : seen) {
        if (e.value > 0.0f) return true;
    }
    return false;
}

// Plays the movie with its own small loop, as the game's start-up does.
void playMovie(IVideoDisplay* display, sound::ISoundDriver* soundDriver, IEngine* engine,
               input::IInputDriver* inputDriver) {
    // The first update draws with colour and depth clears to black. The clears are then switched
    // off so that each movie frame stays on screen between the later draws.
    ref<VideoRootEntry> entry(new VideoRootEntry());
    entry->clear.clearColour = true;
    entry->clear.clearDepth = true;
    for (float& c : entry->clear.colour) c = 0.0f;
    display->setVideoRoots({entry});
    display->update();
    entry->clear.clearColour = false;
    entry->clear.clearDepth = false;
    ref<TheoraPlayer> player(new TheoraPlayer(display, soundDriver));
    ref<io::IStream> stream(new io::StdioFileStream(gOptions.movie, io::OpenMode::READ));
    player->open(stream, gOptions.movie);
    entry->root = ref<IVideoRoot>(player->getVideoRoot().get());
    uint32_t shown = 0;
    double start = secondsSinceStart();
    // Each pass updates the engine, then input, then steps the player. step returns a wait in
    // milliseconds that is slept off at the end of the pass.
    do {
        try {
            engine->update();
        } catch (const NormalComponentShutdown& e) {
            onShutdown(e);
            break;
        }
        if (gCloseRequested) break;
        inputDriver->update();
        int wait = player->step();
        // Drawn only in a pass that put a new frame on show.
        if (player->getVideoRoot()->isEnabled()) {
            ++shown;
            display->update();
            player->getVideoRoot()->setEnabled(false);
        }
        if (wait) platform::sys::sleepMilliseconds(uint32_t(wait));
    } while (!player->isFinished());
    std::printf("movie: %u frames shown in %.2f s\n", shown, secondsSinceStart() - start);
    std::fflush(stdout);
    // Clearing the roots leaves the display free for the root that demoMain sets next.
    display->setVideoRoots(VideoRootList());
}

int demoMain(AppArgs* /*args*/) {
    ref<Win32Engine> engine(new Win32Engine());
    ref<input::DX5InputDriver> inputDriver(new input::DX5InputDriver());
    ref<gl_video::WGLVideoDriver> videoDriver(new gl_video::WGLVideoDriver());
    ref<sound::FMODSoundDriver> soundDriver(new sound::FMODSoundDriver());

    // Each driver gets its configuration before its reset, so the configuration is in force when
    // the driver sets itself up.
    engine->reset();
    videoDriver->setMode(IVideoDriver::FULLSCREEN);
    // Of the two mode calls, WINDOWED comes last and is the one set when the video driver is
    // reset.
    videoDriver->setMode(IVideoDriver::WINDOWED);
    ref<DisplayConfig> config(new DisplayConfig());
    config->title = "Vantrel";
    config->width = 800;
    config->height = 600;
    config->colourDepth = 16;
    config->swapInterval = 0;
    config->showCursor = true;
    config->clipCursor = false;
    // This dark blue clear colour is the ground the text is drawn on.
    config->clear.colour[0] = 0.05f;
    config->clear.colour[1] = 0.05f;
    config->clear.colour[2] = 0.3f;
    config->clear.colour[3] = 1.0f;
    videoDriver->setDisplayConfig(config);
    videoDriver->reset();
    ref<IVideoDisplay> display(videoDriver->getDisplay());
    display->reset();
    inputDriver->reset();
    ref<sound::SoundDriverConfig> soundConfig(new sound::SoundDriverConfig());
    soundConfig->sampleRate = 44100;
    soundConfig->channels = 4;
    soundDriver->setConfig(soundConfig);
    soundDriver->reset();
    ref<io::IStream> smallIcon = memoryStream(makeIcon(16));
    ref<io::IStream> bigIcon = memoryStream(makeIcon(32));
    engine->setIcons(smallIcon.get(), bigIcon.get());
    engine->setCloseHandler(&onWindowClose);
    // Prints the X id of the engine's first window in hex.
    std::printf("window 0x%lx\n", static_cast<unsigned long>(toWindow(engine->getWindows().front())));
    std::fflush(stdout);

    // The components are listed in the same order as they were reset above.
    ComponentList components = {ref<IComponent>(engine.get()), ref<IComponent>(inputDriver.get()),
                                ref<IComponent>(soundDriver.get()), ref<IComponent>(videoDriver.get()),
                                ref<IComponent>(display.get())};
    ref<ComponentMainLoop> loop(new ComponentMainLoop(components));
    // Shared ending for both the early return after the movie and the normal one. It releases the
    // loop after shutting it down, then reports whether the engine's window thread is gone.
    auto finish = [&] {
        std::printf("typed '%s'\n", inputDriver->getText().c_str());
        loop->shutdown();
        loop = ref<ComponentMainLoop>();
        if (!engine->getWindowThread()) {
            std::printf("window thread joined\n");
        }
        std::printf("engine-demo: done\n");
        std::fflush(stdout);
        return 0;
    };

    if (!gOptions.movie.empty()) {
        playMovie(display.get(), soundDriver.get(), engine.get(), inputDriver.get());
        if (gShutdownRequested || gCloseRequested) {
            return finish();
        }
    }

    ISimple3DClassObject* factory = checked_cast<ISimple3DClassObject>(display->getClassObject(SIMPLE3D_CLASS_OBJECT_ID));
    ref<IVertexDeclaration> decl = display->createVertexDeclaration(
        {VertexElement{0, 0, VertexElementType::FLOAT3, VertexElementUsage::POSITION, 0},
         VertexElement{1, 0, VertexElementType::FLOAT2, VertexElementUsage::TEXCOORD, 0}});
    std::vector<ref<ITexture>> textures = {makeTexture(display.get(), 0), makeTexture(display.get(), 1),
                                           makeTexture(display.get(), 2)};
    ref<EntityGroup> group(new EntityGroup());
    // The three quads are drawn without blending, each with its own texture from makeTexture.
    group->add(ref<IEntity>(quad(display.get(), factory, decl, 50, 50, 250, 250, textureShader(textures[0].get(), false)).get()));
    group->add(ref<IEntity>(quad(display.get(), factory, decl, 550, 50, 750, 250, textureShader(textures[1].get(), false)).get()));
    group->add(ref<IEntity>(quad(display.get(), factory, decl, 300, 350, 500, 550, textureShader(textures[2].get(), false)).get()));
    ref<simple_gui::TextPrimitive> text;
    ref<io::IStream> fontFile(new io::StdioFileStream(gOptions.font, io::OpenMode::READ));
    // A font that fails to load leaves font null. The text is then skipped with a warning and the
    // rest of the scene is still drawn.
    ref<IFont> font = display->createFont(fontFile, 24, true, nullptr);
    if (font) {
        text = ref<simple_gui::TextPrimitive>(new simple_gui::TextPrimitive(display, font, textureShader(font->getTexture(), true),
                                                              "Vantrel engine demo"));
        ref<EntityGroup> placed(new EntityGroup());
        // The text is laid out in line heights; its baseline at y = 330.
        float lineHeight = font->getMetrics()->lineHeight;
        // getWidth is in line heights, so the printed width in pixels is that value times
        // lineHeight.
        std::printf("text: line height %.1f, width %.1f\n", double(lineHeight), double(text->getWidth() * lineHeight));
        geom::matrix m;
        m.setScale(geom::float3{{lineHeight, lineHeight, 1.0f}});
        // The translation moves the text to window x 40, giving 40 - 400 = -360, and puts its
        // baseline at window y 330, giving 300 - 330 = -30, in the same centred frame as the
        // quads.
        m.v[3] = 40.0f - 400.0f;
        m.v[7] = 300.0f - 330.0f;
        placed->setTransform(m);
        placed->add(ref<IEntity>(text->getPrimitive().get()));
        group->add(ref<IEntity>(placed.get()));
    } else {
        TE_LOG(WARN)("no font from '%s': the text is not drawn", gOptions.font.c_str());
    }
    ref<ISimple3DVideoRoot> root = factory->createVideoRoot();
    ref<Camera> camera(new Camera());
    // The orthographic camera spans 800 x 600 units, one unit a window pixel, centred as quad
    // assumes.
    camera->setOrthographic(800.0f, 600.0f, -1.0f, 1.0f);
    root->setCamera(camera);
    root->setEntity(ref<IEntity>(group.get()));
    display->setVideoRoot(ref<IVideoRoot>(root.get()));

    // A 0.4 s, 660 Hz tone. The returned channel is held in a ref through the frame loop.
    ref<sound::ISoundSample> tone = soundDriver->loadSample(memoryStream(makeTone(0.4, 660.0)));
    ref<sound::IChannel> channel = tone->play();
    std::printf("sound: %s\n", platform::sound::describeOutput().c_str());
    std::fflush(stdout);

    input::IInputDevice* keyboard = inputDriver->getDevice(input::INPUT_KEYBOARD);
    input::IInputObject* esc = keyboard->getObject("esc");
    bool shownReady = false;
    // With --frames 0 no frame runs and finish is reached at once. With a negative value the loop
    // runs until Esc, a close request or a shutdown.
    for (long frame = 0; gOptions.frames < 0 || frame < gOptions.frames; ++frame) {
        try {
            loop->runOneLoop();
        } catch (const NormalComponentShutdown& e) {
            onShutdown(e);
            break;
        }
        // "ready" is printed once, after the first successful loop pass.
        if (!shownReady) {
            std::printf("ready\n");
            std::fflush(stdout);
            shownReady = true;
        }
        if (gCloseRequested) {
            break;
        }
        // Esc is read before the other keys, and its events printed too.
        std::vector<input::InputEvent> escEvents;
        // Esc's queue is emptied before printEvents, so its events are printed once, here, and
        // kept for escapePressed.
        while (input::InputEvent* e = esc->popEvent()) {
            escEvents.push_back(*e);
            std::printf("event keyboard 'esc' %g %.3f\n", double(e->value), double(e->time));
        }
        printEvents("keyboard", keyboard);
        printEvents("mouse", inputDriver->getDevice(input::INPUT_MOUSE));
        printEvents("pointer", display->getPointer());
        if (escapePressed(keyboard, escEvents)) {
            break;
        }
        // A 5 ms sleep between frames, since swapInterval 0 leaves the loop without a frame-rate
        // limit.
        platform::sys::sleepMilliseconds(5);
    }
    // The tone's channel is dropped before the components are shut down.
    channel = ref<sound::IChannel>();
    return finish();
}

}  // namespace

int main(int argc, char** argv) {
    // XInitThreads comes before any other Xlib call, as Xlib requires when more than one thread
    // may use it.
    XInitThreads();
    platform::sys::installQuitSignalHandlers();
    // The last argument not starting with '-' becomes the movie. An unknown option, a lone "-", or
    // --font or --frames with no value after it prints the usage and exits with status 2.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--font" && i + 1 < argc) {
            gOptions.font = argv[++i];
        } else if (a == "--frames" && i + 1 < argc) {
            // atol turns text that is not a number into 0, which runs no frames.
            gOptions.frames = std::atol(argv[++i]);
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "usage: engine-demo [--font FILE] [--frames N] [MOVIE.ogg]\n");
            return 2;
        } else {
            gOptions.movie = a;
        }
    }
    AppInfo info;
    info.name = "engine-demo";
    info.version = Version(1, 0, 0);
    int rc = runApplication(argc, argv, &info, &demoMain);
    // A clean run that ended on a quit signal exits with that signal's status from
    // quitSignalExitStatus. Any other failure of runApplication exits with 1.
    if (rc == 0 && platform::sys::quitSignal() != 0) {
        return platform::sys::quitSignalExitStatus(platform::sys::quitSignal());
    }
    return rc == 0 ? 0 : 1;
}
