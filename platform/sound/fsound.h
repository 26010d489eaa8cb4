// An FSOUND-shaped sound layer: one process-wide mixer with a fixed number of
// channels that plays samples decoded whole into memory and streams whose
// data a callback supplies, at a master volume, into an SDL2 audio device;
// when no device can be opened, into a silent output of our own that
// consumes the mix in real time.
//
// Every call sets the error that FSOUND_GetError reports afterwards on the
// same thread: FMOD_ERR_NONE when it succeeded. Calls may come from any thread; the mixer
// runs on the output's audio thread and calls the stream callbacks there
// with the mixer's lock held, so when FSOUND_StopSound, FSOUND_Stream_Close
// or FSOUND_Close return, no callback of the stopped stream is running and
// none will be called again. A callback may play, stop and set channels and
// close its own stream, but must not call FSOUND_Init, FSOUND_Close or
// stepSilentOutput.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::sound {

// Error codes.
enum FMOD_ERRORS {
    FMOD_ERR_NONE = 0,
    FMOD_ERR_BUSY,
    FMOD_ERR_UNINITIALIZED,
    FMOD_ERR_INIT,
    FMOD_ERR_ALLOCATED,
    FMOD_ERR_PLAY,
    FMOD_ERR_OUTPUT_FORMAT,
    FMOD_ERR_COOPERATIVELEVEL,
    FMOD_ERR_CREATEBUFFER,
    FMOD_ERR_FILE_NOTFOUND,
    FMOD_ERR_FILE_FORMAT,
    FMOD_ERR_FILE_BAD,
    FMOD_ERR_MEMORY,
    FMOD_ERR_VERSION,
    FMOD_ERR_INVALID_PARAM,
    FMOD_ERR_NO_EAX,
    FMOD_ERR_CHANNEL_ALLOC,
    FMOD_ERR_RECORD,
    FMOD_ERR_MEDIAPLAYER,
    FMOD_ERR_CDDEVICE
};

// The code's name ("FMOD_ERR_FILE_FORMAT"), or nullptr for a code outside
// the table.
const char* FMOD_ErrorName(int code);

constexpr float FMOD_VERSION = 3.74f;

// Channel arguments.
constexpr int FSOUND_FREE = -1;
constexpr int FSOUND_ALL = -3;
// Sample list index of a sample that only its owner frees.
constexpr int FSOUND_UNMANAGED = -2;

// Mode flags of samples and streams.
constexpr unsigned FSOUND_LOOP_OFF = 0x00000001;
constexpr unsigned FSOUND_LOOP_NORMAL = 0x00000002;
constexpr unsigned FSOUND_LOOP_BIDI = 0x00000004;
constexpr unsigned FSOUND_8BITS = 0x00000008;
constexpr unsigned FSOUND_16BITS = 0x00000010;
constexpr unsigned FSOUND_MONO = 0x00000020;
constexpr unsigned FSOUND_STEREO = 0x00000040;
constexpr unsigned FSOUND_UNSIGNED = 0x00000080;
constexpr unsigned FSOUND_SIGNED = 0x00000100;
constexpr unsigned FSOUND_STREAMABLE = 0x00004000;
constexpr unsigned FSOUND_LOADMEMORY = 0x00008000;

struct FSOUND_SAMPLE;
struct FSOUND_STREAM;

// Fills len bytes at buff; returns nonzero when it delivered data. A zero
// result leaves the block silent (the layer clears it before the call) and
// the stream goes on asking for the next block.
typedef signed char (*FSOUND_STREAMCALLBACK)(FSOUND_STREAM* stream, void* buff, int len, void* userdata);

float FSOUND_GetVersion();

// Opens the output at mixrate Hz (8000 to 192000) with maxchannels channels
// (1 to 256); flags are not used. FMOD_ERR_INIT when already open,
// FMOD_ERR_INVALID_PARAM for arguments out of range. Output that no device
// takes goes to the silent output; FSOUND_GetOutput tells which.
bool FSOUND_Init(int mixrate, int maxchannels, unsigned flags);
// Stops every channel and closes the output. Samples and streams made
// before stay valid to free but no longer play. Harmless when closed.
void FSOUND_Close();
int FSOUND_GetError();

int FSOUND_GetMaxChannels();
int FSOUND_GetOutputRate();

// 0 to 255, the factor of every channel's volume; values outside are
// clamped. Kept across FSOUND_Close; 255 at the start.
bool FSOUND_SetSFXMasterVolume(int volume);
int FSOUND_GetSFXMasterVolume();

