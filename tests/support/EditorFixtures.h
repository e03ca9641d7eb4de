#pragma once

#include "processor/MarluneAudioProcessor.h"
#include "processor/ParameterIDs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// Shared by the editor tests and the component gallery tool.
namespace EditorFixtures
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    // Where the knob picture's disc and position mark are, in its pixels.
    constexpr int pictureWidth = 500;
    constexpr int pictureHeight = 505;
    constexpr float pictureDiscCentre = 252.0f;
    constexpr float pictureDiscRadius = 228.0f;
    constexpr float pictureMarkX = 139.0f;
    constexpr float pictureMarkY = 395.0f;
    constexpr float pictureMarkDiameter = 31.0f;

    /** Paints the component and its children into a new software image, at the given
        scale and over the given backdrop.
    */
    inline juce::Image render (juce::Component& component, float scale = 1.0f, juce::Colour backdrop = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB,
                           juce::roundToInt ((float) component.getWidth() * scale),
                           juce::roundToInt ((float) component.getHeight() * scale),
                           true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (backdrop);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
        return image;
    }

    /** A press or drag of the left mouse button at a point in the component's own
        coordinates, as the framework would hand it to the component's mouse callbacks.
    */
    inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                 position,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &component,
                                 &component,
                                 now,
                                 downPosition,
                                 now,
                                 1,
                                 position != downPosition);
    }

    inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
    {
        return mouseEventAt (component, position, position);
    }

    /** Sets a parameter from the host's side, in its own units. */
    inline void setParameter (MarluneAudioProcessor& processor, const juce::ParameterID& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id.getParamID());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** A stand-in for the knob artwork, laid out as the real picture is: an opaque
        brushed disc on a transparent ground with a soft dark edge, a darker rim and
        one dark position mark.
    */
    inline juce::Image makeKnobPicture()
    {
        juce::Image image (juce::Image::ARGB, pictureWidth, pictureHeight, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        const juce::Point<float> centre (pictureDiscCentre, pictureDiscCentre);
        const auto disc = [&] (float radius)
        { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre); };

        juce::ColourGradient edge (juce::Colours::black.withAlpha (0.8f), centre, juce::Colours::transparentBlack, centre.translated (234.0f, 0.0f), true);
        edge.addColour (pictureDiscRadius / 234.0, juce::Colours::black.withAlpha (0.8f));
        g.setGradientFill (edge);
        g.fillEllipse (disc (234.0f));

        g.setColour (juce::Colour (0xff6e6e72));
        g.fillEllipse (disc (pictureDiscRadius));

        // Cone brushing: fine radial streaks, brighter along the diagonal, over a
        // plain fill so the streaks' anti-aliased seams do not let the rim show through.
        juce::Random random (5);
        constexpr int numStreaks = 720;
        const auto faceRadius = pictureDiscRadius - 5.0f;
        g.setColour (juce::Colour::greyLevel (0.74f));
        g.fillEllipse (disc (faceRadius));

        for (int j = 0; j < numStreaks; ++j)
        {
            const auto t0 = (float) j * juce::MathConstants<float>::twoPi / (float) numStreaks;
            const auto t1 = (float) (j + 1) * juce::MathConstants<float>::twoPi / (float) numStreaks;
            const auto level = 0.74f + 0.14f * std::cos (2.0f * (t0 - juce::MathConstants<float>::pi / 4.0f)) + 0.05f * (random.nextFloat() - 0.5f);

            juce::Path streak;
            streak.addPieSegment (disc (faceRadius + 0.5f), t0, t1 + 0.004f, 0.0f);
            g.setColour (juce::Colour::greyLevel (level));
            g.fillPath (streak);
        }

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawEllipse (disc (faceRadius), 1.5f);

        const juce::Point<float> mark (pictureMarkX, pictureMarkY);
        const auto markArea = juce::Rectangle<float> (pictureMarkDiameter, pictureMarkDiameter).withCentre (mark);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff18181a), mark, juce::Colour (0xff3a3a3e), mark.translated (0.0f, pictureMarkDiameter / 2.0f), true));
        g.fillEllipse (markArea);
        g.setColour (juce::Colours::white.withAlpha (0.4f));
        g.drawEllipse (markArea.expanded (0.75f), 1.0f);
        return image;
    }

    /** Prepares the processor with the effect bypassed, so that its output (and so
        its meters) sees the input signal unchanged.
    */
    inline void prepareBypassed (MarluneAudioProcessor& processor)
    {
        processor.parameters.getParameter (ParameterIDs::bypass.getParamID())->setValueNotifyingHost (1.0f);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Plays a sine pair whose left/right correlation is the given value (a level of
        0 plays digital silence).
    */
    inline void play (MarluneAudioProcessor& processor, float correlation, double seconds, float level = 0.5f)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto cross = std::sqrt (juce::jmax (0.0f, 1.0f - correlation * correlation));
        const auto step = juce::MathConstants<double>::twoPi * 440.0 / sampleRate;
        const auto numBlocks = (int) std::ceil (seconds * sampleRate / blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto phase = step * (double) (b * blockSize + i);
                const auto s = (float) std::sin (phase);
                const auto c = (float) std::cos (phase);
                buffer.setSample (0, i, level * s);
                buffer.setSample (1, i, level * (correlation * s + cross * c));
            }

            processor.processBlock (buffer, midi);
        }
    }
    /** The first direct child of the given type, or nullptr. */
    template <typename ComponentType>
    ComponentType* findChild (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return found;

        return nullptr;
    }

    /** Counts the repaints that reach a component, its own and its children's:
        the framework tells a component's cached image about every one of them. */
    class RepaintCounter : public juce::CachedComponentImage
    {
    public:
        explicit RepaintCounter (int& countToRaise)
            : count (countToRaise) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++count > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++count > 0; }
        void releaseResources() override {}

    private:
        int& count;
    };
} // namespace EditorFixtures
