/*
 * Renders a rotary slider off-screen through ChromeKnobLookAndFeel and judges the drawing by its
 * pixels. The fixture owns the slider and the look-and-feel; a test sets the face picture,
 * typeface or size first, since renderAt captures whatever is set at that moment. The helpers then
 * turn the image into geometry: full opacity picks out the face, light over black picks out the
 * scale, and matching pixels are reduced to a count, a centroid and bounds. Those are compared
 * with positions computed from the knob's centre, radius and angle.
 */
#include "EditorFixtures.h"
#include "editor/ChromeKnobLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// The main panel's knob: a 370 x 348 slider with the default rotary range.
constexpr int knobWidth = 370;
constexpr int knobHeight = 348;
const juce::Point<float> knobCentre { 185.0f, 174.0f };
// The height less 63.36 at top and bottom, 348 - 126.72 = 221.28, is the knob's diameter; the
// radius is 110.64.
constexpr float knobRadius = 221.28f / 2.0f;

float degrees (float d) { return juce::degreesToRadians (d); }

// The angle of the i-th scale mark ("1" to "10"): 216 degrees, then 32-degree steps.
float markAngle (int i) { return degrees (216.0f + 32.0f * (float) i); }

// Light that a pixel adds over a black ground: shadow pixels give none, the
// white scale gives plenty even where the shadow lies over it.
int lightAt (const juce::Image& image, juce::Point<float> p)
{
    // Rounding down finds the pixel that holds the point. A plain cast would turn -0.5 into column
    // 0, whereas floor gives -1, which the bounds check rejects.
    const auto x = (int) std::floor (p.x);
    const auto y = (int) std::floor (p.y);

    if (! image.getBounds().contains (x, y))
        return 0;

    const auto c = image.getPixelAt (x, y);
    // getPixelAt gives a colour not multiplied by its alpha, so white at half opacity counts about
    // 128 and a black shadow 0 at any opacity.
    return juce::roundToInt (c.getRed() * c.getFloatAlpha());
}

// Clockwise from twelve o'clock in 0 to 2 pi, as getPointOnCircumference measures it. Image y
// grows downwards, hence centre.y - p.y: a point straight to the right gives pi/2, one straight to
// the left 3 pi/2.
float angleOf (juce::Point<float> p, juce::Point<float> centre)
{
    const auto a = std::atan2 (p.x - centre.x, centre.y - p.y);
    return a < 0.0f ? a + juce::MathConstants<float>::twoPi : a;
}

// The shorter way round, so the seam at twelve o'clock doesn't matter: 359 and 1 degrees differ by
// 358, which becomes 2. It also takes angles beyond a full turn, such as markAngle (9) at 504
// degrees, which equals 144.
float angleBetween (float a, float b)
{
    const auto d = std::fmod (std::abs (a - b), juce::MathConstants<float>::twoPi);
    return juce::jmin (d, juce::MathConstants<float>::twoPi - d);
}

struct PixelRegion
{
    int count = 0;
    juce::Point<double> sum;
    juce::Rectangle<int> bounds;

    // Needs at least one pixel: with a count of 0 this divides zero by zero and gives NaN. Tests
    // that may find nothing assert on the count first.
    juce::Point<float> centroid() const { return (sum / (double) count).toFloat(); }

    template <typename Predicate>
    static PixelRegion find (const juce::Image& image, Predicate&& isInside)
    {
        PixelRegion region;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (isInside (x, y, image.getPixelAt (x, y)))
                {
                    // Each hit is a 1 x 1 square, so the right and bottom edges lie one past the
                    // last pixel and can be compared directly with drawn coordinates.
                    region.bounds = region.count == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                                      : region.bounds.getUnion ({ x, y, 1, 1 });
                    // Pixel centres, not corners: columns 0 to 9 then average to 5.0, the true
                    // middle of the span, instead of 4.5.
                    region.sum += { x + 0.5, y + 0.5 };
                    ++region.count;
                }

        return region;
    }
};

