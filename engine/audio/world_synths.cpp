/*
 * Makes three sounds out of noise: tyres on the ground, wind and bubbles. Each Render limits its
 * parameters, smooths them sample by sample, and shapes a seeded noise source with filters and
 * envelopes; the result overwrites `out`, one value a frame for tyres and bubbles, two for wind.
 * State carries over from one call to the next. Reset clears the stored rate, and a Render at a
 * rate other than the stored one first does the setup that depends on it.
 */
#include "engine/audio/world_synths.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {
constexpr int kFilterEvery = 32;
// clamp alone passes a NaN on, and lround has no defined answer for one, so anything not finite
// counts as 0 first.
float Finite(float v, float lo, float hi) { return std::clamp(std::isfinite(v) ? v : 0.0f, lo, hi); }
}  // namespace

// ---- tyres

namespace {
// Per surface: rumble, hiss and the hiss's centre, crackle (gravel), squelch (mud), plank thumps
// (bridge), and how much of a skid squeals (hard ground) rather than scrubs.
struct SurfaceSound {
    float rumble, hiss, hissHz, crackle, squelch, planks, squeal;
};
// Looked up by the rounded surface parameter, so the rows must stay in that numbering. A surface
// without a row would be all zeros: no rolling noise, and skids that only scrub.
constexpr SurfaceSound kSurfaces[kGroundSurfaceCount] = {
    {0.25f, 0.55f, 900.0f, 0.0f, 0.0f, 0.0f, 1.0f},   // road: an even hiss
    {0.7f, 0.3f, 1400.0f, 1.0f, 0.0f, 0.0f, 0.15f},   // dirt: rumble and gravel
    {0.45f, 0.45f, 2600.0f, 0.25f, 0.0f, 0.0f, 0.0f},  // grass: a soft swish
    {0.8f, 0.15f, 500.0f, 0.1f, 1.0f, 0.0f, 0.0f},     // mud: low and wet
    {0.35f, 0.35f, 1100.0f, 0.0f, 0.0f, 1.0f, 0.6f},   // bridge: planks
};
}  // namespace

TyreSynth::TyreSynth(uint32_t seed) : seed_(seed), noise_(seed * 2246822519u + 3u) {}

void TyreSynth::Reset() {
    noise_ = dsp::Noise(seed_ * 2246822519u + 3u);
    for (dsp::Smoothed* s : {&speed_, &slip_, &grip_}) s->Reset();
    for (auto& w : weight_) w.Reset();
    rumble_.Reset();
    for (dsp::Svf* f : {&hiss_, &crackle_, &plank_, &squeal_, &scrub_, &slurp_}) f->Reset();
    crackleEnv_ = plankEnv_ = plankPhase_ = slurpEnv_ = slurpPhase_ = 0.0f;
    wobble_ = wobbleTarget_ = 0.0f;
    untilFilters_ = 0;
    rate_ = 0;
}

void TyreSynth::Configure(int rate) {
    rate_ = rate;
    dt_ = 1.0f / static_cast<float>(rate);
    speed_.Configure(0.06f, rate);
    slip_.Configure(0.04f, rate);
    grip_.Configure(0.03f, rate);
    for (auto& w : weight_) w.Configure(0.15f, rate);
    crackle_.Set(3200.0f, 2.0f, rate);
    plank_.Set(140.0f, 6.0f, rate);
    scrub_.Set(650.0f, 0.7f, rate);
}

