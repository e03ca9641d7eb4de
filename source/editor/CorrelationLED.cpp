#include "CorrelationLED.h"

#include "processor/MarluneAudioProcessor.h"

namespace
{
    constexpr int refreshIntervalMs = 33;

    // One-pole smoothing per tick: a time constant of about half a second at 33 ms.
    constexpr float brightnessKeep = 0.9355f;
    constexpr float brightnessTake = 0.0645f;

    constexpr float glowThreshold = 0.01f;
    constexpr float highlightThreshold = 0.1f;

    constexpr float bezelDiameter = 63.4f;
    constexpr float lensDiameter = 47.6f;
    constexpr float highlightDiameter = 9.52f;
    constexpr float highlightOffset = 7.14f;

    const juce::Colour red { 0xffff0000 };
    const juce::Colour yellow { 0xffffff00 };
    const juce::Colour limeGreen { 0xff32cd32 };
    const juce::Colour offColour { 0xff2a1010 };
} // namespace

CorrelationLED::CorrelationLED (MarluneAudioProcessor& processorToShow)
    : processor (processorToShow)
{
    startTimer (refreshIntervalMs);
}

CorrelationLED::~CorrelationLED()
{
    stopTimer();
}

juce::Colour CorrelationLED::hueForCorrelation (float correlation)
{
    const auto c = juce::jlimit (-1.0f, 1.0f, correlation);

    if (c <= 0.4f)
        return red;

    if (c < 0.6f)
        return red.interpolatedWith (yellow, (c - 0.4f) / 0.2f);

    if (c <= 0.7f)
        return yellow;

    if (c < 0.9f)
        return yellow.interpolatedWith (limeGreen, (c - 0.7f) / 0.2f);

    return limeGreen;
}

void CorrelationLED::timerCallback()
{
    auto target = 0.0f;

    // Without signal the correlation decays to meaningless values; keep the last hue.
    if (processor.isSignalPresent())
    {
        ledColour = hueForCorrelation (processor.getCorrelation());
        target = 1.0f;
    }

    brightness = brightness * brightnessKeep + target * brightnessTake;
    repaint();
}

void CorrelationLED::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto centre = bounds.getCentre();
    const auto display = offColour.interpolatedWith (ledColour, brightness);

    if (brightness > glowThreshold)
    {
        juce::ColourGradient glow (display.withAlpha (brightness * 0.7f),
                                   centre,
                                   display.withAlpha (0.0f),
                                   { centre.x, centre.y - bounds.getWidth() / 2.0f },
                                   true);
        glow.addColour (0.3, display.withAlpha (brightness * 0.45f));
        glow.addColour (0.6, display.withAlpha (brightness * 0.15f));
        g.setGradientFill (glow);
        g.fillEllipse (bounds);
    }

    g.setColour (juce::Colours::black);
    g.fillEllipse (juce::Rectangle<float> (bezelDiameter, bezelDiameter).withCentre (centre));

    g.setGradientFill (juce::ColourGradient (display.brighter (0.6f + 0.4f * brightness),
                                             centre.x,
                                             centre.y - 0.2f * lensDiameter,
                                             display.darker (0.4f),
                                             centre.x,
                                             centre.y + 0.3f * lensDiameter,
                                             true));
    g.fillEllipse (juce::Rectangle<float> (lensDiameter, lensDiameter).withCentre (centre));

    if (brightness > highlightThreshold)
    {
        g.setColour (juce::Colours::white.withAlpha (brightness * 0.5f));
        g.fillEllipse (juce::Rectangle<float> (highlightDiameter, highlightDiameter)
                           .withCentre ({ centre.x - highlightOffset, centre.y - highlightOffset }));
    }
}
