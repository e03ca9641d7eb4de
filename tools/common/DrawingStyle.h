#pragma once

#include <RenderFonts.h>
#include <juce_graphics/juce_graphics.h>

// What the pictures our programs draw share: the typeface, compiled in, and the minus sign.
namespace DrawingStyle
{
/** The typographic minus: as wide as a digit, unlike the hyphen. */
inline const juce::String minus { juce::CharPointer_UTF8 ("\xe2\x88\x92") };

inline juce::String withMinusSign (const juce::String& text) { return text.replace ("-", minus); }

/** Source Sans 3, regular and semibold, from the program's own data: the same letters on every
    machine, whatever fonts it has installed. */
class Fonts
{
public:
    juce::Font get (float height, bool semiBoldFace = false) const
    {
        const auto& face = semiBoldFace ? semiBold : regular;
        return face != nullptr ? juce::Font (face).withHeight (height) : juce::Font (height);
    }

private:
    juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor (RenderFonts::SourceSans3Regular_ttf, (size_t) RenderFonts::SourceSans3Regular_ttfSize);
    juce::Typeface::Ptr semiBold = juce::Typeface::createSystemTypefaceFor (RenderFonts::SourceSans3SemiBold_ttf, (size_t) RenderFonts::SourceSans3SemiBold_ttfSize);

    JUCE_LEAK_DETECTOR (Fonts)
};
} // namespace DrawingStyle
