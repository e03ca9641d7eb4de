#include "EditorFixtures.h"
#include "MessagePump.h"
#include "editor/CorrelationLED.h"
#include "editor/MarluneAudioProcessorEditor.h"
#include "editor/QyxCanvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

// The painting as written is what the user must see; the caches only save work.
// Everything here compares a cached paint with an uncached one pixel for pixel.
namespace
{
const juce::String noUpdateService { "http://127.0.0.1:9" };
const juce::String downloadPage { "https://calvenro.com/descargas/qyx-marlune" };

const juce::Rectangle<int> intensityKnobArea { 47, 142, 370, 348 };
const juce::Rectangle<int> lampArea { 586, 137, 148, 148 };

/** Where two pictures differ, or nothing when every pixel is the same. */
std::optional<juce::String> difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    if (a.getBounds() != b.getBounds())
        return "sizes " + a.getBounds().toString() + " and " + b.getBounds().toString();

    area = area.getIntersection (a.getBounds());
    int count = 0;
    juce::String first;

    // One mapping per picture: getPixelAt maps the image afresh for every pixel, which
    // costs minutes under the sanitizers at these sizes.
    const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixelsB (b, juce::Image::BitmapData::readOnly);

    // Rows with the same bytes in the same format hold the same pixels; only the others
    // are compared pixel by pixel (which is slow under the sanitizers at these sizes).
    const auto rowBytes = (size_t) (area.getWidth() * pixelsA.pixelStride);
    const auto sameFormat = a.getFormat() == b.getFormat();

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        if (sameFormat && std::memcmp (pixelsA.getPixelPointer (area.getX(), y), pixelsB.getPixelPointer (area.getX(), y), rowBytes) == 0)
            continue;

        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto ca = pixelsA.getPixelColour (x, y), cb = pixelsB.getPixelColour (x, y); ca != cb)
                if (count++ == 0)
                    first = "(" + juce::String (x) + ", " + juce::String (y) + "): " + ca.toDisplayString (true)
                            + " vs " + cb.toDisplayString (true);
    }

    if (count == 0)
        return {};

    return juce::String (count) + " pixels, first at " + first;
}

std::optional<juce::String> difference (const juce::Image& a, const juce::Image& b)
{
    return difference (a, b, a.getBounds());
}

/** One plug-in with its window open, its panel's cache on or off. */
struct Unit
{
    explicit Unit (bool cached)
    {
        processor.prepareToPlay (EditorFixtures::sampleRate, EditorFixtures::blockSize);
        editor = std::make_unique<MarluneAudioProcessorEditor> (processor, noUpdateService);
        editor->setVisible (true);
        canvas = EditorFixtures::findChild<QyxCanvas> (*editor);
        lamp = EditorFixtures::findChild<CorrelationLED> (*canvas);
        canvas->setPaintCacheEnabled (cached);
    }

    ~Unit()
    {
        // The editor's post-open task runs now and finds no editor (JUCE 7 leaks one never run).
        editor.reset();
        MessagePump::runFor (250);
    }

    /** The window painted into an opaque image, as a window on screen is; the
        whole of it, or a repaint of one area over a colour no paint leaves.
    */
    juce::Image paintOpaque (std::optional<juce::Rectangle<int>> designArea = {})
    {
        juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colours::magenta);

        if (designArea.has_value())
            g.reduceClipRegion (deviceArea (*designArea));

        editor->paintEntireComponent (g, false);
        return image;
    }

    bool rearShown() { return ! EditorFixtures::findChild<juce::Slider> (*canvas)->isVisible(); }

    juce::Rectangle<int> deviceArea (juce::Rectangle<int> designArea) const
    {
        return designArea.toFloat().transformedBy (canvas->getTransform()).getSmallestIntegerContainer();
    }

    MarluneAudioProcessor processor;
    std::unique_ptr<MarluneAudioProcessorEditor> editor;
    QyxCanvas* canvas = nullptr;
    CorrelationLED* lamp = nullptr;
};

enum class View
{
    front,
    rear,
    warning
};

struct Scene
{
    const char* name;
    View view;
    bool update;
    float intensity, apertura;
    bool bypassed;
    float correlation; // of the signal played, if any
    double secondsPlayed;
    int lampTicks;
};

// Knobs at several angles, the lamp dark, fading in, lit in several hues and
// fading out, each view with and without an update.
const Scene scenes[] {
    { "front dark lamp", View::front, false, 1.0f, 10.0f, false, 0.0f, 0.0, 5 },
    { "front lamp fading in", View::front, true, 3.3f, 6.1f, false, 0.2f, 0.5, 1 },
    { "front lamp half lit", View::front, false, 5.5f, 2.0f, true, 0.5f, 0.5, 8 },
    { "front lamp lit", View::front, true, 7.0f, 4.5f, false, 0.95f, 2.0, 60 },
    { "front lamp fading out", View::front, false, 9.2f, 8.8f, true, 0.8f, 0.0, 30 },
    { "rear", View::rear, false, 2.0f, 3.0f, false, 0.0f, 0.0, 1 },
    { "rear with update", View::rear, true, 2.0f, 3.0f, false, 0.0f, 0.0, 1 },
    { "stereo warning", View::warning, false, 4.0f, 4.0f, false, 0.0f, 0.0, 1 },
    { "stereo warning with update", View::warning, true, 4.0f, 4.0f, false, 0.0f, 0.0, 1 },
};

