/*
 * Paints a rounded plate with a label and, while toggled on, a blurred glow behind it. paintButton
 * lays out the plate inside a fixed margin and hands its path to renderGlow when the cached image
 * is missing or was made for another scale. The image is drawn first, so the plate covers its
 * middle.
 */
#include "BypassButton.h"

namespace
{
// Room left around the plate for the glow, on every side.
constexpr float glowMargin = 37.0f;
constexpr float cornerSize = 15.8f;
constexpr float outlineThickness = 2.64f;
constexpr float labelFontHeight = 39.6f;
constexpr int glowBlurRadius = 16;

const juce::Colour activeBase { 0xff5c5c5d };
const juce::Colour bypassedBase { 0xffd94545 };
const juce::Colour glowColour { 0xd9ff2d20 };
const juce::Colour outlineColour { 0x99000000 };
} // namespace

BypassButton::BypassButton()
    : juce::Button ("Bypass")
    , buttonFont (juce::Font (labelFontHeight, juce::Font::bold))
{
}

BypassButton::~BypassButton() = default;

void BypassButton::resized()
{
    // The glow was drawn for the old plate; an invalid image makes the next bypassed paint render
    // it again.
    glowImage = {};
}

void BypassButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    // A button under 74 units in either direction gets a plate of zero size there, not a negative
    // one.
    const juce::Rectangle<float> plate (glowMargin,
                                        glowMargin,
                                        juce::jmax (0.0f, bounds.getWidth() - 2.0f * glowMargin),
                                        juce::jmax (0.0f, bounds.getHeight() - 2.0f * glowMargin));
    juce::Path platePath;
    platePath.addRoundedRectangle (plate, cornerSize);

    const auto bypassed = getToggleState();

    if (bypassed)
    {
        // Kept at 1 or more, so the glow has at least one pixel per unit even when the button is
        // shown smaller.
        const auto scale = juce::jmax (1.0f, getApproximateScaleFactorForComponent (this));

        if (! glowImage.isValid() || ! juce::approximatelyEqual (glowScale, scale))
            renderGlow (platePath, scale);

        g.drawImage (glowImage, bounds);
    }

    const auto base = bypassed ? bypassedBase : activeBase;
    g.setGradientFill (juce::ColourGradient (base.brighter (bypassed ? 0.5f : 0.08f),
                                             bounds.getCentreX(),
                                             glowMargin,
                                             base.darker (0.35f),
                                             bounds.getCentreX(),
                                             bounds.getHeight() - glowMargin,
                                             false));
    g.fillPath (platePath);

    g.setColour (outlineColour);
    g.strokePath (platePath, juce::PathStrokeType (outlineThickness));

    g.setColour (juce::Colours::white);
    g.setFont (buttonFont);
    g.drawText ("BYPASS", plate, juce::Justification::centred, true);
}

void BypassButton::renderGlow (const juce::Path& plate, float scale)
{
    // A 200 by 100 button at scale 1.5 gets 300 by 150 pixels. Sizes are rounded up and never fall
    // below one pixel.
    glowImage = juce::Image (juce::Image::ARGB,
                             juce::jmax (1, (int) std::ceil ((float) getWidth() * scale)),
                             juce::jmax (1, (int) std::ceil ((float) getHeight() * scale)),
                             true);
    glowScale = scale;

    juce::Graphics g (glowImage);
    // The plate path is in the button's units; this maps it to the image's pixels.
    g.addTransform (juce::AffineTransform::scale (scale));
    juce::DropShadow (glowColour, glowBlurRadius, {}).drawForPath (g, plate);
}
