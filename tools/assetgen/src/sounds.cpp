// The game's sounds, synthesised from oscillators, noise and filters and
// encoded as MP3 (44100 Hz mono, constant bit rate, no tags).
#include "gen.hpp"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace assetgen {

namespace {

// Sample rate in hertz for every wave built here; each Wave holds one float per sample, mono, and
// finish rescales it later, so generators need not stay within -1..1.
constexpr int RATE = 44100;
using Wave = std::vector<float>;

// Deterministic noise.
struct Noise {
    // Xorshift state; each generator seeds its own Noise, so the same seed gives the same samples
    // on every run.
    uint32_t s;
    // The seed is multiplied and offset by one before use, so neighbouring small seeds such as 1
    // and 2 start from unrelated-looking states.
    explicit Noise(uint32_t seed) : s(seed * 2654435761u + 1) {}
    float next() {
        // Three shift-xor steps; a state of zero would stay zero forever.
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The low 24 bits divided by 2^23, minus 1, give a value in [-1, 1): 0 maps to -1 and
        // 0xffffff to about 0.99999988.
        return float((s & 0xffffff) / double(0x800000) - 1.0);
    }
};

// RBJ biquad filter.
struct Biquad {
    // Coefficients start as a pass-through (b0 = 1); x1, x2, y1, y2 hold the last two inputs and
    // outputs, which set leaves alone so a filter can be retuned mid-sound without resetting its
    // state.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Only the first letter of kind is read: 'l' low pass, 'h' high pass, anything else band pass.
    void set(const char* kind, double freq, double q) {
        // The frequency is clamped to 20 Hz .. 0.45 × RATE (19845 Hz), keeping w below the Nyquist
        // angle; al is sin(w)/(2q).
        double w = 2 * M_PI * std::clamp(freq, 20.0, RATE * 0.45) / RATE, cs = std::cos(w), al = std::sin(w) / (2 * q);
        double a0;
        if (kind[0] == 'l') {  // low pass
            b0 = (1 - cs) / 2; b1 = 1 - cs; b2 = (1 - cs) / 2;
        } else if (kind[0] == 'h') {  // high pass
            b0 = (1 + cs) / 2; b1 = -(1 + cs); b2 = (1 + cs) / 2;
        } else {  // band pass
            // Band-pass form with b0 = alpha, which gives a gain of 1 at the centre frequency.
            b0 = al; b1 = 0; b2 = -al;
        }
        a0 = 1 + al;
        a1 = -2 * cs / a0; a2 = (1 - al) / a0;
        // Every coefficient is divided by a0 here, so run needs no division.
        b0 /= a0; b1 /= a0; b2 /= a0;
    }
    // Direct form I: one sample in, one out, with the history shifted after each call.
    float run(float x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return float(y);
    }
};

// The sample count truncates: 0.05 s gives 2205 samples, 0.14 s gives 6174.
Wave silence(double seconds) { return Wave(size_t(seconds * RATE), 0.0f); }

// Linear rise from 0 to 1 over attack seconds, then exponential decay with time constant decay;
// with attack 0.005 and decay 0.06, t = 0.065 gives e^-1 ≈ 0.37.
double env(double t, double attack, double decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Adds w into into from time at, scaled by gain, first growing into with zeros so any start time
// works, including on an empty wave; the offset truncates, so at = 0.17 starts at sample 7497.
void mixIn(Wave& into, const Wave& w, double at, double gain = 1.0) {
    size_t off = size_t(at * RATE);
    if (into.size() < off + w.size()) into.resize(off + w.size(), 0.0f);
    for (size_t i = 0; i < w.size(); ++i) into[off + i] += float(w[i] * gain);
}

// A sine sweep from f0 to f1 with an envelope.
Wave sweep(double seconds, double f0, double f1, double attack, double decay, double vibrato = 0) {
    Wave w = silence(seconds);
    double ph = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE, k = t / seconds;
        // Exponential glide f0·(f1/f0)^k with k the fraction of the length, so 280→900 Hz passes
        // √(280·900) ≈ 502 Hz halfway; vibrato scales f by that fraction at 6 Hz.
        double f = f0 * std::pow(f1 / f0, k) * (1 + vibrato * std::sin(2 * M_PI * 6 * t));
        // Phase is accumulated rather than computed as f·t, so the changing frequency never makes
        // the wave jump.
        ph += 2 * M_PI * f / RATE;
        w[i] = float((std::sin(ph) + 0.25 * std::sin(2 * ph) + 0.1 * std::sin(3 * ph)) * env(t, attack, decay));
    }
    return w;
}

// Noise through a band pass at freq (Q 3), tripled, plus a sine at half freq, under a 0.5 ms
// attack and 8 ms decay, so almost nothing is left after about 40 ms.
Wave click(double freq, double seconds, uint32_t seed) {
    Wave w = silence(seconds);
    Noise n(seed);
    Biquad bp;
    bp.set("band", freq, 3);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE;
        w[i] = float((bp.run(n.next()) * 3 + 0.5 * std::sin(2 * M_PI * freq * 0.5 * t)) * env(t, 0.0005, 0.008));
    }
    return w;
}