void setUp (Unit& unit, const Scene& scene)
{
    EditorFixtures::setParameter (unit.processor, ParameterIDs::intensity, scene.intensity);
    EditorFixtures::setParameter (unit.processor, ParameterIDs::apertura, scene.apertura);
    EditorFixtures::setParameter (unit.processor, ParameterIDs::bypass, scene.bypassed ? 1.0f : 0.0f);

    if (scene.secondsPlayed > 0.0)
        EditorFixtures::play (unit.processor, scene.correlation, scene.secondsPlayed);
    else
        EditorFixtures::play (unit.processor, 0.0f, 0.5, 0.0f);

    for (int i = 0; i < scene.lampTicks; ++i)
        unit.lamp->timerCallback();

    unit.canvas->setShowStereoWarning (scene.view == View::warning);
    unit.canvas->setUpdateInfo (scene.update, scene.update ? downloadPage : juce::String());

    // The logo turns the front to the rear, a press elsewhere on the rear turns it back.
    const auto wantRear = scene.view == View::rear;

    if (scene.view != View::warning && unit.rearShown() != wantRear)
        unit.canvas->mouseDown (EditorFixtures::mouseEventAt (*unit.canvas, wantRear ? juce::Point<float> (660.0f, 579.4f) : juce::Point<float> (660.0f, 300.0f)));
}
} // namespace

TEST (PaintCache, EveryViewAndSizeKeepsThePixelsOfTheUncachedPaint)
{
    Unit cached (true), direct (false);

    for (const auto width : { 264, 500, 1320, 1980, 2640 })
    {
        for (auto* unit : { &cached, &direct })
            unit->editor->setSize (width, width / 2);

        for (const auto& scene : scenes)
        {
            SCOPED_TRACE (juce::String (width) + " wide, " + scene.name);
            setUp (cached, scene);
            setUp (direct, scene);
            ASSERT_FLOAT_EQ (cached.lamp->getBrightness(), direct.lamp->getBrightness());

            // Into a picture with transparency (snapshots, hosts that composite) and
            // into an opaque one (a window); the first paint fills the cache, the
            // second copies from it.
            const auto expected = EditorFixtures::render (*direct.editor);
            const auto expectedOpaque = direct.paintOpaque();

            for (int paint = 0; paint < 2; ++paint)
            {
                const auto diff = difference (EditorFixtures::render (*cached.editor), expected);
                EXPECT_FALSE (diff.has_value()) << "paint " << paint << ": " << diff.value_or ("");
            }

            const auto opaqueDiff = difference (cached.paintOpaque(), expectedOpaque);
            EXPECT_FALSE (opaqueDiff.has_value()) << "opaque: " << opaqueDiff.value_or ("");

            // What the framework repaints when a knob turns or the lamp ticks.
            if (scene.view == View::front)
            {
                for (const auto& area : { intensityKnobArea, lampArea })
                {
                    const auto device = cached.deviceArea (area);
                    const auto diff = difference (cached.paintOpaque (area), expectedOpaque, device);
                    EXPECT_FALSE (diff.has_value()) << "repaint of " << area.toString() << ": " << diff.value_or ("");
                }
            }
        }
    }

    EXPECT_GT (cached.canvas->getPaintCacheBytes(), 0u);
    EXPECT_EQ (direct.canvas->getPaintCacheBytes(), 0u);
}

// A window holds one image of its own size; the first paint at a new size replaces it.
TEST (PaintCache, HoldsOneImageAtTheWindowsResolution)
{
    Unit unit (true);

    for (const auto width : { 2640, 500, 1320 })
    {
        unit.editor->setSize (width, width / 2);
        EditorFixtures::render (*unit.editor);
        EXPECT_NEAR ((double) unit.canvas->getPaintCacheBytes(), 3.0 * width * (width / 2), 4.0 * 2 * (width + 2));
    }
}

// The lamp repaints only when a colour it is drawn with changes: every tick it
// skips would have painted the pixels already shown.
TEST (PaintCache, LampSkipsOnlyRepaintsThatWouldChangeNothing)
{
    MarluneAudioProcessor processor;
    processor.prepareToPlay (EditorFixtures::sampleRate, EditorFixtures::blockSize);
    CorrelationLED lamp (processor);
    lamp.setBounds (lampArea.withZeroOrigin());
    lamp.setVisible (true);

    auto repaints = 0;
    lamp.setCachedComponentImage (new EditorFixtures::RepaintCounter (repaints));
    repaints = 0;

    auto shown = EditorFixtures::render (lamp);
    int ticks = 0, skipped = 0, repaintsSinceSettled = 0;

    const auto tickAndCheck = [&] (int times)
    {
        for (int i = 0; i < times; ++i, ++ticks)
        {
            const auto before = repaints;
            lamp.timerCallback();
            const auto now = EditorFixtures::render (lamp);

            if (repaints == before)
            {
                ++skipped;
                const auto diff = difference (now, shown);
                ASSERT_FALSE (diff.has_value()) << "tick " << ticks << " skipped a repaint that changes " << diff.value_or ("");
            }

            shown = now;
        }
    };

    tickAndCheck (10); // silence from the start: nothing to paint
    EXPECT_EQ (repaints, 0);

    EditorFixtures::play (processor, 0.5f, 1.0);
    const auto beforeSignal = repaints;
    tickAndCheck (20); // fading in
    EXPECT_GE (repaints - beforeSignal, 15);

    EditorFixtures::play (processor, 0.0f, 1.0, 0.0f);
    tickAndCheck (1500); // fading out, then settled dark with its hue kept

    const auto settled = repaints;
    tickAndCheck (100);
    repaintsSinceSettled = repaints - settled;
    EXPECT_EQ (repaintsSinceSettled, 0) << "a settled dark lamp still repaints";
    EXPECT_GT (skipped, 100);

    lamp.setCachedComponentImage (nullptr);
}
