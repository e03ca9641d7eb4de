/*
 * Checks how a BypassButton looks by painting it to an image and reading the pixels back. The
 * fixture gives each test its own button at the panel's size, and its render helper sets the
 * toggle state before painting. Free functions then reduce an image to a pixel count, a bounding
 * box or an equal-or-not answer. The glow test also reads the button's cached image and scale
 * directly, and its steps depend on each other: each one compares with the cache the previous one
 * left.
 */
#include "EditorFixtures.h"
#include "editor/BypassButton.h"

#include <gtest/gtest.h>

namespace
{
// The main panel's button: 296 x 148, plate (37, 37, 222, 74).
constexpr int buttonWidth = 296;
constexpr int buttonHeight = 148;
const juce::Rectangle<int> plate { 37, 37, 222, 74 };

// Pixels drawn outside the plate and its outline: the glow alone puts any there.
int pixelsOutsidePlate (const juce::Image& image)
{
    // The margin of 2 makes the excluded area (35, 35, 226, 78), so the outline around the plate
    // is not counted as glow.
    auto count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! plate.expanded (2).contains (x, y) && image.getPixelAt (x, y).getAlpha() > 0)
                ++count;

    return count;
}

// Smallest rectangle around the pixels of alpha 255. Translucent ones, such as glow or smoothed
// edges, do not widen it, and an image with no opaque pixel gives an empty rectangle.
juce::Rectangle<int> opaqueBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // Sizes are compared first, so the loop reads only positions that exist in both images.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

class Bypass : public ::testing::Test
{
protected:
    Bypass() { button.setBounds (0, 0, buttonWidth, buttonHeight); }

    juce::Image renderWithToggle (bool on)
    {
        // Set without notification: only the painted state matters here, no listener is to run.
        button.setToggleState (on, juce::dontSendNotification);
        return EditorFixtures::render (button);
    }

    BypassButton button;
};
} // namespace

TEST_F (Bypass, PlateGradientRunsDownThePlateInBothStates)
{
    struct Case
    {
        bool on;
        juce::Colour top, bottom;
    };

    for (const auto& c : { Case { false, juce::Colour (0xff686869), juce::Colour (0xff444444) },
                           Case { true, juce::Colour (0xffe58383), juce::Colour (0xffa03333) } })
    {
        SCOPED_TRACE (c.on ? "on" : "off");
        const auto image = renderWithToggle (c.on);

        // This also shows that the glow is nowhere fully opaque beyond the plate, as one such
        // pixel would widen the box.
        EXPECT_EQ (opaqueBounds (image), plate);

        // Clear of the outline, the rounded corners and the label; the gradient
        // runs from y = 37 to y = 111.
        for (const auto& p : { juce::Point<int> (148, 41), juce::Point<int> (60, 74), juce::Point<int> (148, 107) })
        {
            // The half takes the pixel's centre: y = 41 gives 4.5 / 74 = 0.06, y = 74 gives 0.51
            // and y = 107 gives 0.95. The tolerance of 2 below leaves room for colour rounding.
            const auto proportion = ((float) p.y + 0.5f - 37.0f) / 74.0f;
            const auto expected = c.top.interpolatedWith (c.bottom, proportion);
            const auto actual = image.getPixelAt (p.x, p.y);
            EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << p.toString();
            EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2) << p.toString();
            EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << p.toString();
        }

        // White label in the middle of the plate.
        auto labelPixels = 0;

        // Searches x 57 to 238 and y 47 to 100. Only pure white counts, so the blended edges of
        // the letters are left out.
        for (int y = plate.getY() + 10; y < plate.getBottom() - 10; ++y)
            for (int x = plate.getX() + 20; x < plate.getRight() - 20; ++x)
                if (image.getPixelAt (x, y) == juce::Colours::white)
                    ++labelPixels;

        EXPECT_GT (labelPixels, 500);
    }
}

