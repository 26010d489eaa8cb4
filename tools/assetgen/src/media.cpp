// Window icons and the intro movie.
#include "gen.hpp"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace assetgen {

namespace {

// Little-endian writers: put32(0x12345678) appends 78 56 34 12.
void put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}

// The icon's picture: a ladybug on a green rounded tile.
void iconPicture(cairo_t* cr, int size) {
    // From here the icon is drawn in a unit square, whatever its pixel size.
    cairo_scale(cr, size, size);
    roundedRect(cr, 0.02, 0.02, 0.96, 0.96, 0.2);
    fillShaded(cr, rgb(70, 150, 50), 0.5, 0.5, 0.6);
    setColour(cr, INK);
    // The outline is thicker relative to size at 16 pixels: 1.12 pixels, against 1.44 at 32.
    cairo_set_line_width(cr, size <= 16 ? 0.07 : 0.045);
    cairo_stroke(cr);
    // Moves the pest 0.04 to the left and widens it by 8%, leaving the tile's proportions
    // unchanged.
    cairo_translate(cr, -0.04, 0.0);
    cairo_scale(cr, 1.08, 1.0);
    // Colour 5 is the one the movie and the board preview also use for the ladybug.
    drawPest(cr, "ladybug", 0, &ITEM_COLOURS[5]);
}

}  // namespace