Wave pop(double f0, uint32_t seed) {
    Wave w = silence(0.14);
    Noise n(seed);
    double ph = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE;
        // Pitch falls from 1.3·f0 toward 0.3·f0 at rate 18 per second: with f0 = 900 it starts at
        // 1170 Hz and is about 419 Hz at 0.1 s.
        double f = f0 * std::exp(-t * 18) + f0 * 0.3;
        ph += 2 * M_PI * f / RATE;
        // A noise burst decaying at 120 per second adds the attack.
        w[i] = float((std::sin(ph) + 0.15 * n.next() * std::exp(-t * 120)) * env(t, 0.002, 0.035));
    }
    return w;
}

Wave noiseSweep(double seconds, double f0, double f1, double q, uint32_t seed) {
    Wave w = silence(seconds);
    Noise n(seed);
    Biquad bp;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE, k = t / seconds;
        // The band centre follows the same exponential glide as sweep but is retuned only every 32
        // samples (about 0.7 ms); the filter state carries over.
        if (i % 32 == 0) bp.set("band", f0 * std::pow(f1 / f0, k), q);
        // sin(πk) fades the sound in and out, reaching zero at both ends.
        w[i] = float(bp.run(n.next()) * 2.5 * std::sin(M_PI * k));
    }
    return w;
}

Wave zap(double seconds, uint32_t seed) {
    Wave w = silence(seconds);
    Noise n(seed);
    Biquad hp;
    hp.set("high", 400, 0.7);
    double ph = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE;
        // Pitch falls from 1040 Hz toward 140 Hz, jittered by up to ±60 Hz with a fresh noise
        // value each sample.
        double f = 900 * std::exp(-t * 5) + 140 + 60 * n.next();
        // Here phase counts cycles, not radians, because the saw below takes its fractional part
        // directly.
        ph += f / RATE;
        double saw = 2 * (ph - std::floor(ph)) - 1;
        // The decay time is 35 % of the length: about 0.16 s for the 0.45 s zap.
        w[i] = float(hp.run(float(saw * 0.7 + n.next() * 0.5)) * env(t, 0.003, seconds * 0.35));
    }
    return w;
}