// The face is the only opaque thing the knob draws: the scale and the shadow
// are translucent.
PixelRegion findFace (const juce::Image& image)
{
    // Pixels on the antialiased rim are partly transparent and drop out, which is one reason the
    // area checks allow a percentage.
    return PixelRegion::find (image, [] (int, int, juce::Colour c)
                              { return c.getAlpha() == 255; });
}

// Null when the file can't be read, so that the caller can skip its test on a machine without the
// font.
juce::Typeface::Ptr loadTypeface (const char* path)
{
    juce::MemoryBlock data;

    if (! juce::File (path).loadFileAsData (data))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

const char* const serifFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

class KnobDrawing : public ::testing::Test
{
protected:
    KnobDrawing()
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // Without a text box the rotary part gets the slider's whole bounds, which the expected
        // centre relies on.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // The slider snaps to steps of 0.01; the values tested, such as 3.25 and 6.2, lie on that
        // grid.
        slider.setRange (1.0, 10.0, 0.01);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setBounds (0, 0, knobWidth, knobHeight);
    }

    // The slider only points at the look-and-feel and doesn't own it, so the link is cut before
    // either member goes.
    ~KnobDrawing() override { slider.setLookAndFeel (nullptr); }

    juce::Image renderAt (double value)
    {
        slider.setValue (value, juce::dontSendNotification);
        return EditorFixtures::render (slider);
    }

    // Where the scale's light runs along the ray at the given angle, between
    // the two radii.
    static juce::Range<float> litRun (const juce::Image& image, juce::Point<float> centre, float angle, float from, float to)
    {
        // Stays 0 to 0 when nothing on the ray is lit, which then fails the callers' checks on the
        // start and the end.
        juce::Range<float> run;
        auto found = false;

        for (auto r = from; r <= to; r += 0.125f)
        {
            if (lightAt (image, centre.getPointOnCircumference (r, angle)) < 50)
                continue;

            // The first lit radius must start the run, because a union with the default range
            // would stretch it back to 0. Later ones extend it across any gap, so the result tells
            // the outermost ends and not whether the light is continuous.
            run = found ? run.getUnionWith (r) : juce::Range<float> (r, r);
            found = true;
        }

        return run;
    }

    // Declared before the slider so that it is destroyed after it.
    ChromeKnobLookAndFeel lookAndFeel;
    juce::Slider slider;
};
} // namespace

TEST_F (KnobDrawing, ProceduralFaceIsAnOpaqueDiscFillingTheKnobSquare)
{
    const auto face = findFace (renderAt (5.0));

    // Knob square: (74.36, 63.36) to (295.64, 284.64).
    EXPECT_NEAR (face.bounds.getX(), 74.36, 1.0);
    EXPECT_NEAR (face.bounds.getRight(), 295.64, 1.0);
    EXPECT_NEAR (face.bounds.getY(), 63.36, 1.0);
    EXPECT_NEAR (face.bounds.getBottom(), 284.64, 1.0);
    // The disc's area is about 38,457 pixels, and one percent of the count allows some 385 either
    // way.
    EXPECT_NEAR (face.count, juce::MathConstants<double>::pi * knobRadius * knobRadius, 0.01 * face.count);
    EXPECT_NEAR (face.centroid().x, knobCentre.x, 0.5);
    EXPECT_NEAR (face.centroid().y, knobCentre.y, 0.5);
}

TEST_F (KnobDrawing, PictureFaceIsStretchedToTheKnobSquareAndDrawnOpaque)
{
    lookAndFeel.knobFaceImage = EditorFixtures::makeKnobPicture();
    const auto face = findFace (renderAt (1.0));

    // The picture's opaque disc, scaled by 221.28/500 across and 221.28/505 down.
    const auto discArea = juce::MathConstants<double>::pi * EditorFixtures::pictureDiscRadius * EditorFixtures::pictureDiscRadius
                          * (221.28 / EditorFixtures::pictureWidth) * (221.28 / EditorFixtures::pictureHeight);
    EXPECT_NEAR (face.count, discArea, 0.02 * discArea);
    EXPECT_NEAR (face.centroid().x, knobCentre.x, 1.5);
    EXPECT_NEAR (face.centroid().y, knobCentre.y, 1.5);
}

