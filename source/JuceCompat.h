#pragma once

#include <juce_graphics/juce_graphics.h>

// The one place where JUCE 7 and JUCE 8 APIs differ for this product.
namespace JuceCompat
{
    /** A font of the given typeface and height. */
    inline juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions().withTypeface (typeface).withHeight (height));
#else
        return juce::Font (typeface).withHeight (height);
#endif
    }

    /** The framework's default sans-serif face at the given height and style flags. */
    inline juce::Font makeDefaultFont (float height, int styleFlags = juce::Font::plain)
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::Font (juce::FontOptions (height, styleFlags));
#else
        return juce::Font (height, styleFlags);
#endif
    }
} // namespace JuceCompat
