/*
 * Puts an invisible, click-through button into the accessibility tree, whose press action forwards
 * to whatever onPress holds when the press arrives.
 */
#include "editor/LogoButton.h"

LogoButton::LogoButton()
{
    setTitle ("Calvenro");
    setInterceptsMouseClicks (false, false);
}

LogoButton::~LogoButton() = default;

std::unique_ptr<juce::AccessibilityHandler> LogoButton::createAccessibilityHandler()
{
    auto press = [this]
    {
        // Calling an empty std::function would throw, so a press without a handler does nothing.
        if (onPress != nullptr)
            onPress();
    };

    return std::make_unique<juce::AccessibilityHandler> (*this,
                                                         juce::AccessibilityRole::button,
                                                         juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, std::move (press)));
}
