#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The bypass toggle: a grey plate while the effect runs, a red plate with a red
    glow while it is bypassed. Only the toggle state changes the look.

    The blurred glow is costly, so it is rendered once into glowImage at the
    screen's scale and only redrawn when that scale or the button's size changes.
*/
class BypassButton : public juce::Button
{
public:
    BypassButton();
    ~BypassButton() override;

    void resized() override;

    /** Font of the "BYPASS" label. */
    juce::Font buttonFont;

    /** The cached glow, and the rendering scale it was made for. */
    juce::Image glowImage;
    float glowScale = 0.0f;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void renderGlow (const juce::Path& plate, float scale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassButton)
};