TEST_F (KnobDrawing, PictureMarkPointsAtTheScaleForTheValue)
{
    lookAndFeel.knobFaceImage = EditorFixtures::makeKnobPicture();

    struct Case
    {
        double value;
        float expectedAngle;
    };

    // The ends and the middle of the range: 5.5 is halfway from 1 to 10, so the angle is 216 + 144
    // = 360 degrees, or straight up.
    for (const auto& c : { Case { 1.0, markAngle (0) }, Case { 5.5, 0.0f }, Case { 10.0, markAngle (9) } })
    {
        SCOPED_TRACE (c.value);
        const auto image = renderAt (c.value);
        // The mark is found as the dark opaque pixels. Stopping at 0.9 of the radius, about 99.6
        // pixels out, keeps the face's edge from being counted with it.
        const auto mark = PixelRegion::find (image, [] (int x, int y, juce::Colour p)
                                             { return p.getAlpha() == 255 && p.getRed() < 80
                                                      && knobCentre.getDistanceFrom ({ x + 0.5f, y + 0.5f }) < 0.9f * knobRadius; });

        ASSERT_GT (mark.count, 20);
        // 31 picture pixels across, at 182 from the disc centre, scaled by about 0.44.
        EXPECT_NEAR (mark.bounds.getWidth(), 14, 3);
        // 182 picture pixels shrink to about 80.5 across and 79.8 down, so one distance serves
        // every angle.
        EXPECT_NEAR (knobCentre.getDistanceFrom (mark.centroid()), 80.0f, 3.0f);
        EXPECT_LT (angleBetween (angleOf (mark.centroid(), knobCentre), c.expectedAngle), degrees (2.0f));
    }
}

TEST_F (KnobDrawing, ProceduralPointerFollowsTheValue)
{
    for (const auto value : { 1.0, 3.25, 5.5, 10.0 })
    {
        SCOPED_TRACE (value);
        // For 3.25 this is 2.25 / 9 = 0.25, a quarter of the 288-degree sweep, which puts the
        // pointer at 216 + 72 = 288 degrees.
        const auto proportion = (float) (value - 1.0) / 9.0f;
        const auto expectedAngle = degrees (216.0f) + proportion * degrees (288.0f);

        // Only the pointer is pure white: the brushed metal tops out below it.
        const auto pointer = PixelRegion::find (renderAt (value), [] (int, int, juce::Colour p)
                                                { return p.getAlpha() == 255 && p.getRed() == 255 && p.getGreen() == 255 && p.getBlue() == 255; });

        ASSERT_GT (pointer.count, 100);
        EXPECT_LT (angleBetween (angleOf (pointer.centroid(), knobCentre), expectedAngle), degrees (1.0f));
        EXPECT_NEAR (knobCentre.getDistanceFrom (pointer.centroid()), 0.56f * knobRadius, 2.0f);
    }
}

TEST_F (KnobDrawing, TenMarksRunFromJustOutsideTheFace)
{
    for (const auto withPicture : { false, true })
    {
        // A null image selects the procedural face; setting it on each pass keeps the two cases
        // independent.
        lookAndFeel.knobFaceImage = withPicture ? EditorFixtures::makeKnobPicture() : juce::Image();
        const auto image = renderAt (4.0);

        for (int i = 0; i < 10; ++i)
        {
            SCOPED_TRACE (juce::String ("mark ") + juce::String (i + 1) + (withPicture ? " with picture" : ""));
            // Starting 1.5 pixels outside the face keeps its own light out of the run; the end at
            // 132.64 leaves under a pixel beyond the mark's expected end.
            const auto run = litRun (image, knobCentre, markAngle (i), knobRadius + 1.5f, knobRadius + 22.0f);

            // 121.2 to 131.76 from the centre.
            EXPECT_NEAR (run.getStart(), 121.2f, 1.0f);
            EXPECT_NEAR (run.getEnd(), 131.76f, 1.0f);

            // Nothing between two marks.
            EXPECT_LT (lightAt (image, knobCentre.getPointOnCircumference (126.5f, markAngle (i) + degrees (16.0f))), 10);
        }
    }
}

