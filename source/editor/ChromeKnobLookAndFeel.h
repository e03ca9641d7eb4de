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

    /** Draws what does not move with the value, the scale and the knob's drop
        shadow, exactly as drawRotarySlider draws them for a slider of that area.
    */
    void drawKnobBase (juce::Graphics& g, juce::Rectangle<int> area, float rotaryStartAngle, float rotaryEndAngle) const;

    /** Set by an owner that has already drawn each knob's base beneath the slider
        (from a cached image); drawRotarySlider then draws only the face.
    */
    bool knobBaseDrawnBeneath = false;

private:
    /** The knob's square inside a slider's area, kept clear of the scale. */
    static juce::Rectangle<float> knobArea (juce::Rectangle<int> area);

    void drawScale (juce::Graphics& g, juce::Point<float> centre, float radius, float startAngle, float endAngle) const;
    void drawPictureFace (juce::Graphics& g, juce::Rectangle<float> knob, float angle) const;
    static void drawProceduralFace (juce::Graphics& g, juce::Rectangle<float> knob, float angle);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromeKnobLookAndFeel)
};