// A single-image icon file: the directory, one entry and a 32-bit DIB with
// its AND mask (the form that icon resources use).
std::vector<uint8_t> makeIcon(int size) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    iconPicture(cr, size);
    cairo_destroy(cr);
    Rgba img = toRgba(s);
    cairo_surface_destroy(s);

    // Each mask row holds one bit per pixel, padded to 4 bytes: 16 or 32 pixels give 4 bytes, 33
    // gives 8.
    const uint32_t maskRow = uint32_t(((size + 31) / 32) * 4);
    // Bytes of the image data: for 32 pixels, 40 + 4096 + 128 = 4264; for 16, 40 + 1024 + 64 =
    // 1128.
    const uint32_t imageBytes = 40 + uint32_t(size * size * 4) + maskRow * uint32_t(size);
    std::vector<uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // icon
    put16(out, 1);  // one image
    // In the directory entry a width or height byte of 0 stands for 256.
    out.push_back(uint8_t(size >= 256 ? 0 : size));
    out.push_back(uint8_t(size >= 256 ? 0 : size));
    out.push_back(0);  // colour count
    out.push_back(0);  // reserved
    put16(out, 1);     // planes
    put16(out, 32);    // bits per pixel
    put32(out, imageBytes);
    // 22 is the 6-byte directory plus the 16-byte entry; the contact sheet also relies on this
    // offset when it reads the icon back.
    put32(out, 22);  // image offset
    // BITMAPINFOHEADER; the height counts the colour and the mask bitmaps
    put32(out, 40);
    put32(out, uint32_t(size));
    put32(out, uint32_t(size * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    put32(out, uint32_t(size * size * 4) + maskRow * uint32_t(size));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {  // bottom row first, BGRA
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &img.px[(size_t(y) * size + x) * 4];
            // Fully transparent pixels are written as black with zero alpha, so hidden colour does
            // not survive into the file.
            out.push_back(p[3] ? p[2] : 0);
            out.push_back(p[3] ? p[1] : 0);
            out.push_back(p[3] ? p[0] : 0);
            out.push_back(p[3]);
        }
    }
    for (int y = size - 1; y >= 0; --y) {  // AND mask: set bits are transparent
        std::vector<uint8_t> row(maskRow, 0);
        for (int x = 0; x < size; ++x)
            if (img.px[(size_t(y) * size + x) * 4 + 3] < 128) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// ---------------------------------------------------------------------------
// The intro movie

namespace {

// 5 seconds at 25 frames a second gives 125 frames, with 44100 Hz stereo sound.
constexpr int FPS = 25;
constexpr double SECONDS = 5.0;
constexpr int AUDIO_RATE = 44100;

// One pest crossing the movie from left to right in a straight line at a constant speed.
struct Walker {
    // Passed to drawPest as its kind, and also chooses the animation style in drawFrame.
    const char* kind;
    double start;   // seconds when it enters at the left
    double y;       // centre line in pixels
    double size;    // pixels
    double rotate;  // turns the picture to face right
    bool mirror;    // mirrors a left-facing picture
    double speed;   // pixels a second
    int colour;     // the item colour of its coloured parts
};

const Walker WALKERS[] = {
    {"ant", 0.0, 330, 84, 0, true, 190, 0},         {"ladybug", 0.5, 410, 80, M_PI / 2, false, 160, 5},
    {"bee", 0.9, 300, 84, 0, true, 230, 7},         {"caterpillar", 1.3, 420, 84, -M_PI / 2, false, 140, 1},
    {"snail", 1.6, 350, 80, 0, false, 110, 2},      {"mosquito", 2.0, 290, 76, M_PI / 2, false, 210, 0},
    {"cockroach", 2.3, 420, 80, M_PI / 2, false, 170, 0}, {"fatbug", 2.7, 360, 76, M_PI / 2, false, 120, 0},
};

// Draws the movie frame at time t, in 640x480 design units scaled to w x h, so the same code
// serves the encoded frames, the stills and the half-size sheet previews.
void drawFrame(cairo_t* cr, int w, int h, double t) {
    cairo_save(cr);
    cairo_scale(cr, w / 640.0, h / 480.0);
    // ground and a strip of board floor
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 480);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.10, 0.18, 0.10);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.22, 0.16, 0.10);
    cairo_rectangle(cr, 0, 0, 640, 480);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // A 9x3 grid of rounded 76x66 tiles on an 80x70 pitch, starting at x=-18 so the row runs past
    // both edges; neighbours alternate between two shades.
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 3; ++j) {
            roundedRect(cr, i * 80 - 20 + 2, 250 + j * 70 + 2, 76, 66, 6);
            double g = ((i + j) % 2) ? 0.80 : 0.74;
            cairo_set_source_rgb(cr, g, g * 0.91, g * 0.72);
            cairo_fill(cr);
        }
    }
    // the walkers
    for (const Walker& wk : WALKERS) {
        // A walker is at x=-60 at its start time and moves speed pixels a second: the ant at t=2
        // is at -60+2*190 = 320. It is skipped while it is outside -80 to 720.
        double x = -60 + (t - wk.start) * wk.speed;
        if (x < -80 || x > 720) continue;
        double phase;
        std::string k = wk.kind;
        // Six animation cycles a second. Ant and bee swing with a sine from -1 to 1, the cockroach
        // stays at 0, and the rest ramp from 0 to 1. Ladybug and mosquito then replace their ramp
        // with a sine from 0 to 1.
        double cyc = t * 6;
        if (k == "ant" || k == "bee") phase = std::sin(cyc * 2);
        else if (k == "cockroach") phase = 0;
        else phase = cyc - std::floor(cyc);
        if (k == "ladybug" || k == "mosquito") phase = 0.5 + 0.5 * std::sin(cyc * 2);
        cairo_save(cr);
        // The transforms move to the walker's point, turn it, mirror it if needed, scale it to
        // size, and centre the unit-sized picture on the point.
        cairo_translate(cr, x, wk.y);
        cairo_rotate(cr, wk.rotate);
        if (wk.mirror) cairo_scale(cr, -1, 1);
        cairo_scale(cr, wk.size, wk.size);
        cairo_translate(cr, -0.5, -0.5);
        drawPest(cr, k, phase, &ITEM_COLOURS[wk.colour]);
        cairo_restore(cr);
    }
    // the name: grows in and settles, then the line under it
    double a = std::clamp((t - 0.4) / 1.2, 0.0, 1.0);
    if (a > 0) {
        double e = 1 - std::pow(1 - a, 3);
        cairo_save(cr);
        cairo_translate(cr, 320, 150);
        cairo_scale(cr, 0.6 + 0.4 * e, 0.6 + 0.4 * e);
        // A shadow copy offset by (4,6) at 45% of the title's opacity, drawn first so the title
        // covers it.
        drawText(cr, "Vantrel", 4, 6, 110, {0, 0, 0, 0.45 * a}, {0, 0, 0, 0}, 0);
        drawText(cr, "Vantrel", 0, 0, 110, {0.99, 0.81, 0.25, a}, {0.16, 0.09, 0.03, a}, 7);
        cairo_restore(cr);
    }
    // The subtitle fades in between 2.0 and 2.8 seconds.
    double b = std::clamp((t - 2.0) / 0.8, 0.0, 1.0);
    if (b > 0) drawText(cr, "a puzzle of pests", 320, 205, 34, {0.85, 0.95, 0.75, b}, {0.05, 0.1, 0.05, b}, 3);
    // fade out at the end
    double f = std::clamp((t - (SECONDS - 0.6)) / 0.6, 0.0, 1.0);
    if (f > 0) {
        cairo_rectangle(cr, 0, 0, 640, 480);
        cairo_set_source_rgba(cr, 0, 0, 0, f);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// One finished Ogg page with the time used to interleave the streams, plus its sequence number.
struct TimedPage {
    double time;
    int order;
    std::vector<uint8_t> bytes;
};

void appendPage(std::vector<uint8_t>& out, const ogg_page& pg) {
    out.insert(out.end(), pg.header, pg.header + pg.header_len);
    out.insert(out.end(), pg.body, pg.body + pg.body_len);
}

// A page that ends no packet has no granule position (-1); it takes the time
// of the page before it in its stream, so that sorting by time keeps every
// stream's pages in their order.
TimedPage takePage(const ogg_page& pg, double time, int order, double& lastTime) {
    // lastTime only moves forward, so a page with granule -1 or an earlier time keeps the stream's
    // previous time.
    if (ogg_page_granulepos(&pg) >= 0 && time >= lastTime) lastTime = time;
    TimedPage tp{lastTime, order, {}};
    appendPage(tp.bytes, pg);
    return tp;
}

}  // namespace