Wave electricity(uint32_t seed) {
    Wave w = silence(0.9);
    Noise n(seed);
    Biquad lp;
    lp.set("low", 3000, 0.7);
    double crackle = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE;
        // A 120 Hz square wave at ±0.35 plus a 240 Hz sine make the hum.
        double buzz = std::sin(2 * M_PI * 120 * t) > 0 ? 0.35 : -0.35;
        buzz += 0.2 * std::sin(2 * M_PI * 240 * t);
        // Noise is uniform in [-1, 1), so a crackle starts with chance about 0.0003 per sample,
        // roughly 13 a second; each sets the level to 1, which then shrinks by 0.996 per sample.
        if (n.next() > 0.9994f) crackle = 1.0;
        crackle *= 0.996;
        // A 7 Hz tremolo swings the hum between 0.2 and 1.0 of its level.
        double s = buzz * (0.6 + 0.4 * std::sin(2 * M_PI * 7 * t)) + crackle * n.next();
        // 30 ms fade-in and 150 ms fade-out reaching zero at 0.9 s, matching the length set above.
        double e = std::min(1.0, t / 0.03) * std::min(1.0, (0.9 - t) / 0.15);
        w[i] = float(lp.run(float(s)) * e);
    }
    return w;
}

Wave gasp(uint32_t seed) {
    Wave w = silence(0.55);
    Noise n(seed);
    Biquad f1, f2;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE, k = t / 0.55;
        if (i % 32 == 0) {
            // Two resonances both rise over the sound (700→1200 Hz and 1200→2100 Hz), retuned
            // every 32 samples and fed the same noise sample.
            f1.set("band", 700 + 500 * k, 6);
            f2.set("band", 1200 + 900 * k, 8);
        }
        float x = n.next();
        // A half sine squeezed into the first 1/1.3 ≈ 77 % of the length, peaking near k = 0.385
        // (about 0.21 s); the rest is held at zero.
        double e = std::sin(M_PI * std::min(1.0, k * 1.3)) * (k < 0.77 ? 1.0 : 0.0);
        w[i] = float((f1.run(x) + 0.6 * f2.run(x)) * 5 * e);
    }
    return w;
}

Wave buzz() {
    Wave w = silence(0.35);
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE;
        // Two square waves at 110 and 165 Hz (a 3:2 ratio), at ±0.5 and ±0.3.
        double s = (std::sin(2 * M_PI * 110 * t) > 0 ? 0.5 : -0.5) + (std::sin(2 * M_PI * 165 * t) > 0 ? 0.3 : -0.3);
        // 5 ms fade-in and 50 ms fade-out ending at 0.35 s.
        w[i] = float(s * std::min(1.0, t / 0.005) * std::min(1.0, (0.35 - t) / 0.05));
    }
    Biquad lp;
    lp.set("low", 2500, 0.7);
    // The low pass runs as a second pass over the finished buffer.
    for (auto& x : w) x = lp.run(x);
    return w;
}

// Plucked string (Karplus-Strong) with a little bend.
Wave twang(uint32_t seed) {
    Wave w = silence(0.8);
    Noise n(seed);
    // RATE/98 truncates to 450 samples, setting a pitch near 98 Hz; filling the line with noise is
    // the pluck.
    std::vector<float> line(size_t(RATE / 98.0));
    for (auto& x : line) x = n.next();
    size_t pos = 0;
    double read = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE;
        // The read step eases from 1.06 toward 1 at rate 6 per second, so the read position runs
        // ahead of the write position early on and the pitch bends as the step settles.
        double step = 1.0 + 0.06 * std::exp(-t * 6);
        read += step;
        size_t a = size_t(read) % line.size(), b = (a + 1) % line.size();
        // Averaging two neighbours and scaling by 0.996 damps high frequencies first and lets the
        // string die away.
        float v = 0.5f * (line[a] + line[b]) * 0.996f;
        // The write slot advances exactly one per sample while the read position drifts by step.
        line[pos] = v;
        pos = (pos + 1) % line.size();
        // An overall exp(-3t) decay on top leaves about 9 % of the level at 0.8 s.
        w[i] = v * float(std::exp(-t * 3));
    }
    return w;
}