TEST_F (KnobDrawing, NumbersAreCentredOnTheirMarksWithEitherTypeface)
{
    const auto serif = loadTypeface (serifFontPath);

    if (serif == nullptr)
        GTEST_SKIP() << "no " << serifFontPath;

    // Must be rendered before the typeface is set, since both pictures come from the same
    // look-and-feel.
    const auto defaultFace = renderAt (4.0);
    lookAndFeel.scaleTypeface = serif;
    const auto serifFace = renderAt (4.0);

    for (const auto* image : { &defaultFace, &serifFace })
    {
        for (int i = 0; i < 10; ++i)
        {
            SCOPED_TRACE (juce::String ("number ") + juce::String (i + 1) + (image == &serifFace ? " serif" : ""));
            const auto expected = knobCentre.getPointOnCircumference (144.96f, markAngle (i));
            const auto glyphs = PixelRegion::find (*image, [&] (int x, int y, juce::Colour p)
                                                   {
                                                       const juce::Point<float> centre (x + 0.5f, y + 0.5f);
                                                       // The same measure as lightAt. The box around the
                                                       // expected centre separates neighbouring numbers,
                                                       // and the 132.5 limit shuts out the marks, which end
                                                       // at 131.76.
                                                       return juce::roundToInt (p.getRed() * p.getFloatAlpha()) >= 60
                                                              && std::abs (centre.x - expected.x) < 30.0f && std::abs (centre.y - expected.y) < 22.0f
                                                              && knobCentre.getDistanceFrom (centre) > 132.5f; });

            ASSERT_GT (glyphs.count, 20);
            // The middle of the bounds rather than the centroid, because the ink of a digit such
            // as 7 isn't spread evenly about its centre.
            EXPECT_NEAR (glyphs.bounds.toFloat().getCentreX(), expected.x, 2.5f);
            EXPECT_NEAR (glyphs.bounds.toFloat().getCentreY(), expected.y, 2.5f);
            EXPECT_GT (glyphs.bounds.getHeight(), 15);
        }
    }

    // The numbers changed face, within their boxes; nothing else did.
    auto changedInBoxes = 0, changedElsewhere = 0;

    for (int y = 0; y < knobHeight; ++y)
    {
        for (int x = 0; x < knobWidth; ++x)
        {
            if (defaultFace.getPixelAt (x, y) == serifFace.getPixelAt (x, y))
                continue;

            auto inBox = false;

            // Each box grows by one pixel on every side, to 49.52 x 41.6, to take in antialiased
            // edges.
            for (int i = 0; i < 10; ++i)
                inBox = inBox || juce::Rectangle<float> (47.52f, 39.6f).withCentre (knobCentre.getPointOnCircumference (144.96f, markAngle (i))).expanded (1.0f).contains (x + 0.5f, y + 0.5f);

            ++(inBox ? changedInBoxes : changedElsewhere);
        }
    }

    // Shows that the typeface really took effect; with two identical pictures the next check would
    // pass without proving anything.
    EXPECT_GT (changedInBoxes, 100);
    EXPECT_EQ (changedElsewhere, 0);
}