// A sample is built in three stages: blend the surfaces, add up the rolling noises scaled by
// `roll`, then add the skid. Random events are drawn with a chance multiplied by `dt_`, so their
// rate does not depend on the sample rate: on dirt at 10 m/s gravel ticks about 20 + 25 * 10 = 270
// times a second.
void TyreSynth::Render(const SynthParams& p, float* out, int frames, int rate) {
    if (rate != rate_) Configure(rate);
    const float wantSpeed = Finite(p[kSpeed], 0.0f, 80.0f);
    const float wantSlip = Finite(p[kSlip], 0.0f, 40.0f);
    const float wantGrip = Finite(p[kGrip], 0.0f, 1.0f);
    const int surface = std::clamp(static_cast<int>(std::lround(Finite(p[kSurface], 0.0f, 4.0f))), 0, kGroundSurfaceCount - 1);
    const float crackleDecay = std::exp(-dt_ / 0.0008f);
    const float plankDecay = std::exp(-dt_ / 0.003f);
    const float slurpDecay = std::exp(-dt_ / 0.05f);
    for (int i = 0; i < frames; ++i) {
        const float speed = speed_.Step(wantSpeed);
        const float slip = slip_.Step(wantSlip);
        const float grip = grip_.Step(wantGrip);
        // The surface in use heads for weight 1 and the others for 0, so a change blends over
        // instead of switching. Halfway from road to mud the hiss sits at 0.5 * 900 + 0.5 * 500 =
        // 700 Hz, before speed raises it.
        SurfaceSound mix{};
        for (int s = 0; s < kGroundSurfaceCount; ++s) {
            const float w = weight_[static_cast<size_t>(s)].Step(s == surface ? 1.0f : 0.0f);
            const SurfaceSound& k = kSurfaces[s];
            mix.rumble += w * k.rumble;
            mix.hiss += w * k.hiss;
            mix.hissHz += w * k.hissHz;
            mix.crackle += w * k.crackle;
            mix.squelch += w * k.squelch;
            mix.planks += w * k.planks;
            mix.squeal += w * k.squeal;
        }
        if (--untilFilters_ <= 0) {
            untilFilters_ = kFilterEvery;
            rumble_.Set(90.0f + 9.0f * speed, rate_);
            hiss_.Set(mix.hissHz + 30.0f * speed, 0.8f, rate_);
            // The squeal wanders a little in pitch, as rubber does.
            if (noise_.Unit() < 0.02f) wobbleTarget_ = noise_.Next();
            wobble_ += (wobbleTarget_ - wobble_) * 0.05f;
            squeal_.Set(950.0f + 120.0f * wobble_ + 8.0f * std::min(slip, 20.0f), 14.0f, rate_);
            // As the envelope falls from 1 to 0 the pitch climbs to 1.6 times its start, say 200
            // Hz to 320.
            slurp_.Set(slurpHz_ * (1.0f + 0.6f * (1.0f - slurpEnv_)), 5.0f, rate_);
        }
        // Nothing at rest or without grip, and full from 22 m/s; 11 m/s gives about 0.47.
        const float roll = grip * std::pow(std::min(1.0f, speed / 22.0f), 1.1f);
        const float n = noise_.Next();
        float x = 0.0f;
        if (roll > 1e-5f) {
            x += mix.rumble * 1.4f * rumble_.Process(n);
            hiss_.Process(n);
            x += mix.hiss * 0.6f * hiss_.band;
            // Gravel: stones flicked at a rate that grows with speed, each a short tick.
            if (noise_.Unit() < mix.crackle * (20.0f + 25.0f * speed) * dt_) crackleEnv_ = 0.4f + 0.6f * noise_.Unit();
            // Mud: now and then a slurp that rises as the tyre pulls out of it.
            if (slurpEnv_ < 0.05f && noise_.Unit() < mix.squelch * (1.0f + 0.6f * speed) * dt_) {
                // A new slurp waits until the last has faded below 0.05, about 150 ms, since they
                // share one envelope.
                slurpEnv_ = 1.0f;
                slurpHz_ = 160.0f + 220.0f * noise_.Unit();
            }
            // Planks: one thump each 35 cm, on a hollow resonance.
            plankPhase_ += speed / 0.35f * dt_;
            // At 7 m/s this comes round 20 times a second. The phase runs on whatever the surface,
            // but strikes only where there are planks.
            if (plankPhase_ >= 1.0f) {
                plankPhase_ = dsp::Wrap(plankPhase_);
                if (mix.planks > 0.01f) plankEnv_ = 1.0f;
            }
        } else {
            // Fed silence, the filters ring down, so old state does not burst out when the wheel
            // rolls again.
            rumble_.Process(0.0f);
            hiss_.Process(0.0f);
        }
        dsp::Fade(crackleEnv_, crackleDecay);
        dsp::Fade(plankEnv_, plankDecay);
        dsp::Fade(slurpEnv_, slurpDecay);
        crackle_.Process(n * crackleEnv_);
        plank_.Process(n * plankEnv_);
        slurp_.Process(n * slurpEnv_);
        x += 1.3f * crackle_.band + 2.5f * mix.planks * plank_.band + 1.6f * mix.squelch * slurp_.band;
        // This scales everything added so far. The mud layer below brings its own `roll`, and the
        // skid comes after, so a wheel sliding at no speed is still heard.
        x *= roll;
        x += roll * mix.squelch * 0.6f * rumble_.y * (0.6f + 0.4f * dsp::Sine(plankPhase_ * 0.37f));

        // The skid: starts past a metre a second of sliding, full by five.
        const float skid = grip * dsp::SmoothStep(1.0f, 5.0f, slip);
        squeal_.Process(n);
        scrub_.Process(n);
        // At full skid the road gives 0.9 squeal and no scrub, grass 0.7 scrub alone, and dirt
        // 0.135 squeal with 0.595 scrub.
        if (skid > 1e-5f) x += skid * (mix.squeal * 0.9f * squeal_.band + (1.0f - mix.squeal) * 0.7f * scrub_.band);
        out[i] = 0.5f * x;
    }
}

// ---- wind

WindSynth::WindSynth(uint32_t seed) : seed_(seed), noise_(seed * 3266489917u + 5u) {}

void WindSynth::Reset() {
    noise_ = dsp::Noise(seed_ * 3266489917u + 5u);
    for (dsp::Smoothed* s : {&speed_, &gustDepth_, &floor_, &gust_}) s->Reset();
    for (dsp::Svf* f : {&band_[0], &band_[1], &whistle_}) f->Reset();
    low_.Reset();
    gustTarget_ = 0.0f;
    untilGust_ = untilFilters_ = 0;
    rate_ = 0;
}