// Decodes a whole MP3 or WAVE into memory. With FSOUND_LOADMEMORY, data
// points at length bytes, read from offset; otherwise data names a file.
// index is FSOUND_UNMANAGED or FSOUND_FREE (the layer keeps no sample list).
// The mode's loop flag is the loop mode that channels start with.
// Errors: FMOD_ERR_UNINITIALIZED, FMOD_ERR_INVALID_PARAM,
// FMOD_ERR_FILE_NOTFOUND, FMOD_ERR_FILE_FORMAT, FMOD_ERR_FILE_BAD,
// FMOD_ERR_MEMORY.
FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* data, unsigned mode, int offset, int length);
// Stops the channels that play it and frees it; nullptr or an unknown
// pointer is FMOD_ERR_INVALID_PARAM.
void FSOUND_Sample_Free(FSOUND_SAMPLE* sample);
// Sample frames, rate and channels of a loaded sample (0 when unknown).
int FSOUND_Sample_GetLength(FSOUND_SAMPLE* sample);
int FSOUND_Sample_GetRate(FSOUND_SAMPLE* sample);
int FSOUND_Sample_GetChannels(FSOUND_SAMPLE* sample);

// Starts the sample on channel (FSOUND_FREE: a free one; when every channel
// is busy, the sample channel that started first is taken over; a channel
// index: whatever plays there stops). Returns a channel handle, or -1 with
// FMOD_ERR_CHANNEL_ALLOC when only streams play, FMOD_ERR_INVALID_PARAM,
// FMOD_ERR_UNINITIALIZED. A handle names one sound: once the sound ended or
// its channel went to another, operations on the handle do nothing and
// return false without an error.
int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample);
// FSOUND_ALL stops every channel.
bool FSOUND_StopSound(int channel);
// FSOUND_LOOP_OFF, FSOUND_LOOP_NORMAL or FSOUND_LOOP_BIDI; another value is
// FMOD_ERR_INVALID_PARAM. Takes effect at once on a playing channel.
bool FSOUND_SetLoopMode(int channel, unsigned loopmode);
unsigned FSOUND_GetLoopMode(int channel);
// 0 to 255, clamped.
bool FSOUND_SetVolume(int channel, int volume);
int FSOUND_GetVolume(int channel);
bool FSOUND_IsPlaying(int channel);

// A stream of 8- or 16-bit, signed or unsigned, mono or stereo samples at
// samplerate whose callback fills blocks of exactly length bytes, called
// each time the previous block has been mixed. Errors:
// FMOD_ERR_UNINITIALIZED, FMOD_ERR_INVALID_PARAM (no callback, length or
// rate not positive, not exactly one of FSOUND_8BITS/FSOUND_16BITS and of
// FSOUND_MONO/FSOUND_STEREO).
FSOUND_STREAM* FSOUND_Stream_Create(FSOUND_STREAMCALLBACK callback, int length, unsigned mode, int samplerate,
                                    void* userdata);
// Starts the stream; FMOD_ERR_PLAY when it plays already.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
bool FSOUND_Stream_Stop(FSOUND_STREAM* stream);
// Stops and frees the stream; its callback is not running when this returns.
bool FSOUND_Stream_Close(FSOUND_STREAM* stream);
// The mode flags the stream was created with (0 when unknown).
unsigned FSOUND_Stream_GetMode(FSOUND_STREAM* stream);

// What the mix goes to, and ways for tests and tools to choose and watch it.
enum class OutputKind {
    // Not open.
    NONE,
    // An SDL audio device (any SDL driver, among them "dummy").
    DEVICE,
    // Our own silent output.
    SILENT
};

enum class OutputChoice {
    // A device when one opens, else the silent output consuming in real time.
    AUTO,
    // The silent output consuming in real time.
    SILENT,
    // The silent output consuming only what stepSilentOutput allows.
    SILENT_STEPPED
};

// Used by the next FSOUND_Init.
void setOutputChoice(OutputChoice choice);
OutputKind FSOUND_GetOutput();
// The output in words: the SDL driver and device, or why the output is
// silent.
std::string describeOutput();

// Receives every mixed block (interleaved stereo, 16-bit, at the output
// rate) on the audio thread, whatever the output. An empty function removes
// the hook. The hook must not call the layer.
typedef std::function<void(const int16_t* samples, int frames)> CaptureHook;
void setCaptureHook(CaptureHook hook);

// With OutputChoice::SILENT_STEPPED: lets the audio thread mix frames more
// sample frames and waits until it did. False when the output is not a
// stepped silent one.
bool stepSilentOutput(int frames);
// Sample frames mixed since FSOUND_Init.
uint64_t mixedFrames();

}  // namespace platform::sound