Wave grind(uint32_t seed) {
    Wave w = silence(0.8);
    Noise n(seed);
    Biquad lp, bp;
    lp.set("low", 500, 0.9);
    bp.set("band", 180, 2);
    double ph = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE;
        // A 45 Hz saw wobbling ±8 Hz three times a second, with phase in cycles.
        ph += (45 + 8 * std::sin(2 * M_PI * 3 * t)) / RATE;
        double saw = 2 * (ph - std::floor(ph)) - 1;
        double e = std::min(1.0, t / 0.05) * std::min(1.0, (0.8 - t) / 0.12);
        // A saw low-passed at 500 Hz gives the rumble and noise band-passed at 180 Hz the scrape;
        // 50 ms fade-in, 120 ms fade-out.
        w[i] = float((lp.run(float(saw)) * 0.8 + bp.run(n.next()) * 1.5) * e);
    }
    return w;
}

Wave applause(uint32_t seed) {
    Wave w = silence(2.6);
    Noise n(seed);
    // A second stream seeded seed + 7 places the claps, so timing and clap sounds come from
    // separate sequences.
    Noise pick(seed + 7);
    for (int c = 0; c < 260; ++c) {
        // u^1.3 with u uniform in [0, 1) bunches start times toward the beginning; every start is
        // before 2.3 s, so each 50 ms clap ends inside the 2.6 s buffer.
        double at = 2.3 * std::pow((pick.next() + 1) / 2, 1.3);
        // Each clap gets its own band centre between 900 and 2400 Hz.
        double f = 900 + 1500 * (pick.next() + 1) / 2;
        Wave clap = silence(0.05);
        Biquad bp;
        bp.set("band", f, 1.2);
        for (size_t i = 0; i < clap.size(); ++i) clap[i] = bp.run(n.next()) * float(env(double(i) / RATE, 0.001, 0.01));
        // Gain falls with start time: 0.7 at 0 s and about 0.26 at 2.3 s, so the applause dies
        // away.
        double g = 0.5 * (1 - at / 2.6) + 0.2;
        mixIn(w, clap, at, g);
    }
    return w;
}

// A brass-like note: saw with harmonics through a closing low pass.
Wave brass(double freq, double seconds) {
    Wave w = silence(seconds);
    Biquad lp;
    double ph = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE;
        // The cutoff starts near 4100 Hz + freq and closes toward 600 Hz + freq at rate 4 per
        // second, retuned every 64 samples.
        if (i % 64 == 0) lp.set("low", 600 + 3500 * std::exp(-t * 4) + freq, 1.2);
        // Pitch wobbles ±0.4 % at 5 Hz.
        ph += freq * (1 + 0.004 * std::sin(2 * M_PI * 5 * t)) / RATE;
        double saw = 2 * (ph - std::floor(ph)) - 1;
        // 20 ms fade-in and 80 ms fade-out ending exactly at seconds, times an accent easing from
        // 1.0 to 0.8.
        double e = std::min(1.0, t / 0.02) * std::min(1.0, (seconds - t) / 0.08) * (0.8 + 0.2 * std::exp(-t * 8));
        w[i] = float(lp.run(float(saw)) * e);
    }
    return w;
}

Wave fanfare() {
    // Starts empty; each mixIn grows it, so the length is set by the final chord: 1.0 + 0.9 = 1.9
    // s.
    Wave w;
    const double c5 = 523.25, e5 = 659.25, g5 = 783.99, c6 = 1046.5;
    // An arpeggio of C5, E5, G5, C6 at 0.17 s steps, then a short G5, then all four held together
    // from 1.0 s.
    mixIn(w, brass(c5, 0.16), 0.00, 0.6);
    mixIn(w, brass(e5, 0.16), 0.17, 0.6);
    mixIn(w, brass(g5, 0.16), 0.34, 0.6);
    mixIn(w, brass(c6, 0.3), 0.51, 0.6);
    mixIn(w, brass(g5, 0.14), 0.84, 0.5);
    for (double f : {c5, e5, g5, c6}) mixIn(w, brass(f, 0.9), 1.0, 0.35);
    return w;
}

