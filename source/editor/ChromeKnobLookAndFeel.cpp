/*
 * Draws a rotary slider in two layers: a base that depends only on the slider's area and angle
 * range, and a face that depends on the value. Both take the knob's square from knobArea, so a
 * base drawn earlier by the owner lines up with a face drawn later. The face comes from the
 * picture when there is one and is otherwise built from gradients, thin wedges and a pointer.
 * Angles are in radians, clockwise from twelve o'clock.
 */
#include "ChromeKnobLookAndFeel.h"

namespace
{
// Room kept around the knob for the scale, on every side.
constexpr float scaleMargin = 63.36f;

constexpr int numMarks = 10;
constexpr float markInnerGap = 10.56f;
constexpr float markOuterGap = 21.12f;
constexpr float markThickness = 3.43f;
constexpr float numberGap = 34.32f;
constexpr float numberBoxWidth = 47.52f;
constexpr float numberBoxHeight = 39.6f;
constexpr float numberFontHeight = 34.32f;

// The picture's position mark sits about 218.76 degrees clockwise from twelve
// o'clock; turning by this much more than the value angle puts it on the value.
constexpr float pictureMarkTurn = 2.4651363f;

constexpr int numWedges = 140;
// Direction of the broad light on the brushed face (140.4 degrees, lower right).
constexpr float lightAngle = 2.4504423f;
} // namespace

ChromeKnobLookAndFeel::ChromeKnobLookAndFeel() = default;
ChromeKnobLookAndFeel::~ChromeKnobLookAndFeel() = default;

void ChromeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                              int x,
                                              int y,
                                              int width,
                                              int height,
                                              float sliderPosProportional,
                                              float rotaryStartAngle,
                                              float rotaryEndAngle,
                                              juce::Slider&)
{
    const auto area = juce::Rectangle<int> (x, y, width, height);

    if (! knobBaseDrawnBeneath)
        drawKnobBase (g, area, rotaryStartAngle, rotaryEndAngle);

    const auto knob = knobArea (area);

    // A slider no larger than its two margins leaves no knob. The picture's scale would be zero,
    // so no face is drawn.
    if (knob.getWidth() <= 0.0f)
        return;

    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    if (knobFaceImage.isValid())
        drawPictureFace (g, knob, angle);
    else
        drawProceduralFace (g, knob, angle);
}

// Takes the margin off every side and centres the largest square that fits in the rest. A 300 by
// 400 area at the origin leaves 173.28 by 273.28, so the knob is 173.28 across and starts at
// (63.36, 113.36).
juce::Rectangle<float> ChromeKnobLookAndFeel::knobArea (juce::Rectangle<int> area)
{
    const auto availableWidth = juce::jmax (0.0f, (float) area.getWidth() - 2.0f * scaleMargin);
    const auto availableHeight = juce::jmax (0.0f, (float) area.getHeight() - 2.0f * scaleMargin);
    const auto diameter = juce::jmin (availableWidth, availableHeight);
    const auto radius = diameter / 2.0f;
    return { (float) area.getX() + scaleMargin + availableWidth / 2.0f - radius,
             (float) area.getY() + scaleMargin + availableHeight / 2.0f - radius,
             diameter,
             diameter };
}

void ChromeKnobLookAndFeel::drawKnobBase (juce::Graphics& g, juce::Rectangle<int> area, float rotaryStartAngle, float rotaryEndAngle) const
{
    const auto knob = knobArea (area);
    const auto radius = knob.getWidth() / 2.0f;

    drawScale (g, knob.getCentre(), radius, rotaryStartAngle, rotaryEndAngle);

    juce::Path disc;
    disc.addEllipse (knob);
    juce::DropShadow shadow;
    shadow.colour = juce::Colour (0x8c000000);
    // The blur follows the knob's size and is cut to a whole number: a radius of 86.64 gives 25,
    // and a radius of 3 gives 0, which takes the branch without blur.
    shadow.radius = (int) (radius * 0.3f);
    shadow.offset = { 5, 10 };

    if (shadow.radius > 0)
    {
        shadow.drawForPath (g, disc);
    }
    else
    {
        // What an unblurred drop shadow amounts to; DropShadow insists on a blur.
        g.setColour (shadow.colour);
        g.fillPath (disc, juce::AffineTransform::translation (shadow.offset.toFloat()));
    }
}

