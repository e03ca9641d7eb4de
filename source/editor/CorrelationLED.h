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

    /** Reads the meters and moves the lamp one step towards its target; repaints
        only when that changes a colour the lamp is drawn with.
    */
    void timerCallback() override;

    /** A read-only indicator: "Compatibilidad mono", its value what the lamp shows. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What the lamp shows in words: "apagado" while dark, else its hue. */
    static juce::String describe (juce::Colour hue, float level);

    /** The lamp's hue for an output correlation (clamped to -1..1). */
    static juce::Colour hueForCorrelation (float correlation);

    juce::Colour getLedColour() const noexcept { return ledColour; }
    float getBrightness() const noexcept { return brightness; }

private:
    // Every colour the paint uses; the pixels follow from these alone.
    struct Look
    {
        juce::Colour glowCentre, glowInner, glowOuter, glowEdge, lensTop, lensBottom, highlight;
        bool glows = false, highlighted = false;

        bool operator== (const Look& other) const noexcept;
        bool operator!= (const Look& other) const noexcept { return ! operator== (other); }
    };

    static Look lookFor (juce::Colour hue, float level);

    MarluneAudioProcessor& processor;
    juce::Colour ledColour { 0xff000000 };
    float brightness = 0.0f;
    Look shownLook = lookFor (ledColour, brightness);
    juce::String shownDescription = describe (ledColour, brightness);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrelationLED)
};