// Scales so the largest magnitude becomes peak (skipped if all samples are zero), fades the end,
// then pads with at least RATE/50 = 882 samples (20 ms) of silence and to no less than 11025
// samples (0.25 s) in all.
void finish(Wave& w, double peak) {
    float m = 0;
    for (float x : w) m = std::max(m, std::fabs(x));
    if (m > 0)
        for (auto& x : w) x = float(x * peak / m);
    // The last min(size/4, 220) samples (about 5 ms) ramp linearly down, with the final sample
    // multiplied by 0; shorter waves fade over their last quarter.
    size_t fade = std::min<size_t>(w.size() / 4, 220);
    for (size_t i = 0; i < fade; ++i) w[w.size() - 1 - i] *= float(i) / fade;
    // a short tail of silence; very short sounds are padded to a few MP3 frames
    w.resize(std::max(w.size() + RATE / 50, size_t(RATE * 0.25)), 0.0f);
}

std::vector<uint8_t> encodeMp3(const Wave& w) {
    // LAME is set for 44100 Hz mono at a constant 64 kbit/s, quality 5, with no VBR info frame and
    // no ID3 tag, so the output holds only audio frames.
    lame_global_flags* gf = lame_init();
    if (!gf) throw std::runtime_error("lame_init failed");
    lame_set_in_samplerate(gf, RATE);
    lame_set_out_samplerate(gf, RATE);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, 64);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_write_id3tag_automatic(gf, 0);
    // After lame_init succeeds, lame_close is called on every way out, including each throw.
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        throw std::runtime_error("lame_init_params failed");
    }
    std::vector<short> pcm(w.size());
    // Clamping first keeps the product within short range; full scale maps to ±32000.
    for (size_t i = 0; i < w.size(); ++i) pcm[i] = short(std::lround(std::clamp(w[i], -1.0f, 1.0f) * 32000));
    // 1.25 × samples + 7200 bytes; 11025 samples give 20981 bytes.
    std::vector<uint8_t> out(size_t(1.25 * pcm.size() + 7200));
    // The same samples fill both channel arguments; the encoder is set to one channel.
    int n = lame_encode_buffer(gf, pcm.data(), pcm.data(), int(pcm.size()), out.data(), int(out.size()));
    if (n < 0) {
        lame_close(gf);
        throw std::runtime_error("lame_encode_buffer failed");
    }
    // The flush writes the encoder's remaining frames after the n bytes already produced, into the
    // space left.
    int m = lame_encode_flush(gf, out.data() + n, int(out.size()) - n);
    lame_close(gf);
    if (m < 0) throw std::runtime_error("lame_encode_flush failed");
    // Trimmed to the bytes actually written.
    out.resize(size_t(n + m));
    return out;
}

}  // namespace

// Each name maps to a fixed generator with fixed seeds, so a name always yields the same MP3
// bytes; peak defaults to 0.8 and a few sounds use 0.6. An unknown name throws before anything is
// encoded.
std::vector<uint8_t> makeSound(const std::string& name) {
    Wave w;
    double peak = 0.8;
    if (name == "click_down") w = click(1800, 0.05, 1);
    else if (name == "click_up") { w = click(2600, 0.04, 2); peak = 0.6; }
    else if (name == "zap") w = zap(0.45, 3);
    else if (name == "electricity") { w = electricity(4); peak = 0.6; }
    else if (name == "gasp") w = gasp(5);
    else if (name == "pop1") w = pop(900, 6);
    else if (name == "pop2") w = pop(700, 7);
    else if (name == "pop3") w = pop(1150, 8);
    else if (name == "bloop") w = sweep(0.2, 280, 900, 0.005, 0.06);
    else if (name == "buzz") { w = buzz(); peak = 0.6; }
    else if (name == "twang") w = twang(9);
    else if (name == "grind") w = grind(10);
    else if (name == "fast_slide") w = noiseSweep(0.4, 400, 3500, 2.5, 11);
    else if (name == "fast_slide_backward") w = noiseSweep(0.4, 3500, 400, 2.5, 12);
    else if (name == "fast_hum_up") w = sweep(0.4, 220, 660, 0.02, 0.3, 0.01);
    else if (name == "fast_hum_down") w = sweep(0.4, 660, 220, 0.02, 0.3, 0.01);
    else if (name == "applause") w = applause(13);
    else if (name == "fanfare") w = fanfare();
    else if (name == "hum_down") w = sweep(0.8, 330, 110, 0.04, 0.6, 0.015);
    else if (name == "hum_up") w = sweep(0.8, 110, 330, 0.04, 0.6, 0.015);
    else if (name == "hum_down_high") w = sweep(0.8, 880, 330, 0.04, 0.6, 0.015);
    else if (name == "hum_up_high") w = sweep(0.8, 330, 880, 0.04, 0.6, 0.015);
    else throw std::runtime_error("no sound named " + name);
    finish(w, peak);
    return encodeMp3(w);
}