TEST_F (Bypass, OnlyTheBypassedStateGlowsRed)
{
    EXPECT_EQ (pixelsOutsidePlate (renderWithToggle (false)), 0);

    const auto on = renderWithToggle (true);
    EXPECT_GT (pixelsOutsidePlate (on), 5000);

    // Four pixels above the plate's top edge at y = 37, so past the outline and in the glow alone.
    const auto aboveThePlate = on.getPixelAt (148, 33);
    EXPECT_GT (aboveThePlate.getAlpha(), 30);
    EXPECT_GT (aboveThePlate.getRed(), 200);
    EXPECT_LT (aboveThePlate.getGreen(), 80);

    // The glow fades out well inside the button's bounds.
    EXPECT_EQ (on.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (on.getPixelAt (148, 1).getAlpha(), 0);
}

TEST_F (Bypass, HoverAndPressChangeNothing)
{
    for (const auto on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        // The second pass would otherwise start in the pressed state the first one ended with, and
        // its reference image would not be a normal one.
        button.setState (juce::Button::buttonNormal);
        const auto normal = renderWithToggle (on);

        for (const auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
        {
            button.setState (state);
            // If the state had not taken, the comparison would be of two normal images and prove
            // nothing.
            ASSERT_EQ (button.getState(), state);
            EXPECT_TRUE (sameImage (renderWithToggle (on), normal));
        }
    }
}

TEST_F (Bypass, GlowIsRenderedOnceAndRebuiltOnlyForANewScaleOrSize)
{
    // Must come before any render in the on state, since switching off later keeps the image, as
    // the steps below show.
    renderWithToggle (false);
    EXPECT_FALSE (button.glowImage.isValid()) << "no glow needed while the effect runs";

    renderWithToggle (true);
    ASSERT_TRUE (button.glowImage.isValid());
    EXPECT_EQ (button.glowImage.getBounds(), juce::Rectangle<int> (buttonWidth, buttonHeight));
    EXPECT_EQ (button.glowScale, 1.0f);

    // Holding on to it keeps its pixels alive, so a rebuild cannot reuse them.
    const auto first = button.glowImage;

    // An equal pixel data pointer means the same image is still held, not merely one that looks
    // alike.
    renderWithToggle (true);
    renderWithToggle (false);
    renderWithToggle (true);
    EXPECT_EQ (button.glowImage.getPixelData(), first.getPixelData());

    // Shown at twice the size by a scaled parent: rendered anew at that scale, once.
    juce::Component panel;
    // The button keeps its own 296 x 148 bounds; only the parent's transform changes, so the new
    // scale has to come from there. At 2.0 the glow becomes 592 x 296 pixels.
    panel.addAndMakeVisible (button);
    panel.setTransform (juce::AffineTransform::scale (2.0f));
    renderWithToggle (true);
    EXPECT_NE (button.glowImage.getPixelData(), first.getPixelData());
    EXPECT_EQ (button.glowScale, 2.0f);
    EXPECT_EQ (button.glowImage.getBounds(), juce::Rectangle<int> (2 * buttonWidth, 2 * buttonHeight));

    const auto doubled = button.glowImage;
    renderWithToggle (true);
    EXPECT_EQ (button.glowImage.getPixelData(), doubled.getPixelData());

    // Shrunk below the design size, the glow is still made at one pixel per unit.
    panel.setTransform (juce::AffineTransform::scale (0.38f));
    renderWithToggle (true);
    EXPECT_EQ (button.glowScale, 1.0f);
    EXPECT_EQ (button.glowImage.getBounds(), juce::Rectangle<int> (buttonWidth, buttonHeight));
    const auto shrunk = button.glowImage;

    // A new size drops the glow; the next paint makes it for that size.
    button.setSize (250, 120);
    EXPECT_FALSE (button.glowImage.isValid());
    renderWithToggle (true);
    EXPECT_NE (button.glowImage.getPixelData(), shrunk.getPixelData());
    EXPECT_EQ (button.glowImage.getBounds(), juce::Rectangle<int> (250, 120));

    // The panel is local and is destroyed before the fixture's button, so the button leaves it
    // first.
    panel.removeChildComponent (&button);
}

TEST_F (Bypass, LabelUsesTheButtonFontWhichDefaultsToBoldSans)
{
    EXPECT_TRUE (button.buttonFont.isBold());
    EXPECT_FLOAT_EQ (button.buttonFont.getHeight(), 39.6f);
    EXPECT_EQ (button.buttonFont.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());

    const auto defaultLabel = renderWithToggle (false);

    juce::MemoryBlock data;

    // The skip ends the test here, after the checks of the default font have run on any machine.
    if (! juce::File ("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf").loadFileAsData (data))
        GTEST_SKIP() << "no DejaVu Serif font";

    // Same height as the default, so the typeface is what differs between the two renders.
    button.buttonFont = juce::Font (juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize())).withHeight (39.6f);
    const auto serifLabel = renderWithToggle (false);

    // Only the label changed.
    auto changedInLabel = 0, changedElsewhere = 0;
    // Four pixels in from each side, (41, 41, 214, 66): a change in the plate's edge, outline or
    // surroundings counts as elsewhere.
    const auto labelArea = plate.reduced (4);

    for (int y = 0; y < buttonHeight; ++y)
        for (int x = 0; x < buttonWidth; ++x)
            if (defaultLabel.getPixelAt (x, y) != serifLabel.getPixelAt (x, y))
                ++(labelArea.contains (x, y) ? changedInLabel : changedElsewhere);

    EXPECT_GT (changedInLabel, 300);
    EXPECT_EQ (changedElsewhere, 0);
}
