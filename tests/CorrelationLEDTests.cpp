/*
 * Checks the correlation lamp in two ways: by the colour and brightness it reports, and by the
 * pixels it paints into an image. The fixtures feed a processor with audio of a chosen
 * correlation, tick steps the lamp by calling its timer callback directly, and look takes a
 * picture that the pixel helpers then measure. Time therefore advances by counted ticks, not by
 * the clock. Audio must be played before ticking, since the lamp picks up the processor's readings
 * in its callback, and a new picture is needed after ticking to see the change.
 */
#include "EditorFixtures.h"
#include "editor/CorrelationLED.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::Colour red { 0xffff0000 };
const juce::Colour yellow { 0xffffff00 };
const juce::Colour limeGreen { 0xff32cd32 };

// The main panel's lamp is 148 x 148.
constexpr int lampSize = 148;
const juce::Point<float> lampCentre { 74.0f, 74.0f };

struct LampLook
{
    juce::Image image;

    // Truncates to a pixel index, so the coordinates must lie inside the image; JUCE returns
    // transparent for a pixel outside it.
    juce::Colour at (juce::Point<float> p) const { return image.getPixelAt ((int) p.x, (int) p.y); }

    // Pixels drawn outside the bezel (diameter 63.4): the glow alone puts any there.
    int glowPixels() const
    {
        auto count = 0;

        // Distances are taken from pixel centres. The bezel's radius is 31.7, so the 32.5 limit
        // leaves 0.8 of a pixel for its antialiased edge.
        for (int y = 0; y < lampSize; ++y)
            for (int x = 0; x < lampSize; ++x)
                if (lampCentre.getDistanceFrom ({ x + 0.5f, y + 0.5f }) > 32.5f && image.getPixelAt (x, y).getAlpha() > 0)
                    ++count;

        return count;
    }

    // The lens is shaded symmetrically left to right, so the highlight at
    // (-7.14, -7.14) shows against its mirror point.
    bool hasHighlight() const
    {
        // Truncation keeps the pair symmetric: 66.86 and 81.14 become columns 66 and 81, whose
        // centres are both 7.5 from the middle.
        const auto spot = at (lampCentre.translated (-7.14f, -7.14f));
        const auto mirror = at (lampCentre.translated (7.14f, -7.14f));
        return spot.getGreen() - mirror.getGreen() >= 4;
    }
};

LampLook look (CorrelationLED& led)
{
    return { EditorFixtures::render (led) };
}

void tick (CorrelationLED& led, int times)
{
    for (int i = 0; i < times; ++i)
        led.timerCallback();
}

// The tolerance applies to red, green and blue separately; alpha must match exactly.
bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && a.getAlpha() == b.getAlpha();
}

class Lamp : public ::testing::Test
{
protected:
    Lamp() { led.setBounds (0, 0, lampSize, lampSize); }

    // Declared before the lamp that refers to it, so it is built first and destroyed last.
    MarluneAudioProcessor processor;
    CorrelationLED led { processor };
};
} // namespace