// Used by the movie for its music.
std::vector<float> movieMusic(double seconds, int rate, int channels) {
    // rate must equal RATE because every generator here works at that rate.
    if (rate != RATE) throw std::runtime_error("movie music expects 44100 Hz");
    Wave w = silence(seconds);
    // a little walking tune: marimba-like notes over soft footsteps
    const double notes[] = {392.0, 440.0, 523.25, 440.0, 587.33, 523.25, 440.0, 392.0,
                            349.23, 392.0, 440.0, 523.25, 659.25, 587.33, 523.25, 523.25};
    double beat = 0.25;
    int n = 0;
    // One note per 0.25 s beat from 0.2 s, stopping so each 0.4 s note ends more than 1 s before
    // the end; for seconds = 10 the last starts at 8.45 s, 34 notes in all. The melody repeats
    // every 16 beats.
    for (double at = 0.2; at + 0.4 < seconds - 1.0; at += beat, ++n) {
        double f = notes[n % 16];
        Wave note = silence(0.4);
        for (size_t i = 0; i < note.size(); ++i) {
            double t = double(i) / RATE;
            // A marimba-like tone: a sine plus its fourth harmonic decaying at 30 per second.
            note[i] = float((std::sin(2 * M_PI * f * t) + 0.3 * std::sin(2 * M_PI * f * 4 * t) * std::exp(-t * 30)) *
                            env(t, 0.003, 0.12));
        }
        mixIn(w, note, at, 0.45);
        // Footstep clicks alternate between 300 and 380 Hz, each seeded 20 + n.
        Wave step = click(300 + 80 * (n % 2), 0.05, uint32_t(20 + n));
        mixIn(w, step, at, 0.25);
    }
    Wave fan = fanfare();
    // The fanfare starts 2 s before the end (or at 0 for shorter lengths) and, being 1.9 s long,
    // ends before it.
    mixIn(w, fan, std::max(0.0, seconds - 2.0), 0.5);
    // Cut or padded to exactly seconds before finish, so the fade lands on the last samples;
    // finish then pads silence, which the second resize removes.
    w.resize(size_t(seconds * RATE), 0.0f);
    finish(w, 0.7);
    w.resize(size_t(seconds * RATE));
    // Interleaved: sample i of channel c is stored at i·channels + c.
    std::vector<float> out(w.size() * size_t(channels));
    for (size_t i = 0; i < w.size(); ++i) {
        double t = double(i) / RATE;
        // Pan swings once over the whole length: 0.5, 0.85 at a quarter, 0.15 at three quarters.
        // With two channels left gets 1.2·(1−pan) and right 1.2·pan, so pan 0.85 gives 0.18 and
        // 1.02; any other channel count copies the mono sample unchanged into each channel.
        double pan = 0.5 + 0.35 * std::sin(2 * M_PI * t / seconds);  // follows the walkers
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = float(w[i] * (channels == 2 ? (c == 0 ? 1.2 * (1 - pan) : 1.2 * pan) : 1.0));
    }
    return out;
}

}  // namespace assetgen
