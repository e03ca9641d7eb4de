#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Reads a picture of the editor, a render or a screenshot of its area, and checks
// that it shows the panel scaled to it in a given view. Positions are in the
// panel's 1320 x 660 design space, so one set of probes serves every size.
namespace PanelProbes
{
enum class View
{
    front,
    frontWithUpdate,
    rear,
    rearWithUpdate,
    stereoWarning
};

inline juce::String describe (juce::Colour c) { return "0x" + c.toDisplayString (true); }

inline bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

inline float scaleOf (const juce::Image& picture) { return (float) picture.getWidth() / 1320.0f; }

/** The pixel under a point of the design space. */
inline juce::Colour pixelAt (const juce::Image& picture, float designX, float designY)
{
    const auto scale = scaleOf (picture);
    return picture.getPixelAt (juce::jlimit (0, picture.getWidth() - 1, (int) (designX * scale)),
                               juce::jlimit (0, picture.getHeight() - 1, (int) (designY * scale)));
}

/** The share of the pixels inside a design-space area that pass a test. */
template <typename Test>
float shareOf (const juce::Image& picture, juce::Rectangle<float> designArea, Test&& test)
{
    const auto area = (designArea * scaleOf (picture)).getSmallestIntegerContainer().getIntersection (picture.getBounds());
    int hits = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (picture.getPixelAt (x, y)))
                ++hits;

    return area.isEmpty() ? 0.0f : (float) hits / (float) (area.getWidth() * area.getHeight());
}

inline bool isWhite (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
inline bool isRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }
inline bool isBluish (juce::Colour c) { return c.getBlue() > c.getRed() + 10 && c.getBlue() > c.getGreen() + 10; }

/** Frame, corners and the view's own marks: the front face's blue, the logo white
    or red, the rear picture's neutral grey, the red notice strip, the plain
    backdrop beside the warning card.
*/
inline ::testing::AssertionResult showsPanel (const juce::Image& picture, View view)
{
    if (! picture.isValid())
        return ::testing::AssertionFailure() << "no picture";

    struct Probe
    {
        const char* what;
        float x, y;
        juce::Colour colour;
        int tolerance;
    };

    const juce::Colour frame { 0xff262628 }, backdrop { 0xff1c1c1e };
    std::vector<Probe> probes = {
        { "top-left corner outside the frame", 2.0f, 2.0f, juce::Colours::black, 8 },
        { "top-right corner outside the frame", 1318.0f, 2.0f, juce::Colours::black, 8 },
        { "bottom-left corner outside the frame", 2.0f, 658.0f, juce::Colours::black, 8 },
        { "frame, left edge", 14.0f, 330.0f, frame, 3 },
        { "frame, right edge", 1306.0f, 330.0f, frame, 3 },
        { "frame, top edge", 660.0f, 14.0f, frame, 3 },
        { "frame, bottom edge", 400.0f, 646.0f, frame, 3 },
    };

    if (view == View::stereoWarning)
    {
        probes.push_back ({ "plain backdrop left of the warning card", 150.0f, 330.0f, backdrop, 3 });
        probes.push_back ({ "plain backdrop right of the warning card", 1170.0f, 330.0f, backdrop, 3 });
    }

    juce::String problems;

    for (const auto& p : probes)
    {
        const auto seen = pixelAt (picture, p.x, p.y);

        if (! isNear (seen, p.colour, p.tolerance))
            problems << p.what << " at (" << p.x << ", " << p.y << "): " << describe (seen) << ", expected " << describe (p.colour) << "; ";
    }

    struct Share
    {
        const char* what;
        juce::Rectangle<float> area;
        bool (*test) (juce::Colour);
        bool expected;
        float leastShare;
    };

    const auto front = view == View::front || view == View::frontWithUpdate;
    const auto rear = view == View::rear || view == View::rearWithUpdate;
    std::vector<Share> shares = {
        { "front face below the left knob", { 90.0f, 550.0f, 380.0f, 60.0f }, isBluish, front, 0.8f },
        { "notice strip left of its text", { 40.0f, 580.0f, 140.0f, 40.0f }, isRed, view == View::rearWithUpdate, 0.9f },
    };

    // The notice strip crosses the logo's place, so the logo is looked for only off the rear view.
    if (! rear)
    {
        const juce::Rectangle<float> logo { 564.5f, 525.3f, 191.0f, 108.3f };
        shares.push_back ({ "white logo", logo, isWhite, view == View::front, 0.05f });
        shares.push_back ({ "red logo", logo, isRed, view == View::frontWithUpdate, 0.05f });
    }

    for (const auto& s : shares)
    {
        const auto share = shareOf (picture, s.area, s.test);

        if (s.expected ? share < s.leastShare : share > 0.02f)
            problems << s.what << ": " << juce::roundToInt (share * 100.0f) << "% of its area, expected " << (s.expected ? "" : "none") << "; ";
    }

    if (rear && shareOf (picture, { 90.0f, 100.0f, 380.0f, 60.0f }, isBluish) > 0.02f)
        problems << "front face showing on the rear view; ";

    if (problems.isEmpty())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << problems;
}
} // namespace PanelProbes