void WindSynth::Render(const SynthParams& p, float* out, int frames, int rate) {
    if (rate != rate_) {
        rate_ = rate;
        speed_.Configure(0.25f, rate);
        gustDepth_.Configure(0.5f, rate);
        floor_.Configure(0.5f, rate);
        gust_.Configure(0.7f, rate);
        untilFilters_ = 0;
    }
    const float wantSpeed = Finite(p[kSpeed], 0.0f, 100.0f);
    const float wantGust = Finite(p[kGust], 0.0f, 1.0f);
    const float wantFloor = Finite(p[kFloor], 0.0f, 1.0f);
    for (int i = 0; i < frames; ++i) {
        const float speed = speed_.Step(wantSpeed);
        const float depth = gustDepth_.Step(wantGust);
        const float floor = floor_.Step(wantFloor);
        if (--untilGust_ <= 0) {  // a new gust every half second or so
            untilGust_ = rate_ / 2 + static_cast<int>(noise_.Unit() * static_cast<float>(rate_) * 0.4f);
            gustTarget_ = noise_.Next();
        }
        const float gust = gust_.Step(gustTarget_);
        // Grows with the square of speed: 15 gives 0.25, and from about 34 it stays at 1.3. The
        // floor is added after that limit, so it can keep wind blowing at a standstill.
        const float air = std::min(1.3f, (speed / 30.0f) * (speed / 30.0f)) + floor;
        if (--untilFilters_ <= 0) {
            untilFilters_ = kFilterEvery;
            const float hz = 260.0f + 22.0f * speed + 120.0f * gust * depth;
            band_[0].Set(hz, 0.6f, rate_);
            band_[1].Set(hz * 1.13f, 0.6f, rate_);
            whistle_.Set(1700.0f + 14.0f * speed + 200.0f * gust, 9.0f, rate_);
            low_.Set(70.0f, rate_);
        }
        const float amp = air * (1.0f + 0.45f * depth * gust);
        // Separate noise for each side keeps the two bands from sounding as one; the rumble and
        // whistle are shared and stay in the middle.
        const float a = noise_.Next(), b = noise_.Next();
        band_[0].Process(a);
        band_[1].Process(b);
        whistle_.Process(a);
        const float rumble = low_.Process(0.5f * (a + b));
        const float whistle = 0.08f * std::min(1.0f, speed / 45.0f) * whistle_.band;
        // Two slightly different bands, one per side: air all around rather than in the middle.
        out[2 * i] = 0.32f * amp * (band_[0].band + 1.5f * rumble + whistle);
        out[2 * i + 1] = 0.32f * amp * (band_[1].band + 1.5f * rumble + whistle);
    }
}

// ---- bubbles

BubbleSynth::BubbleSynth(uint32_t seed) : seed_(seed), noise_(seed * 668265263u + 7u) {}

void BubbleSynth::Reset() {
    noise_ = dsp::Noise(seed_ * 668265263u + 7u);
    amount_.Reset();
    gurgle_.Reset();
    bubbles_ = {};
    rate_ = 0;
}

void BubbleSynth::Render(const SynthParams& p, float* out, int frames, int rate) {
    if (rate != rate_) {
        rate_ = rate;
        amount_.Configure(0.08f, rate);
        gurgle_.Set(220.0f, rate);
    }
    const float dt = 1.0f / static_cast<float>(rate_);
    const float want = Finite(p[kAmount], 0.0f, 1.0f);
    const float attack = 1.0f / (0.002f * static_cast<float>(rate_));  // 2 ms: a bubble never clicks in
    for (int i = 0; i < frames; ++i) {
        const float amount = amount_.Step(want);
        if (amount > 1e-3f && noise_.Unit() < amount * 45.0f * dt) {
            for (Bubble& b : bubbles_) {
                // A slot is free once its envelope has faded to 1e-3. When all are busy the new
                // bubble is dropped, and none is cut off.
                if (b.env > 1e-3f) continue;
                // Small bubbles are high and short, big ones low and long.
                const float size = noise_.Unit();
                // From 12 ms at 1500 Hz for size 0 to 52 ms at 350 Hz for size 1.
                const float life = 0.012f + 0.04f * size;
                b.hz = 1500.0f - 1150.0f * size;
                b.rise = std::exp((0.3f + 0.4f * noise_.Unit()) * dt / life);  // up by a third to double
                b.decay = std::exp(-dt / life);
                // The amount is fixed at birth, so turning it down thins out new bubbles while
                // those already sounding fade by themselves.
                b.env = (0.25f + 0.75f * noise_.Unit()) * amount;
                b.attack = 0.0f;
                b.phase = 0.0f;
                break;
            }
        }
        float x = 0.0f;
        for (Bubble& b : bubbles_) {
            if (b.env <= 1e-3f) continue;
            b.attack = std::min(1.0f, b.attack + attack);
            b.phase += b.hz * dt;
            b.phase = dsp::Wrap(b.phase);
            b.hz *= b.rise;  // the burst's pitch climbs as the bubble shrinks
            x += b.env * b.attack * dsp::Sine(b.phase);
            b.env *= b.decay;
        }
        x += 1.8f * amount * gurgle_.Process(noise_.Next());
        out[i] = 0.35f * x;
    }
}

}  // namespace rb
