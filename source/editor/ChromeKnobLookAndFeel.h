#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the rotary knobs as brushed-metal faces inside a numbered 1-to-10 scale.

    The face is the knob picture turned to the value; without a picture a
    procedural brushed-metal face with a pointer stands in. Lengths are in the
    main panel's design units, not proportions of the slider.
*/
class ChromeKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ChromeKnobLookAndFeel();
    ~ChromeKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;

    /** Typeface of the scale numbers; the default sans-serif face when empty. */
    juce::Typeface::Ptr scaleTypeface;

    /** Picture of the knob face; the procedural face is drawn when invalid. */
    juce::Image knobFaceImage;

private:
    void drawScale (juce::Graphics& g, juce::Point<float> centre, float radius, float startAngle, float endAngle) const;
    void drawPictureFace (juce::Graphics& g, juce::Rectangle<float> knob, float angle) const;
    static void drawProceduralFace (juce::Graphics& g, juce::Rectangle<float> knob, float angle);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromeKnobLookAndFeel)
};
