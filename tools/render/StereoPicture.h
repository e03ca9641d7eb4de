#pragma once

#include "DrawingStyle.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A picture of what a render did to the stereo image, drawn as a person reads a stereo
    signal: a goniometer of the input and one of the output (mid up, side across, left
    channel on the upper-left diagonal), the L-R correlation of both over time and their
    levels. Fed block by block while the file renders; drawn once at the end.
*/
class StereoPicture
{
public:
    static constexpr int width = 1400;
    static constexpr int height = 900;

    /** The square each goniometer plots in: 0 the input, 1 the output. Only the plotted
        points are coloured inside it; axes, grid and labels are greys.
    */
    static juce::Rectangle<int> scopeArea (int index) noexcept
    {
        return { 80 + index * 688, 140, scopeSize, scopeSize };
    }

    StereoPicture (double sampleRate, juce::int64 totalFrames, int numChannels);

    void addInput (const juce::AudioBuffer<float>& buffer, int numSamples);
    void addOutput (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** The whole picture; title and subtitle go across its top. */
    juce::Image draw (const juce::String& title, const juce::String& subtitle) const;

private:
    static constexpr int scopeSize = 440;

    /** One side of the render: thinned-out points for the scope, correlation per window, levels. */
    struct Signal
    {
        std::vector<juce::Point<float>> points; // (left, right)
        std::vector<float> correlations; // NaN where the window was silent
        double windowLL = 0, windowRR = 0, windowLR = 0;
        int windowFill = 0;
        double sumLL = 0, sumRR = 0, sumLR = 0;
        float peak[2] {};
        juce::int64 frames = 0;

        float correlation() const;
        float rmsDecibels (int channel) const;
        float peakDecibels (int channel) const;
    };

    /** The correlation of the window being filled; NaN while it is silent. */
    static float windowCorrelation (const Signal& signal);

    void add (Signal& signal, const juce::AudioBuffer<float>& buffer, int numSamples) const;
    void drawScope (juce::Graphics& g, juce::Image& image, const Signal& signal, int index, float fullScale) const;
    void drawLevels (juce::Graphics& g, const Signal& signal, juce::Rectangle<int> area, juce::Colour colour) const;
    void drawCorrelations (juce::Graphics& g, juce::Rectangle<int> area) const;
    juce::Font font (float height, bool semiBold = false) const;

    const double sampleRate;
    const bool stereo;
    const juce::int64 pointStep;
    const int windowFrames;
    Signal input, output;
    DrawingStyle::Fonts fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoPicture)
};