void drawMovieFrame(cairo_t* cr, int width, int height, double seconds) { drawFrame(cr, width, height, seconds); }

// A still is always 640x480, whatever size the manifest gives the movie.
void writeMovieStill(double seconds, const std::string& file) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    drawFrame(cr, 640, 480, seconds);
    cairo_destroy(cr);
    cairo_status_t st = cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + file);
}

std::vector<uint8_t> makeMovie(int width, int height) {
    // 640x480 and 320x240 pass this check; 650x480 does not.
    if (width % 16 || height % 16 || width > 640 || height > 480)
        throw std::runtime_error("movie size must be a multiple of 16 and at most 640x480");
    std::vector<uint8_t> out;
    std::vector<TimedPage> pages;
    int order = 0;
    double audioTime = 0, videoTime = 0;

    // --- video
    th_info ti;
    th_info_init(&ti);
    ti.frame_width = uint32_t(width);
    ti.frame_height = uint32_t(height);
    ti.pic_width = uint32_t(width);
    ti.pic_height = uint32_t(height);
    ti.pic_x = 0;
    ti.pic_y = 0;
    ti.fps_numerator = FPS;
    ti.fps_denominator = 1;
    ti.aspect_numerator = 1;
    ti.aspect_denominator = 1;
    // Frame and picture share the same size with no offset, square pixels and 4:2:0 chroma; a
    // target bitrate of 0 with quality 20 asks for constant quality.
    ti.colorspace = TH_CS_UNSPECIFIED;
    ti.pixel_fmt = TH_PF_420;
    ti.target_bitrate = 0;
    ti.quality = 20;
    // A shift of 6 allows at most 64 frames between keyframes.
    ti.keyframe_granule_shift = 6;
    th_enc_ctx* enc = th_encode_alloc(&ti);
    if (!enc) throw std::runtime_error("theora encoder refused the settings");
    ogg_stream_state vos, aos;
    ogg_stream_init(&vos, 0x56414e31);  // fixed serial numbers keep the file the same on every run
    ogg_stream_init(&aos, 0x56414e32);
    th_comment tc;
    th_comment_init(&tc);
    ogg_packet op;
    ogg_page pg;
    bool first = true;
    // Each stream's first page carries only its identification header, and both first pages come
    // before any other header page: first Theora's, then Vorbis's, then the rest of both streams'
    // headers.
    while (th_encode_flushheader(enc, &tc, &op) > 0) {
        ogg_stream_packetin(&vos, &op);
        if (first) {  // the identification header stands alone on the first page
            while (ogg_stream_flush(&vos, &pg)) appendPage(out, pg);
            first = false;
        }
    }

    // --- audio
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, AUDIO_RATE, 0.1f) != 0) throw std::runtime_error("vorbis encoder refused");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_packet h1, h2, h3;
    // Vorbis has three headers; only the first one goes on the stream's first page.
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&aos, &h1);
    while (ogg_stream_flush(&aos, &pg)) appendPage(out, pg);
    ogg_stream_packetin(&aos, &h2);
    ogg_stream_packetin(&aos, &h3);
    while (ogg_stream_flush(&vos, &pg)) appendPage(out, pg);
    while (ogg_stream_flush(&aos, &pg)) appendPage(out, pg);

    // audio data
    std::vector<float> music = movieMusic(SECONDS, AUDIO_RATE, 2);
    // The music is interleaved stereo, so each frame is two floats.
    size_t frames = music.size() / 2, pos = 0;
    // Moves finished Vorbis blocks into packets and full Ogg pages, stamping each page with its
    // time; flush also forces out the partly filled last page.
    auto drainAudio = [&](bool flush) {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&aos, &op);
                while (ogg_stream_pageout(&aos, &pg))
                    pages.push_back(takePage(pg, vorbis_granule_time(&vd, ogg_page_granulepos(&pg)), order++, audioTime));
            }
        }
        if (flush)
            while (ogg_stream_flush(&aos, &pg))
                pages.push_back(takePage(pg, vorbis_granule_time(&vd, ogg_page_granulepos(&pg)), order++, audioTime));
    };
    while (pos < frames) {
        // Feeds at most 1024 frames at a time, split into the encoder's left and right buffers.
        size_t n = std::min<size_t>(1024, frames - pos);
        float** buf = vorbis_analysis_buffer(&vd, int(n));
        for (size_t i = 0; i < n; ++i) {
            buf[0][i] = music[(pos + i) * 2];
            buf[1][i] = music[(pos + i) * 2 + 1];
        }
        vorbis_analysis_wrote(&vd, int(n));
        pos += n;
        drainAudio(false);
    }
    // Writing 0 frames marks the end of the sound, so the final blocks can come out.
    vorbis_analysis_wrote(&vd, 0);
    drainAudio(true);

    // video data
    const int frameCount = int(SECONDS * FPS);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // 4:2:0 planes: luma at full size, and both chroma planes at half width and half height.
    std::vector<uint8_t> Y(size_t(width) * height), Cb(size_t(width / 2) * (height / 2)),
        Cr(size_t(width / 2) * (height / 2));
    for (int f = 0; f < frameCount; ++f) {
        cairo_t* cr = cairo_create(s);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
        // Frame f shows time f/25: frame 30 is 1.2 seconds, the first still on the contact sheet.
        drawFrame(cr, width, height, f / double(FPS));
        cairo_destroy(cr);
        // Flushed so that the pixel data read below is complete.
        cairo_surface_flush(s);
        const unsigned char* d = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        // Each frame begins with an opaque fill over the whole picture, so the reused surface
        // holds no leftovers, and alpha is not read here.
        auto pix = [&](int x, int y, double& r, double& g, double& b) {
            uint32_t p;
            std::memcpy(&p, d + y * stride + x * 4, 4);
            r = ((p >> 16) & 255) / 255.0;
            g = ((p >> 8) & 255) / 255.0;
            b = (p & 255) / 255.0;
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double r, g, b;
                pix(x, y, r, g, b);
                // Studio-range luma from the 0.299/0.587/0.114 weights: black gives 16 and white
                // gives 235.
                Y[size_t(y) * width + x] = uint8_t(std::lround(16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b)));
            }
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                double sr = 0, sg = 0, sb = 0;
                for (int k = 0; k < 4; ++k) {
                    double r, g, b;
                    pix(x * 2 + k % 2, y * 2 + k / 2, r, g, b);
                    sr += r / 4;
                    sg += g / 4;
                    sb += b / 4;
                }
                double yy = 0.299 * sr + 0.587 * sg + 0.114 * sb;
                // Chroma comes from the 2x2 average, scaled into 16 to 240 around 128: pure blue
                // gives Cb = 128 + 112 = 240.
                Cb[size_t(y) * (width / 2) + x] = uint8_t(std::lround(128 + 224 * 0.5 * (sb - yy) / 0.886));
                Cr[size_t(y) * (width / 2) + x] = uint8_t(std::lround(128 + 224 * 0.5 * (sr - yy) / 0.701));
            }
        th_ycbcr_buffer yuv;
        yuv[0] = {width, height, width, Y.data()};
        yuv[1] = {width / 2, height / 2, width / 2, Cb.data()};
        yuv[2] = {width / 2, height / 2, width / 2, Cr.data()};
        if (th_encode_ycbcr_in(enc, yuv) != 0) throw std::runtime_error("theora refused a frame");
        // On the last frame the encoder is told the stream ends, so it can mark its final packet.
        int last = f == frameCount - 1;
        while (th_encode_packetout(enc, last, &op) > 0) {
            ogg_stream_packetin(&vos, &op);
            while (ogg_stream_pageout(&vos, &pg))
                pages.push_back(takePage(pg, th_granule_time(enc, ogg_page_granulepos(&pg)), order++, videoTime));
        }
    }
    while (ogg_stream_flush(&vos, &pg))
        pages.push_back(takePage(pg, th_granule_time(enc, ogg_page_granulepos(&pg)), order++, videoTime));
    cairo_surface_destroy(s);

    // interleave the two streams by time
    std::stable_sort(pages.begin(), pages.end(), [](const TimedPage& a, const TimedPage& b) {
        return a.time < b.time;
    });
    for (auto& p : pages) out.insert(out.end(), p.bytes.begin(), p.bytes.end());

    // The encoders and streams are released only here, after every page has been copied into out.
    th_encode_free(enc);
    th_comment_clear(&tc);
    th_info_clear(&ti);
    ogg_stream_clear(&vos);
    ogg_stream_clear(&aos);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace assetgen