void ChromeKnobLookAndFeel::drawScale (juce::Graphics& g,
                                       juce::Point<float> centre,
                                       float radius,
                                       float startAngle,
                                       float endAngle) const
{
    g.setFont (scaleTypeface != nullptr ? juce::Font (scaleTypeface).withHeight (numberFontHeight)
                                        : juce::Font (numberFontHeight));

    for (int i = 0; i < numMarks; ++i)
    {
        // Ten marks have nine gaps between them, so dividing by numMarks - 1 puts the first mark
        // on the start angle and the last on the end angle. A sweep of 270 degrees spaces them 30
        // degrees apart.
        const auto t = startAngle + (endAngle - startAngle) * (float) i / (float) (numMarks - 1);

        g.setColour (juce::Colour (0x8cffffff));
        g.drawLine ({ centre.getPointOnCircumference (radius + markInnerGap, t),
                      centre.getPointOnCircumference (radius + markOuterGap, t) },
                    markThickness);

        g.setColour (juce::Colour (0xd9ffffff));
        const auto box = juce::Rectangle<float> (numberBoxWidth, numberBoxHeight)
                             .withCentre (centre.getPointOnCircumference (radius + numberGap, t));
        g.drawText (juce::String (i + 1), box, juce::Justification::centred, true);
    }
}

void ChromeKnobLookAndFeel::drawPictureFace (juce::Graphics& g, juce::Rectangle<float> knob, float angle) const
{
    // The order matters: the picture is first fitted to the knob's size, then moved into place,
    // and only then turned about the knob's centre. At value angle 0 the turn is 141.24 degrees,
    // which carries the mark from 218.76 to 360, twelve o'clock.
    const auto transform = juce::AffineTransform::scale (knob.getWidth() / (float) knobFaceImage.getWidth(),
                                                         knob.getHeight() / (float) knobFaceImage.getHeight())
                               .translated (knob.getPosition())
                               .rotated (angle + pictureMarkTurn, knob.getCentreX(), knob.getCentreY());
    g.setOpacity (1.0f); // images take the opacity of the current colour, here the shadow's
    g.drawImageTransformed (knobFaceImage, transform);
}

void ChromeKnobLookAndFeel::drawProceduralFace (juce::Graphics& g, juce::Rectangle<float> knob, float angle)
{
    const auto radius = knob.getWidth() / 2.0f;
    const auto centre = knob.getCentre();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4c4c4f),
                                             knob.getTopLeft(),
                                             juce::Colour (0xff0a0a0a),
                                             knob.getBottomRight(),
                                             false));
    g.fillEllipse (knob);

    // Leaves a tenth of the radius uncovered all round, where the dark gradient shows as a rim.
    const auto inner = knob.reduced (0.1f * radius);
    const auto innerRadius = inner.getWidth() / 2.0f;

    {
        // The circular clip holds only for this block; the saved state brings the old clip back
        // for the shading and pointer below.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addEllipse (inner);
        g.reduceClipRegion (clip);

        // Fine streaks turn with the knob; the broad light stays put.
        for (int j = 0; j < numWedges; ++j)
        {
            const auto t0 = (float) j * juce::MathConstants<float>::twoPi / (float) numWedges;
            const auto t1 = (float) (j + 1) * juce::MathConstants<float>::twoPi / (float) numWedges;
            const auto streaks = 0.5f * std::sin (91.0f * (t0 + angle) + 1.7f) + 0.5f * std::sin (37.0f * (t0 + angle));
            // The two sines together stay within -1 and 1, so the level runs from about 0.455 to
            // 0.865, greys 116 to 221. The limits only matter if these weights are changed.
            const auto level = juce::jlimit (0.18f, 0.95f, streaks * 0.025f + 0.66f + 0.18f * std::cos (t0 - lightAngle));
            const auto grey = (juce::uint8) juce::roundToInt (level * 255.0f);

            juce::Path wedge;
            wedge.startNewSubPath (centre);
            wedge.lineTo (centre.getPointOnCircumference (innerRadius, t0));
            // The last argument continues the current outline instead of starting another, so
            // centre, edge and arc close into one sector.
            wedge.addCentredArc (centre.x, centre.y, innerRadius, innerRadius, 0.0f, t0, t1, false);
            wedge.closeSubPath();

            g.setColour (juce::Colour (grey, grey, grey));
            g.fillPath (wedge);
        }
    }

    // A radial highlight centred up and to the left, fading to nothing at the distance of the
    // knob's centre. It does not use the angle, so it stays put as the knob turns.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x4cffffff),
                                             centre.x - 0.4f * radius,
                                             centre.y - 0.5f * radius,
                                             juce::Colour (0x00ffffff),
                                             centre.x,
                                             centre.y,
                                             true));
    g.fillEllipse (inner);

    g.setColour (juce::Colour (0x80000000));
    g.drawEllipse (inner, 2.64f);

    // Below a radius of about 83 the minimum width of 5.8 takes over, which keeps the pointer
    // visible on small knobs.
    const auto pointerWidth = juce::jmax (0.07f * radius, 5.8f);
    juce::Path pointer;
    // Built around the origin and pointing up, from 0.76 to 0.36 of the radius above it, so that
    // the rotation turns it about the knob's centre before it is moved there.
    pointer.addRoundedRectangle (-pointerWidth / 2.0f, -0.76f * radius, pointerWidth, 0.4f * radius, pointerWidth / 2.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre));
}
