#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The maker's logo as screen readers see it: a button lying over the logo that
    the panel paints. It draws nothing and lets every mouse event through to the
    panel, which handles presses on the logo itself.
*/
class LogoButton : public juce::Component
{
public:
    LogoButton();
    ~LogoButton() override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What a press through the accessibility interface does. */
    std::function<void()> onPress;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoButton)
};
