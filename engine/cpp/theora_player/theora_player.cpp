/*
 * Plays an Ogg movie. open reads the beginning-of-stream pages to find one Theora and one Vorbis
 * logical stream, reads their remaining headers, sets up the decoders and picture slots, and
 * creates a sound stream that is filled by fillAudioBuffer. Each step reads input, gives pages to
 * both streams, and decodes ahead into two rings: PCM buffers that the sound thread drains and
 * frames that step shows once the clock passes their time. The first step that finds both rings
 * full, or the input ended, starts the clock and the sound. Each ring keeps one slot empty so that
 * full can be told from empty.
 */
#include "engine/cpp/theora_player/theora_player.h"

#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>

#include <boost/bind/bind.hpp>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::engine {

using namespace video;

// The libogg, libtheora and libvorbis state of one movie; the flags record what has been
// initialised, so the destructor clears only that.
struct TheoraPlayer::Codec {
    ogg_sync_state oy;
    ogg_page og;
    ogg_stream_state vo;
    ogg_stream_state to;
    theora_info ti;
    theora_comment tc;
    theora_state td;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    // A header counter: 0 means no such stream, and the stream is ready to decode at 3, since
    // Theora and Vorbis each have three header packets.
    int theoraHeaders = 0;
    int vorbisHeaders = 0;
    bool syncInit = false;
    bool theoraDecoding = false;
    bool vorbisDecoding = false;
    bool infoInit = false;
    bool ready = false;
    // Whether a packet has given the decoder a picture: until one has, the
    // decoder's output planes are not set, and must not be read.
    bool pictureDecoded = false;
    int frameCount = 0;
    bool endOfFile = false;
    // Zeroed so that a state never initialised holds no stray pointers.
    Codec() {
        std::memset(&oy, 0, sizeof(oy));
        std::memset(&og, 0, sizeof(og));
        std::memset(&vo, 0, sizeof(vo));
        std::memset(&to, 0, sizeof(to));
        std::memset(&ti, 0, sizeof(ti));
        std::memset(&tc, 0, sizeof(tc));
        std::memset(&td, 0, sizeof(td));
        std::memset(&vi, 0, sizeof(vi));
        std::memset(&vc, 0, sizeof(vc));
        std::memset(&vd, 0, sizeof(vd));
        std::memset(&vb, 0, sizeof(vb));
    }
};

// All sixteen audio buffers are allocated here, so the fill function never allocates.
TheoraPlayer::TheoraPlayer(IVideoDisplay* display, sound::ISoundDriver* soundDriver)
    : mDisplay(display),
      mSoundDriver(soundDriver),
      mStartTime(-1.0),
      mCodec(new Codec()),
      mAudioRead(0),
      mAudioWrite(0),
      mAudioSamplePtr(0),
      mFrameRead(0),
      mFrameWrite(0),
      mAudioUsable(false),
      mSizeReported(false),
      mRefused(false),
      mCurrentShown(false) {
    if (!display) {
        throw NullPointerException("display");
    }
    IStaticImageClassObject* factory =
        dynamic_cast<IStaticImageClassObject*>(display->getClassObject(STATIC_IMAGE_CLASS_OBJECT_ID));
    if (!factory) {
        throw ClassCastException("IStaticImageClassObject");
    }
    mVideoRoot = factory->createVideoRoot();
    mVideoRoot->setEnabled(false);
    for (ref<Buffer>& b : mAudioBuffers) {
        b = ref<Buffer>(new Buffer(AUDIO_BUFFER_SIZE));
    }
}

// The fill function is bound to this object and reads mAudioBuffers and the ring indices, so
// stopping the channel comes before any of that is destroyed.
TheoraPlayer::~TheoraPlayer() {
    // The sound stops before anything the fill function reads goes away.
    if (mChannel) {
        try {
            mChannel->stop();
        } catch (...) {
        }
    }
    mChannel = ref<sound::IChannel>();
    mSoundStream = ref<sound::ISoundSample>();
    Codec& c = *mCodec;
    // Each clear is guarded by the flag of the step that initialised that state, because open may
    // have thrown or refused the file part way through.
    if (c.vorbisHeaders) {
        ogg_stream_clear(&c.vo);
        if (c.vorbisDecoding) {
            vorbis_block_clear(&c.vb);
            vorbis_dsp_clear(&c.vd);
        }
    }
    if (c.infoInit) {
        vorbis_comment_clear(&c.vc);
        vorbis_info_clear(&c.vi);
    }
    if (c.theoraHeaders) {
        ogg_stream_clear(&c.to);
        if (c.theoraDecoding) {
            theora_clear(&c.td);
        }
    }
    if (c.infoInit) {
        theora_comment_clear(&c.tc);
        theora_info_clear(&c.ti);
    }
    if (c.syncInit) {
        ogg_sync_clear(&c.oy);
    }
}