TEST_F (KnobDrawing, TooSmallSliderDrawsTheScaleAroundAnEmptyKnob)
{
    struct Case
    {
        int width, height;
        juce::Point<float> centre;
    };

    // 63.36 from the cramped edge, in the middle of a long enough side.
    for (const auto& c : { Case { 100, 348, { 63.36f, 174.0f } },
                           Case { 370, 126, { 185.0f, 63.36f } },
                           Case { 126, 126, { 63.36f, 63.36f } } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Every case has a side below 126.72, twice the 63.36 margin, so no room is left for a
        // face.
        slider.setSize (c.width, c.height);

        lookAndFeel.knobFaceImage = EditorFixtures::makeKnobPicture();
        // Checked with a picture as well, since that face is drawn from a different source.
        EXPECT_EQ (findFace (renderAt (7.0)).count, 0);
        lookAndFeel.knobFaceImage = {};
        const auto image = renderAt (7.0);
        EXPECT_EQ (findFace (image).count, 0);

        for (int i = 0; i < 10; ++i)
        {
            SCOPED_TRACE (i + 1);
            const auto run = litRun (image, c.centre, markAngle (i), 1.0f, 22.0f);
            // The marks keep their offsets from a face of radius 0: 121.2 - 110.64 = 10.56 and
            // 131.76 - 110.64 = 21.12.
            EXPECT_NEAR (run.getStart(), 10.56f, 1.0f);
            EXPECT_NEAR (run.getEnd(), 21.12f, 1.0f);
        }

        // Beyond 24 pixels the marks are over, so what is left is the numbers.
        const auto numbers = PixelRegion::find (image, [&] (int x, int y, juce::Colour p)
                                                { return p.getAlpha() > 100 && c.centre.getDistanceFrom ({ x + 0.5f, y + 0.5f }) > 24.0f; });
        EXPECT_GT (numbers.count, 200);
        EXPECT_LT (numbers.bounds.toFloat().getCentre().getDistanceFrom (c.centre), 6.0f);
    }
}

TEST_F (KnobDrawing, TinyKnobCastsAnUnblurredShadow)
{
    // Radius 3.14: a blur radius of 0.94, truncated to none.
    slider.setSize (133, 133);
    const auto image = renderAt (1.0);
    const juce::Point<float> centre (66.5f, 66.5f);

    EXPECT_GT (findFace (image).count, 10);

    // The shadow's centre lies 5 right and 10 down, about 11 pixels from the knob's, so this small
    // face doesn't cover it.
    const auto shadowCentre = image.getPixelAt (66 + 5, 66 + 10);
    EXPECT_NEAR (shadowCentre.getAlpha(), 140, 2);
    EXPECT_EQ (shadowCentre.getRed(), 0);
    // Five pixels below the shadow's centre is already outside its 3.14 radius; any blur would
    // leave some alpha here.
    EXPECT_EQ (image.getPixelAt (66 + 5, 66 + 10 + 5).getAlpha(), 0) << "shadow has a hard edge";
    EXPECT_EQ (image.getPixelAt ((int) centre.x, (int) centre.y).getAlpha(), 255);
}

TEST_F (KnobDrawing, SliderStateDoesNotChangeTheDrawing)
{
    for (const auto withPicture : { false, true })
    {
        SCOPED_TRACE (withPicture ? "picture" : "procedural");
        lookAndFeel.knobFaceImage = withPicture ? EditorFixtures::makeKnobPicture() : juce::Image();

        // The first pass leaves its colours on the slider; they have to go before the second pass
        // takes its reference.
        for (const auto id : { juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId, juce::Slider::thumbColourId })
            slider.removeColour (id);

        const auto reference = renderAt (6.2);

        // What the framework's own rotary drawing would react to.
        slider.setEnabled (false);
        const auto disabled = renderAt (6.2);
        // Enabled again so that the next picture differs from the reference by its colours alone.
        slider.setEnabled (true);

        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::orange);
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::blue);
        slider.setColour (juce::Slider::thumbColourId, juce::Colours::green);
        const auto recoloured = renderAt (6.2);

        for (const auto* image : { &disabled, &recoloured })
            for (int y = 0; y < knobHeight; ++y)
                for (int x = 0; x < knobWidth; ++x)
                    ASSERT_EQ (image->getPixelAt (x, y), reference.getPixelAt (x, y)) << x << ", " << y;
    }
}
