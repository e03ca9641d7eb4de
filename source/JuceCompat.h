#pragma once

#include <juce_graphics/juce_graphics.h>

// The one place where JUCE 7 and JUCE 8 differ for this product, its tests and its tools.

// runDispatchLoopUntil() only exists with JUCE_MODAL_LOOPS_PERMITTED, which the plug-in leaves
// off; tests and tools drive the message loop with the call it makes to deliver one message.
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
#endif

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

    /** Delivers one pending message (timers, async calls, window events); false if there was none. */
    inline bool dispatchNextMessage()
    {
#if JUCE_MAJOR_VERSION >= 8
        return juce::detail::dispatchNextMessageOnSystemQueue (true);
#else
        return juce::dispatchNextMessageOnSystemQueue (true);
#endif
    }

    /** False where font data FreeType cannot open crashes the framework: JUCE 7's typeface
        dereferences the face FreeType refused. */
    constexpr bool survivesUnreadableFontData = JUCE_MAJOR_VERSION >= 8;

    /** Whether the VST3 bundle carries Contents/Resources/moduleinfo.json, which hosts read
        instead of loading the module (JUCE 8 writes it after linking, JUCE 7 does not). */
    constexpr bool vst3BundleHasModuleInfo = JUCE_MAJOR_VERSION >= 8;
} // namespace JuceCompat
