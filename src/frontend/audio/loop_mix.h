// A seamless stereo loop under construction (private to src/frontend/audio): notes are added into a buffer
// longer than the loop, and Close folds the overhang back onto the start and runs the reverb as though the
// loop had already played once, so the end flows into the beginning without a seam.
#pragma once

#include <cmath>

#include "frontend/audio/synth.h"

namespace nb::fe {

class LoopMix {
public:
    LoopMix(int rate, double loopSeconds, double tailSeconds = 6.0)
        : loopFrames_(static_cast<std::size_t>(loopSeconds * rate + 0.5)),
          buffer_(rate, 2, loopSeconds + tailSeconds) {}

    synth::Buffer& buffer() { return buffer_; }
    int rate() const { return buffer_.rate; }

    // The finished loop: overhang folded, reverb added (mix 0: none), scaled so its loudest sample is `peak`.
    synth::Buffer Close(double reverbSize, double feedback, double damp, float mix, float peak) {
        synth::Buffer loop;
        loop.rate = buffer_.rate;
        loop.channels = 2;
        loop.samples.assign(loopFrames_ * 2, 0.0f);
        for (std::size_t i = 0; i < buffer_.frames(); ++i)
            for (int c = 0; c < 2; ++c) loop.samples[(i % loopFrames_) * 2 + c] += buffer_.samples[i * 2 + c];
        if (mix > 0) {
            synth::Reverb reverb(loop.rate, reverbSize, feedback, damp, 2);
            // First pass only fills the reverb with the loop's end; the second is the one kept.
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t i = 0; i < loopFrames_; ++i) {
                    const float send = 0.5f * (loop.samples[i * 2] + loop.samples[i * 2 + 1]);
                    const float l = reverb.Process(send, 0), r = reverb.Process(send, 1);
                    if (pass == 1) {
                        loop.samples[i * 2] += mix * l;
                        loop.samples[i * 2 + 1] += mix * r;
                    }
                }
            }
        }
        loop.Normalize(peak);
        return loop;
    }

private:
    std::size_t loopFrames_;
    synth::Buffer buffer_;
};

}  // namespace nb::fe