TEST (CorrelationLEDHue, FollowsTheCorrelationBands)
{
    struct Case
    {
        float correlation;
        juce::Colour expected;
    };

    // Blends are the framework's: premultiplied, per channel, in steps of 1/255.
    const Case cases[] = {
        { -5.0f, red },
        { -1.0f, red },
        { 0.0f, red },
        { 0.4f, red },
        { 0.45f, juce::Colour (255, 64, 0) },
        { 0.5f, juce::Colour (255, 127, 0) },
        { 0.6f, yellow },
        { 0.65f, yellow },
        { 0.7f, yellow },
        { 0.8f, juce::Colour (152, 230, 25) },
        { 0.85f, juce::Colour (101, 217, 37) },
        { 0.9f, limeGreen },
        { 1.0f, limeGreen },
        { 7.0f, limeGreen },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (isNear (CorrelationLED::hueForCorrelation (c.correlation), c.expected, 1))
            << c.correlation << " gave " << CorrelationLED::hueForCorrelation (c.correlation).toDisplayString (true);
}

TEST_F (Lamp, BeforeAnyAudioShowsADarkRedLensInABlackBezel)
{
    tick (led, 5);
    const auto lamp = look (led);

    // The lens top is the off colour 0xff2a1010 made brighter by 0.6, a dusky red.
    const auto lensTop = lamp.at (lampCentre.translated (0.0f, -9.52f));
    // JUCE's brighter divides each channel's distance from 255 by 1.6 here: red 42 becomes 255 -
    // 213 / 1.6, about 122, and 16 becomes about 105.
    EXPECT_TRUE (isNear (lensTop, juce::Colour (122, 105, 105), 4)) << lensTop.toDisplayString (true);

    const auto bezel = lamp.at (lampCentre.translated (0.0f, 28.5f));
    EXPECT_EQ (bezel, juce::Colours::black);

    EXPECT_EQ (lamp.glowPixels(), 0);
    EXPECT_FALSE (lamp.hasHighlight());
    EXPECT_EQ (led.getBrightness(), 0.0f);
}

TEST_F (Lamp, TakesItsHueFromTheProcessorOutput)
{
    struct Case
    {
        float correlation;
        juce::Colour expected;
    };

    // Each value sits well inside a flat band, so a small measuring error cannot shift the hue and
    // it can be compared exactly. A new processor and lamp per case keep the previous hue and
    // brightness out.
    for (const auto& c : { Case { -1.0f, red }, Case { 0.65f, yellow }, Case { 1.0f, limeGreen } })
    {
        SCOPED_TRACE (c.correlation);
        MarluneAudioProcessor source;
        EditorFixtures::prepareBypassed (source);
        CorrelationLED lamp (source);
        lamp.setBounds (0, 0, lampSize, lampSize);

        EditorFixtures::play (source, c.correlation, 2.0);
        ASSERT_TRUE (source.isSignalPresent());
        tick (lamp, 100);

        EXPECT_EQ (lamp.getLedColour(), c.expected);

        // The lens centre shows that hue.
        const auto lit = look (lamp);
        const auto lens = lit.at (lampCentre);
        const auto hue = c.expected;
        EXPECT_NEAR (lens.getHue(), hue.getHue(), 0.03f) << lens.toDisplayString (true);

        // The glow fills the lamp's circle and stays inside it.
        EXPECT_GT (lit.at ({ 74.0f, 5.0f }).getAlpha(), 0);
        EXPECT_GT (lit.at ({ 5.0f, 74.0f }).getAlpha(), 0);
        // This corner point is about 90 from the centre, beyond the circle's radius of 74; the two
        // points above are about 69 from it.
        EXPECT_EQ (lit.at ({ 10.0f, 10.0f }).getAlpha(), 0);
        EXPECT_TRUE (lit.hasHighlight());
    }
}

TEST_F (Lamp, FadesInWithSignalAndOutWithoutLosingItsHue)
{
    EditorFixtures::prepareBypassed (processor);
    EditorFixtures::play (processor, 1.0f, 2.0);

    tick (led, 1);
    // Each tick closes 0.0645 of the remaining gap to full, so two give 1 - 0.9355 * 0.9355 =
    // 0.1248. The highlight appears between these two levels, while the glow already shows at the
    // first.
    EXPECT_NEAR (led.getBrightness(), 0.0645f, 1e-6f);
    EXPECT_GT (look (led).glowPixels(), 1000);
    EXPECT_FALSE (look (led).hasHighlight());

    tick (led, 1);
    EXPECT_NEAR (led.getBrightness(), 0.1248f, 1e-4f);
    EXPECT_TRUE (look (led).hasHighlight());

    // Half brightness after about a third of a second.
    tick (led, 8);
    EXPECT_LT (led.getBrightness(), 0.5f);
    tick (led, 1);
    EXPECT_GT (led.getBrightness(), 0.5f);

    tick (led, 200);
    EXPECT_GT (led.getBrightness(), 0.999f);
    EXPECT_EQ (led.getLedColour(), limeGreen);

    // Signal stops. Meanwhile the correlation decays to a value that would read
    // red: it must not be used any more.
    EditorFixtures::play (processor, 0.0f, 3.0, 0.0f);
    ASSERT_FALSE (processor.isSignalPresent());
    ASSERT_LT (processor.getCorrelation(), 0.4f);

    // Fading multiplies brightness by 0.9355 per tick: about 0.104 after 34 ticks and 0.097 after
    // 35, which brackets the level where the highlight goes out.
    tick (led, 34);
    EXPECT_TRUE (look (led).hasHighlight());
    tick (led, 1);
    EXPECT_FALSE (look (led).hasHighlight());
    EXPECT_GT (look (led).glowPixels(), 0);

    // The same decay gives about 0.01005 after 69 ticks in all and 0.0094 after 70, by which point
    // the glow must be gone too.
    tick (led, 34);
    EXPECT_GT (led.getBrightness(), 0.01f);
    tick (led, 1);
    EXPECT_LT (led.getBrightness(), 0.01f);
    EXPECT_EQ (look (led).glowPixels(), 0);

    // The reported hue stays green although the correlation now lies in the red band; only the
    // painted lens returns to the reddish off colour.
    EXPECT_EQ (led.getLedColour(), limeGreen);
    const auto lens = look (led).at (lampCentre);
    EXPECT_GT (lens.getRed(), lens.getGreen()) << "faded back to the off colour";
}
