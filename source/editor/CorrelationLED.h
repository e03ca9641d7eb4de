#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MarluneAudioProcessor;

/** The mono-compatibility lamp: red for poorly correlated output, yellow in the
    middle range, lime green for well correlated output, lit only while signal
    is present. Polls the processor's meters on its own timer.
*/
class CorrelationLED : public juce::Component
    , public juce::Timer
{
public:
    explicit CorrelationLED (MarluneAudioProcessor& processorToShow);
    ~CorrelationLED() override;

    void paint (juce::Graphics& g) override;

    /** Reads the meters and moves the lamp one step towards its target. */
    void timerCallback() override;

    /** The lamp's hue for an output correlation (clamped to -1..1). */
    static juce::Colour hueForCorrelation (float correlation);

    juce::Colour getLedColour() const noexcept { return ledColour; }
    float getBrightness() const noexcept { return brightness; }

private:
    MarluneAudioProcessor& processor;
    juce::Colour ledColour { 0xff000000 };
    float brightness = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrelationLED)
};
