// The movie player: an Ogg file with one Theora video stream and one Vorbis
// audio stream, demultiplexed and decoded ahead into a ring of sixteen YUV
// pictures and a ring of sixteen 16-bit PCM buffers. The audio goes to a
// stream of the sound driver, whose fill function the sound layer calls on
// its own thread; each picture is shown through a static-image video root
// when the clock reaches its time. The caller drives it: step once a pass,
// update the display, sleep for what step returned, until isFinished.
//
// A movie whose audio the sound driver cannot play (no Vorbis stream, or a
// channel layout it refuses) plays without sound. A file that is not Ogg, or
// holds no Theora stream, is no movie: open logs one WARN naming the file
// and the reason, and the player is finished at once. A movie whose frames
// never decode is finished once its input and its sound have ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "engine/cpp/sound.h"
#include "engine/cpp/video/display.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine {

class TheoraPlayer : public SimpleIObject {
public:
    static constexpr int AUDIO_BUFFER_SIZE = 22048;
    static constexpr int AUDIO_BUFFERS = 16;
    static constexpr int VIDEO_SLOTS = 16;
    static constexpr int READ_SIZE = 4096;
    // The largest pictures a movie may have (coded size, each side and in
    // all); every one of the VIDEO_SLOTS holds one.
    static constexpr unsigned MAX_PICTURE_SIDE = 4096;
    static constexpr uint64_t MAX_PICTURE_PIXELS = uint64_t(2048) * 2048;

    typedef boost::function0<double> Clock;

    // ClassCastException "IStaticImageClassObject" when the display's
    // static-image class object is of another kind.
    TheoraPlayer(video::IVideoDisplay* display, sound::ISoundDriver* soundDriver);
    ~TheoraPlayer() override;

    // Reads the headers and prepares decoding and the sound stream. Once.
    // name: the file's name for the log ("the movie" when empty).
    void open(ref<io::IStream> stream, const std::string& name = std::string());
    // Milliseconds the caller may sleep; 0 when a frame was shown or the
    // rings are still filling. A frame is shown once: while it is on show
    // and the next one is not due, step gives back the wait.
    int step();
    bool isFinished();
    ref<video::IStaticImageVideoRoot> getVideoRoot() { return mVideoRoot; }

    // The wall clock in seconds (secondsSinceStart by default).
    void setClock(Clock clock) { mClock = clock; }

    // What tests and tools may look at.
    int getCurrentFrameNumber() const;
    double getCurrentFrameTime() const;
    bool hasVideo() const;
    // Whether open found no movie in the file (not Ogg, no Theora stream).
    bool isRefused() const { return mRefused; }
    bool hasSound() const { return bool(mSoundStream); }
    bool hasStarted() const { return mStartTime != -1.0; }
    int getPictureWidth() const;
    int getPictureHeight() const;
    unsigned getFpsNumerator() const;
    unsigned getFpsDenominator() const;

    // A decoded float sample as the player writes it: x 32767, truncated
    // toward zero, limited to -32768..32767.
    static int16_t pcmSample(float value);
    // Half a frame period in milliseconds, truncated, at most MAX_WAIT_MS.
    static constexpr int MAX_WAIT_MS = 500;
    static int halfFramePeriodMs(unsigned numerator, unsigned denominator);

    // The sound layer's fill function (its own thread).
    sound::StreamCallbackResult::t fillAudioBuffer(void* destination, int length);

private:
    struct Codec;
    struct Frame {
        int number = 0;
        ref<video::Image> picture;
        double time = 0.0;
    };

    double now();
    bool top_off_audio();
    bool top_off_video();
    void copyFrame(video::Image* destination);
    int readInput();
    void queuePages(int* count);

    ref<video::IVideoDisplay> mDisplay;
    ref<sound::ISoundDriver> mSoundDriver;
    ref<sound::ISoundSample> mSoundStream;
    ref<sound::IChannel> mChannel;
    ref<video::IStaticImageVideoRoot> mVideoRoot;
    ref<io::IStream> mStream;
    double mStartTime;
    std::unique_ptr<Codec> mCodec;
    ref<Buffer> mAudioBuffers[AUDIO_BUFFERS];
    // Written by one thread each: mAudioRead by the fill function,
    // mAudioWrite by the main thread, each after its buffer is done.
    std::atomic<int> mAudioRead;
    std::atomic<int> mAudioWrite;
    int mAudioSamplePtr;
    Frame mFrames[VIDEO_SLOTS];
    int mFrameRead;
    int mFrameWrite;
    bool mAudioUsable;
    bool mSizeReported;
    bool mRefused;
    // Whether the current frame (slot mFrameRead) has been handed to the
    // video root.
    bool mCurrentShown;
    Clock mClock;
};

}  // namespace tovak::engine
