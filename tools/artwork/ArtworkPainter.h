#pragma once

#include <juce_graphics/juce_graphics.h>

/** Draws the plug-in's five pictures at their final pixel sizes.

    Everything is deterministic: the textures come from a fixed hash, never from a
    random seed, so the same fonts always give the same pixels.
*/
class ArtworkPainter
{
public:
    ArtworkPainter (juce::Typeface::Ptr regular, juce::Typeface::Ptr semiBold, juce::Typeface::Ptr bold);

    /** 1320 x 660, opaque: the front face with the product name. */
    juce::Image paintBackground() const;

    /** 1421 x 806, white on transparent: the maker's logo. */
    juce::Image paintLogo() const;

    /** 500 x 505: the knob face, disc centred on pixel (252, 252). */
    juce::Image paintKnob() const;

    /** 1320 x 660, opaque: the rear of the unit with its nameplate. */
    juce::Image paintRearPanel() const;

    /** 1320 x 660, transparent margins: the stereo warning card. */
    juce::Image paintWarning() const;

    /** Position of the knob's mark, clockwise from twelve o'clock; the knob drawing relies on it. */
    static constexpr double knobMarkAngleDegrees = 218.76;

private:
    juce::Font font (const juce::Typeface::Ptr& typeface, float height) const;
    void drawLogoArtwork (juce::Graphics& g, juce::Rectangle<float> area) const;

    juce::Typeface::Ptr regularTypeface, semiBoldTypeface, boldTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtworkPainter)
};