// An injected clock, if set, replaces secondsSinceStart, so tests can control time.
double TheoraPlayer::now() { return mClock.empty() ? secondsSinceStart() : mClock(); }

int TheoraPlayer::readInput() {
    // ogg_sync_buffer returns room for READ_SIZE bytes in the sync layer, and ogg_sync_wrote
    // commits only what was actually read; 0 means end of input or a failed read.
    char* buffer = ogg_sync_buffer(&mCodec->oy, READ_SIZE);
    int n = mStream->read(buffer, READ_SIZE);
    if (n <= 0) {
        return 0;
    }
    ogg_sync_wrote(&mCodec->oy, n);
    return n;
}

void TheoraPlayer::queuePages(int* count) {
    Codec& c = *mCodec;
    // Every page goes to both streams; libogg's ogg_stream_pagein refuses a page whose serial
    // number belongs to another stream, so each stream keeps only its own pages.
    while (ogg_sync_pageout(&c.oy, &c.og) > 0) {
        if (c.theoraHeaders) {
            ogg_stream_pagein(&c.to, &c.og);
        }
        if (c.vorbisHeaders) {
            ogg_stream_pagein(&c.vo, &c.og);
        }
        if (count) {
            ++*count;
        }
    }
}

void TheoraPlayer::open(ref<io::IStream> stream, const std::string& name) {
    if (!stream) {
        throw NullPointerException("stream");
    }
    mStream = stream;
    Codec& c = *mCodec;
    // The sync state and the info and comment structures are set up before any header read, and
    // the flags are set so the destructor clears them even when open throws.
    ogg_sync_init(&c.oy);
    c.syncInit = true;
    vorbis_info_init(&c.vi);
    vorbis_comment_init(&c.vc);
    theora_comment_init(&c.tc);
    theora_info_init(&c.ti);
    c.infoInit = true;

    // 1. The beginning-of-stream pages name the logical streams.
    bool headersDone = false;
    int pages = 0;
    while (!headersDone) {
        if (readInput() == 0) {
            break;
        }
        while (ogg_sync_pageout(&c.oy, &c.og) > 0) {
            ++pages;
            // The first page that is not a beginning-of-stream page ends the header search; it may
            // already carry data, so it is passed to the streams found so far.
            if (!ogg_page_bos(&c.og)) {
                if (c.theoraHeaders) ogg_stream_pagein(&c.to, &c.og);
                if (c.vorbisHeaders) ogg_stream_pagein(&c.vo, &c.og);
                headersDone = true;
                break;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&c.og));
            ogg_stream_pagein(&test, &c.og);
            // A first page that completes no packet names no stream.
            ogg_packet op;
            const bool packet = ogg_stream_packetout(&test, &op) == 1;
            if (!packet) {
                ogg_stream_clear(&test);
            } else if (!c.theoraHeaders && theora_decode_header(&c.ti, &c.tc, &op) >= 0) {
                // The memcpy moves the probe state into c.to, which from now on owns it, so test
                // is not cleared on this path.
                std::memcpy(&c.to, &test, sizeof(test));
                c.theoraHeaders = 1;
            } else if (!c.vorbisHeaders && vorbis_synthesis_headerin(&c.vi, &c.vc, &op) >= 0) {
                std::memcpy(&c.vo, &test, sizeof(test));
                c.vorbisHeaders = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }

    // Without a video stream there is nothing to show: such a file ends at
    // once instead of being stepped for ever.
    if (!c.theoraHeaders) {
        // Nothing is allocated for decoding; step returns 0 and isFinished is true from now on.
        mRefused = true;
        const std::string movie = name.empty() ? std::string("the movie") : "movie '" + name + "'";
        TE_LOG(WARN)("%s is not played: %s", movie.c_str(),
                     pages == 0 ? "it is not an Ogg file" : "it holds no Theora video stream");
        return;
    }

    // 2. The remaining header packets.
    while ((c.theoraHeaders && c.theoraHeaders < 3) || (c.vorbisHeaders && c.vorbisHeaders < 3)) {
        ogg_packet op;
        int ret;
        while (c.theoraHeaders && c.theoraHeaders < 3 && (ret = ogg_stream_packetout(&c.to, &op)) != 0) {
            if (ret < 0 || theora_decode_header(&c.ti, &c.tc, &op) < 0) {
                throw InvalidArgumentException("Error parsing Theora stream headers; corrupt stream?");
            }
            ++c.theoraHeaders;
        }
        while (c.vorbisHeaders && c.vorbisHeaders < 3 && (ret = ogg_stream_packetout(&c.vo, &op)) != 0) {
            if (ret < 0 || vorbis_synthesis_headerin(&c.vi, &c.vc, &op) < 0) {
                throw InvalidArgumentException("Error parsing Vorbis stream headers; corrupt stream?");
            }
            ++c.vorbisHeaders;
        }
        if (!((c.theoraHeaders && c.theoraHeaders < 3) || (c.vorbisHeaders && c.vorbisHeaders < 3))) {
            break;
        }
        if (ogg_sync_pageout(&c.oy, &c.og) > 0) {
            if (c.theoraHeaders) ogg_stream_pagein(&c.to, &c.og);
            if (c.vorbisHeaders) ogg_stream_pagein(&c.vo, &c.og);
        } else if (readInput() == 0) {
            throw InvalidArgumentException("End of file while searching for codec headers.");
        }
    }

    // 3. Decoders, pictures and the sound stream.
    if (c.theoraHeaders) {
        // The decoder and the picture slots are sized by the headers: sizes
        // no movie of the game needs are refused before anything is
        // allocated for them.
        if (c.ti.width > MAX_PICTURE_SIDE || c.ti.height > MAX_PICTURE_SIDE ||
            uint64_t(c.ti.width) * c.ti.height > MAX_PICTURE_PIXELS) {
            throw InvalidArgumentException(formatString("Theora pictures of %ux%u are too large.", unsigned(c.ti.width),
                                                        unsigned(c.ti.height)));
        }
        if (theora_decode_init(&c.td, &c.ti) != 0) {
            throw InvalidArgumentException("Theora stream headers describe no picture the decoder can make.");
        }
        c.theoraDecoding = true;
        TE_LOG(INFO)("Ogg logical stream %x is Theora %dx%d %.02f fps video", unsigned(c.to.serialno),
                     int(c.ti.width), int(c.ti.height), double(c.ti.fps_numerator) / double(c.ti.fps_denominator));
        TE_LOG(INFO)("  Frame content is %dx%d with offset (%d,%d).", int(c.ti.frame_width), int(c.ti.frame_height),
                     int(c.ti.offset_x), int(c.ti.offset_y));
        int cs = int(c.ti.colorspace);
        if (cs != 0 && cs != 1 && cs != 2) {
            throw InvalidArgumentException(formatString("encoder specified unknown colorspace (%d).", cs));
        }
        TE_LOG(INFO)("encoded by %s", c.tc.vendor ? c.tc.vendor : "");
    }
    if (c.vorbisHeaders) {
        vorbis_synthesis_init(&c.vd, &c.vi);
        vorbis_block_init(&c.vd, &c.vb);
        c.vorbisDecoding = true;
        TE_LOG(INFO)("Ogg logical stream %x is Vorbis %d channel %d Hz audio", unsigned(c.vo.serialno),
                     int(c.vi.channels), int(c.vi.rate));
    }
    // The Image dimensions are 16 bits wide, so a larger frame size is clamped to 65535.
    uint16_t width = uint16_t(std::min<ogg_uint32_t>(c.ti.frame_width, 0xFFFF));
    uint16_t height = uint16_t(std::min<ogg_uint32_t>(c.ti.frame_height, 0xFFFF));
    for (Frame& f : mFrames) {
        f.picture = ref<Image>(new Image(width, height, PixelFormat::YUV));
    }
    // The sound driver takes mono and stereo 16-bit streams only; a movie
    // with other audio, or none, plays without sound.
    if (c.vorbisHeaders && mSoundDriver) {
        sound::SoundMode mode;
        mode.sampleRate = int32_t(c.vi.rate);
        mode.sampleSize = 16;
        // Clamped only so that it fits the 8-bit field; the driver decides whether that count is
        // playable.
        mode.numChannels = uint8_t(std::clamp(c.vi.channels, 0, 255));
        mode.isSigned = true;
        try {
            mSoundStream = mSoundDriver->createStream(
                mode, AUDIO_BUFFER_SIZE,
                boost::bind(&TheoraPlayer::fillAudioBuffer, this, boost::placeholders::_1, boost::placeholders::_2));
            // A driver that returns a null stream leaves the movie without sound, just like one
            // that throws.
            mAudioUsable = bool(mSoundStream);
        } catch (const Exception& e) {
            TE_LOG(WARN)("the movie plays without sound: %s", e.getMessage().c_str());
        }
    } else if (!c.vorbisHeaders) {
        TE_LOG(WARN)("the movie has no Vorbis stream: it plays without sound");
    }
    mStartTime = -1.0;
}

int16_t TheoraPlayer::pcmSample(float value) {
    // Examples: 0.5 gives 16383, 1.0 and above give 32767, -1.5 gives -32768, and NaN fails every
    // comparison, so it gives 0.
    double v = double(value) * 32767.0;
    if (!(v < 32767.0)) {
        return v != v ? 0 : 32767;
    }
    if (v < -32768.0) {
        return -32768;
    }
    return int16_t(int(v));
}

int TheoraPlayer::halfFramePeriodMs(unsigned numerator, unsigned denominator) {
    if (numerator == 0) {
        return 0;
    }
    // A rate below one frame a second (a damaged header) waits no longer
    // than a frame a second would.
    return int(std::min(double(denominator) / double(numerator) * 0.5 * 1000.0, double(MAX_WAIT_MS)));
}

bool TheoraPlayer::top_off_audio() {
    TE_PROFILE_SECTION("TheoraPlayer::top_off_audio");
    Codec& c = *mCodec;
    if (!c.vorbisHeaders || !mAudioUsable) {
        return true;
    }
    const int channels = c.vi.channels;
    for (;;) {
        int write = mAudioWrite.load();
        // The ring is full when the writer is one behind the reader, so at most 15 of the 16
        // buffers hold data.
        if (mAudioRead.load() == (write + 1) % AUDIO_BUFFERS) {
            return true;
        }
        float** pcm = nullptr;
        int ready = vorbis_synthesis_pcmout(&c.vd, &pcm);
        if (ready <= 0) {
            ogg_packet op;
            // When no more packets are queued, false tells step that more input is needed; a
            // packet that fails synthesis is skipped.
            if (ogg_stream_packetout(&c.vo, &op) <= 0) {
                return false;
            }
            if (vorbis_synthesis(&c.vb, &op) == 0) {
                vorbis_synthesis_blockin(&c.vd, &c.vb);
            }
            continue;
        }
        // Whole frames of all channels only. With two channels each frame takes 4 bytes and a
        // buffer holds 5512 of them.
        int room = (AUDIO_BUFFER_SIZE - mAudioSamplePtr) / (channels * 2);
        int n = std::min(ready, room);
        uint8_t* out = mAudioBuffers[write]->data + mAudioSamplePtr;
        for (int i = 0; i < n; ++i) {
            for (int ch = 0; ch < channels; ++ch) {
                // Samples are written as interleaved little-endian 16-bit values, channel by
                // channel within each frame.
                int16_t s = pcmSample(pcm[ch][i]);
                *out++ = uint8_t(uint16_t(s) & 0xFF);
                *out++ = uint8_t(uint16_t(s) >> 8);
            }
        }
        vorbis_synthesis_read(&c.vd, n);
        mAudioSamplePtr += n * channels * 2;
        if (mAudioSamplePtr > AUDIO_BUFFER_SIZE) {
            TE_LOG(ASSERT)("mAudioSamplePtr <= AUDIO_BUFFER_SIZE");
        }
        // Only a full buffer goes to the fill function: one with no room
        // for another frame counts as full.
        if (AUDIO_BUFFER_SIZE - mAudioSamplePtr < channels * 2) {
            if (mAudioSamplePtr < AUDIO_BUFFER_SIZE) {
                std::memset(mAudioBuffers[write]->data + mAudioSamplePtr, 0,
                            size_t(AUDIO_BUFFER_SIZE - mAudioSamplePtr));
            }
            mAudioSamplePtr = 0;
            // The store comes after the buffer is complete, so the sound thread never reads a
            // buffer that is still being written.
            mAudioWrite.store((write + 1) % AUDIO_BUFFERS);
        }
    }
}

bool TheoraPlayer::top_off_video() {
    TE_PROFILE_SECTION("TheoraPlayer::top_off_video");
    Codec& c = *mCodec;
    if (!c.theoraHeaders) {
        return true;
    }
    // Same one-empty-slot rule as the audio ring: at most 15 frames are ahead, and the slot at
    // mFrameRead is never overwritten while it is being shown.
    while (mFrameRead != (mFrameWrite + 1) % VIDEO_SLOTS) {
        ogg_packet op;
        if (ogg_stream_packetout(&c.to, &op) <= 0) {
            return false;
        }
        // An empty packet repeats the last picture; a damaged one leaves it.
        if (theora_decode_packetin(&c.td, &op) == 0 && op.bytes > 0) {
            c.pictureDecoded = true;
        }
        Frame& slot = mFrames[mFrameWrite];
        mFrameWrite = (mFrameWrite + 1) % VIDEO_SLOTS;
        slot.number = c.frameCount++;
        // The frame time is taken from the decoder's granule position after this packet, in
        // seconds, which is what step compares with the clock.
        slot.time = theora_granule_time(&c.td, c.td.granulepos);
        // Until the first picture is decoded, the slot keeps its blank Image and only its number
        // and time are set.
        if (c.pictureDecoded) {
            copyFrame(slot.picture.get());
        }
    }
    return true;
}

void TheoraPlayer::copyFrame(Image* destination) {
    yuv_buffer yuv;
    std::memset(&yuv, 0, sizeof(yuv));
    theora_decode_YUVout(&mCodec->td, &yuv);
    if (!mSizeReported) {
        // Reported once a movie, not for every frame.
        mSizeReported = true;
        if (yuv.y_width != destination->mWidth) TE_LOG(ASSERT)("yuv.y_width == image_dest->mWidth");
        if (yuv.y_height != destination->mHeight) TE_LOG(ASSERT)("yuv.y_height == image_dest->mHeight");
        if (yuv.y_width != int64_t(yuv.uv_width) * 2) TE_LOG(ASSERT)("yuv.y_width == (yuv.uv_width*2)");
        if (yuv.y_height != int64_t(yuv.uv_height) * 2) TE_LOG(ASSERT)("yuv.y_height == (yuv.uv_height*2)");
    }
    if (!yuv.y || !yuv.u || !yuv.v) {
        return;
    }
    // Never beyond the decoded planes, whatever the header claimed.
    int height = std::min<int>(destination->mHeight, yuv.y_height);
    int width = std::min<int>(destination->mWidth, yuv.y_width);
    int uvWidth = std::max(yuv.uv_width, 0);
    int uvHeight = std::max(yuv.uv_height, 0);
    for (int i = 0; i < height; ++i) {
        int f = height - 1 - i;
        const unsigned char* yRow = yuv.y + ptrdiff_t(f) * yuv.y_stride;
        int cf = std::min(f / 2, uvHeight - 1);
        // A negative value is only possible when there are no chroma rows, and then nothing more
        // is copied.
        if (cf < 0) {
            return;
        }
        const unsigned char* uRow = yuv.u + ptrdiff_t(cf) * yuv.uv_stride;
        const unsigned char* vRow = yuv.v + ptrdiff_t(cf) * yuv.uv_stride;
        uint8_t* out = destination->pixels + size_t(i) * size_t(destination->pitch);
        for (int j = 0; j < width; ++j) {
            int cj = std::min(j / 2, uvWidth - 1);
            out[3 * j] = yRow[j];
            // A neutral 128 stands in when the chroma width is zero.
            out[3 * j + 1] = cj >= 0 ? uRow[cj] : 128;
            out[3 * j + 2] = cj >= 0 ? vRow[cj] : 128;
        }
    }
}

int TheoraPlayer::step() {
    Codec& c = *mCodec;
    if (mRefused || !mStream) {
        return 0;
    }
    // Keeps reading and decoding until both rings are full, or until a pass adds no page, which
    // means more input has to wait for the next step.
    for (;;) {
        if (readInput() == 0) {
            c.endOfFile = true;
        }
        int pages = 0;
        queuePages(&pages);
        bool audio = top_off_audio();
        bool video = top_off_video();
        if (audio && video) {
            c.ready = true;
            break;
        }
        if (pages == 0) {
            break;
        }
    }
    // At end of input, playback starts with whatever was decoded, even if the rings are not full.
    if (c.endOfFile) {
        c.ready = true;
    }
    // The clock and the sound start together, on the first ready step only.
    if (c.ready && mStartTime == -1.0) {
        mStartTime = now();
        if (mSoundStream) {
            mChannel = mSoundStream->play();
        }
    }
    if (!c.ready) {
        return 0;
    }
    // mStartTime is set whenever ready is true here, so the -1 branch does not apply past the
    // check above.
    double elapsed = mStartTime == -1.0 ? 0.0 : now() - mStartTime;
    int next = (mFrameRead + 1) % VIDEO_SLOTS;
    // The current frame goes on show once, when it is due; after that only a
    // later frame that has fallen due is worth a pass.
    const bool decoded = mFrameRead != mFrameWrite;
    const bool currentDue = decoded && !mCurrentShown && elapsed >= mFrames[mFrameRead].time;
    const bool laterDue = next != mFrameWrite && decoded && mFrames[next].time <= elapsed;
    if (c.theoraHeaders && (currentDue || laterDue)) {
        // Skips over every frame that has already fallen due and shows only the latest one, so a
        // late step drops frames instead of lagging behind.
        for (;;) {
            next = (mFrameRead + 1) % VIDEO_SLOTS;
            if (next == mFrameWrite) {
                break;
            }
            elapsed = now() - mStartTime;
            if (mFrames[next].time > elapsed) {
                break;
            }
            mFrameRead = next;
        }
        mVideoRoot->setImage(mFrames[mFrameRead].picture);
        mVideoRoot->setEnabled(true);
        mCurrentShown = true;
        return 0;
    }
    // Also returned when the frame on show is not yet replaced; with a frame rate numerator of 0
    // it is 0.
    return halfFramePeriodMs(unsigned(c.ti.fps_numerator), unsigned(c.ti.fps_denominator));
}

bool TheoraPlayer::isFinished() {
    if (mRefused) {
        return true;
    }
    // Ends when the sound has nothing buffered and no later frame is decoded, or when no frame was
    // ever decoded and the input ended.
    bool audioEmpty = mAudioRead.load() == mAudioWrite.load();
    bool noLaterFrame = (mFrameRead + 1) % VIDEO_SLOTS == mFrameWrite;
    // No frame decoded, and none will come: the input has ended.
    bool noFrameEver = mFrameRead == mFrameWrite && mCodec->endOfFile;
    return audioEmpty && (noLaterFrame || noFrameEver);
}

sound::StreamCallbackResult::t TheoraPlayer::fillAudioBuffer(void* destination, int length) {
    if (length != AUDIO_BUFFER_SIZE) {
        TE_LOG(ASSERT)("len == AUDIO_BUFFER_SIZE");
    }
    // Runs on the sound thread: it reads only slots that the main thread has published and frees a
    // slot only after copying it.
    int read = mAudioRead.load();
    if (read == mAudioWrite.load()) {
        return sound::StreamCallbackResult::NO_DATA;
    }
    // The copy is limited to AUDIO_BUFFER_SIZE, so a larger length cannot read past the buffer.
    std::memcpy(destination, mAudioBuffers[read]->data, size_t(std::clamp(length, 0, AUDIO_BUFFER_SIZE)));
    mAudioRead.store((read + 1) % AUDIO_BUFFERS);
    return sound::StreamCallbackResult::DATA;
}

// Before the first frame is decoded this reads slot 0's defaults: number 0 and time 0.
int TheoraPlayer::getCurrentFrameNumber() const { return mFrames[mFrameRead].number; }
double TheoraPlayer::getCurrentFrameTime() const { return mFrames[mFrameRead].time; }
bool TheoraPlayer::hasVideo() const { return mCodec->theoraHeaders != 0; }
int TheoraPlayer::getPictureWidth() const { return int(mCodec->ti.frame_width); }
int TheoraPlayer::getPictureHeight() const { return int(mCodec->ti.frame_height); }
unsigned TheoraPlayer::getFpsNumerator() const { return unsigned(mCodec->ti.fps_numerator); }
unsigned TheoraPlayer::getFpsDenominator() const { return unsigned(mCodec->ti.fps_denominator); }

}  // namespace tovak::engine
