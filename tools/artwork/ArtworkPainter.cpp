/*
 * Paints the plug-in's pictures in code: a woven background with the title, a logo, a knob, a rear
 * panel and a warning card. The background, knob and rear panel surfaces are computed pixel by
 * pixel, each by a lambda handed to fillPixels, with texture from a seeded hash and the noise
 * built on it. Lettering and other shapes are vector paths, filled through juce::Graphics on top
 * of a finished surface or on a clear image. Each paint method builds and returns its own image,
 * and they share only the typefaces given to the constructor, so they can be called in any order.
 */
#include "ArtworkPainter.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Integer hash to [0, 1): the same pixels on every run and every machine.
float hash (int x, int y, int seed) noexcept
{
    // The casts to unsigned make negative coordinates and overflowing products wrap in a defined
    // way, so the result is the same everywhere.
    auto h = (uint32_t) x * 0x8da6b343u + (uint32_t) y * 0xd8163841u + (uint32_t) seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Keeps 24 bits, which a float holds exactly. The largest result is 16777215 / 16777216, so it
    // can't round up to 1.
    return (float) (h & 0xffffffu) / (float) 0x1000000;
}

// Rises from 0 at edge0 to 1 at edge1 with a flat slope at both ends, and stays at 0 or 1 outside
// them. The edges must differ. With edges 110 and 200, x = 132.5 gives t = 0.25 and a result of
// 0.156.
float smoothStep (float edge0, float edge1, float x) noexcept
{
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Value noise; a positive period makes it wrap in x (for noise around a circle).
float valueNoise (float x, float y, int seed, int period = 0) noexcept
{
    // floor, not a plain cast, so that cells continue evenly below zero: -0.25 falls in cell -1 at
    // position 0.75.
    const auto x0 = (int) std::floor (x), y0 = (int) std::floor (y);
    const auto fx = smoothStep (0.0f, 1.0f, x - (float) x0), fy = smoothStep (0.0f, 1.0f, y - (float) y0);
    // The second modulo handles negative cells, for which % gives a negative result: with period
    // 1500, cell -1 becomes 1499.
    auto wrap = [period] (int i)
    { return period > 0 ? ((i % period) + period) % period : i; };

    // The four corners of the cell get hash values, which are blended along x first and then along
    // y.
    const auto a = hash (wrap (x0), y0, seed), b = hash (wrap (x0 + 1), y0, seed);
    const auto c = hash (wrap (x0), y0 + 1, seed), d = hash (wrap (x0 + 1), y0 + 1, seed);
    return juce::jmap (fy, juce::jmap (fx, a, b), juce::jmap (fx, c, d));
}

// Adds layers of value noise, each with half the strength and about twice the detail of the one
// before. Needs at least one octave, or the last line divides zero by zero.
float fractalNoise (float x, float y, int octaves, int seed) noexcept
{
    auto sum = 0.0f, amplitude = 0.5f, norm = 0.0f;

    for (int i = 0; i < octaves; ++i)
    {
        // A separate seed per octave keeps the layers from repeating one another's pattern.
        sum += amplitude * valueNoise (x, y, seed + i * 101);
        norm += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }

    // Dividing by the summed amplitudes brings the result back to 0 to 1: four octaves add up to
    // 0.9375.
    return sum / norm;
}

juce::uint8 toByte (float v) noexcept
{
    // Limits before converting, so a value that is too bright stays at 255 instead of wrapping
    // round to a dark one.
    return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 255.0f, v));
}

juce::Colour grey (float level, float alpha = 1.0f) noexcept
{
    const auto v = toByte (level * 255.0f);
    return juce::Colour::fromRGBA (v, v, v, toByte (alpha * 255.0f));
}

/** Fills every pixel from a function of its coordinates. */
template <typename PixelFunction>
void fillPixels (juce::Image& image, PixelFunction&& pixelAt)
{
    // Opened for writing only, so old pixel values can't be relied on; the loops set all of them.
    // The access ends with this function, before the callers start drawing on the image.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            data.setPixelColour (x, y, pixelAt (x, y));
}

/** Outline of a line of text, centred horizontally on centreX, sitting on baselineY. */
juce::Path textPath (const juce::Font& font, const juce::String& text, float centreX, float baselineY)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Measures all glyphs (-1) and leaves white space out of the box, so spaces at the ends don't
    // shift the centring.
    const auto inked = glyphs.getBoundingBox (0, -1, false);

    juce::Path path;
    glyphs.createPath (path);
    // The line was laid out with its baseline at y = 0, so moving it down by baselineY is enough
    // to seat it.
    path.applyTransform (juce::AffineTransform::translation (centreX - inked.getCentreX(), baselineY));
    return path;
}

void fillWithShadow (juce::Graphics& g, const juce::Path& path, juce::Colour fill, juce::DropShadow shadow)
{
    // The shadow goes first because it also lies under the shape, and the fill then covers that
    // part.
    shadow.drawForPath (g, path);
    g.setColour (fill);
    g.fillPath (path);
}

/** A cross-head screw seen from above, lit from the upper left. */
void drawScrewHead (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
{
    const auto head = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

    juce::Path outline;
    outline.addEllipse (head);
    juce::DropShadow (juce::Colour (0xa0000000), juce::roundToInt (radius * 0.35f), { 1, 2 }).drawForPath (g, outline);

    // A radial gradient with its bright centre moved to the upper left gives the head its domed
    // look.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8d9dc), centre.x - radius * 0.45f, centre.y - radius * 0.5f, juce::Colour (0xff3c3d41), centre.x + radius * 0.6f, centre.y + radius * 0.7f, true));
    g.fillEllipse (head);
    g.setColour (juce::Colour (0xb0000000));
    g.drawEllipse (head.reduced (0.5f), radius * 0.08f);

    // The cross is built around the origin so that the rotation below turns it about the screw's
    // own centre.
    juce::Path slot;
    const auto length = radius * 0.62f, width = radius * 0.22f;
    slot.addRoundedRectangle (-length, -width * 0.5f, length * 2.0f, width, width * 0.4f);
    slot.addRoundedRectangle (-width * 0.5f, -length, width, length * 2.0f, width * 0.4f);
    // With non-zero winding the square where the two bars cross stays filled; the even-odd rule
    // would leave a hole there.
    slot.setUsingNonZeroWinding (true);

    const auto place = juce::AffineTransform::rotation (angle).translated (centre);
    // A light copy is drawn slightly lower and then mostly covered by the dark slot, which leaves
    // a thin bright lower edge. The shift is applied after the rotation, so it points down at all
    // angles.
    g.setColour (juce::Colour (0x70ffffff));
    g.fillPath (slot, place.translated (0.0f, radius * 0.07f));
    g.setColour (juce::Colour (0xff141416));
    g.fillPath (slot, place);
}

// Knob picture geometry, in pixels.
constexpr float knobCentre = 252.0f;
// The knob ends at 228 + 6 = 234 pixels from its centre at (252, 252), so it spans 18 to 486 and
// fits the 500 x 505 image.
constexpr float knobOpaqueRadius = 228.0f; // fully opaque out to here
constexpr float knobRimWidth = 5.0f; // darker rim inside the opaque disc
constexpr float knobFadeWidth = 6.0f; // soft dark edge outside it
// The mark reaches out to 182 + 15.5 = 197.5, which keeps it on the flat face, inside the chamfer
// that starts at 211.
constexpr float knobMarkDistance = 182.0f;
constexpr float knobMarkRadius = 15.5f;
} // namespace

ArtworkPainter::ArtworkPainter (juce::Typeface::Ptr regular, juce::Typeface::Ptr semiBold, juce::Typeface::Ptr bold)
    : regularTypeface (std::move (regular)), semiBoldTypeface (std::move (semiBold)), boldTypeface (std::move (bold))
{
}

juce::Font ArtworkPainter::font (const juce::Typeface::Ptr& typeface, float height) const
{
    return juce::Font (typeface).withHeight (height);
}

//==============================================================================
juce::Image ArtworkPainter::paintBackground() const
{
    constexpr int width = 1320, height = 660;
    // The image isn't cleared because fillPixels writes all of it.
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());

    // Unit vectors along and across the band that runs from the lower left to the upper right.
    const auto along = juce::Point<float> (2.0f, -1.0f) / std::sqrt (5.0f);
    // At right angles to along: 2 x 1 - 1 x 2 = 0. Since y grows downwards, (2, -1) points up to
    // the right.
    const auto across = juce::Point<float> (1.0f, 2.0f) / std::sqrt (5.0f);

    auto weaveAt = [&] (int x, int y)
    {
        // Twill weave: threads three pixels wide, the over-under pattern stepping one thread per row.
        constexpr int thread = 3;
        const auto column = x / thread, row = y / thread;
        // Position across the thread, taken at pixel centres: 1/6, 1/2 and 5/6. The sine below is
        // then 0.5, 1 and 0.5, so the middle pixel is brightest and the thread looks round.
        const auto u = ((float) (x % thread) + 0.5f) / (float) thread;
        const auto v = ((float) (y % thread) + 0.5f) / (float) thread;
        // Two threads over, two under. In row 0 columns 0 and 1 are on top, in row 1 columns 0 and
        // 3, which moves the pattern one thread to the left and forms the diagonal.
        const auto warpOnTop = ((column + row) & 3) < 2;

        // Each thread has its own tone, hashed from its column or row alone, so it stays
        // recognisable along its whole length. The noise factor then varies the tone slowly along
        // the thread.
        const auto weave = warpOnTop
                               ? (0.82f + 0.18f * std::sin (pi * u)) * (0.93f + 0.14f * hash (column, 0, 11))
                                     * (0.95f + 0.1f * valueNoise ((float) column, (float) y / 37.0f, 12))
                               : (0.76f + 0.18f * std::sin (pi * v)) * (0.93f + 0.14f * hash (0, row, 13))
                                     * (0.95f + 0.1f * valueNoise ((float) x / 41.0f, (float) row, 14));

        const auto fx = (float) x, fy = (float) y;
        const auto mottle = 0.9f + 0.2f * fractalNoise (fx / 110.0f, fy / 110.0f, 4, 21);
        const auto grain = 0.06f * (hash (x, y, 31) - 0.5f);

        const auto offset = juce::Point<float> (fx - width * 0.5f, fy - height * 0.5f);
        // Shifts the band's centre line by up to 14 pixels either way along its length, so its
        // edges aren't ruler straight.
        const auto wobble = 28.0f * (valueNoise (offset.getDotProduct (along) / 230.0f, 0.5f, 41) - 0.5f);
        const auto distance = std::abs (offset.getDotProduct (across) + wobble);
        // 1 within 110 pixels of the centre line, 0 from 200 pixels outwards.
        const auto band = 1.0f - smoothStep (110.0f, 200.0f, distance);

        const auto dx = offset.x / (width * 0.5f), dy = offset.y / (height * 0.5f);
        // Darkens towards the edges: 1 in the middle, and 1 - 0.16 - 0.22 = 0.62 in the corners.
        const auto vignette = 1.0f - 0.16f * dx * dx - 0.22f * dy * dy;

        // The band halves the brightness. At level 1 the colour is (37, 33, 86); in the band the
        // blue drops to 43.
        const auto level = (weave * mottle + grain) * (1.0f - 0.5f * band) * vignette;
        return juce::Colour::fromRGB (toByte (37.0f * level), toByte (33.0f * level), toByte (86.0f * level));
    };

    fillPixels (image, weaveAt);

    juce::Graphics g (image);

    // The extra spacing is a share of the font height, so about 0.34 x 66 = 22 pixels are added
    // per letter.
    const auto title = textPath (font (semiBoldTypeface, 66.0f).withExtraKerningFactor (0.34f), "MARLUNE", width * 0.5f, 110.0f);
    const auto titleBounds = title.getBounds();
    const auto midY = titleBounds.getCentreY();

    // Sound-wave ornaments: wave packets that die away outwards from the name.
    struct Strand
    {
        // amplitude is a share of maxAmplitude, phase is in radians and thickness in pixels.
        float amplitude, phase, thickness, alpha;
    };
    const Strand strands[] = { { 1.0f, 0.0f, 3.0f, 0.92f }, { 0.72f, 2.1f, 2.0f, 0.55f }, { 0.45f, 4.0f, 1.6f, 0.38f } };

    for (auto side : { -1.0f, 1.0f })
    {
        // Starts 34 pixels from the title's real outline, so a change of text or font moves the
        // ornaments with it.
        const auto inner = side < 0 ? titleBounds.getX() - 34.0f : titleBounds.getRight() + 34.0f;
        constexpr float length = 290.0f, cycles = 6.5f, maxAmplitude = 24.0f;

        for (const auto& strand : strands)
        {
            juce::Path wave;

            for (int i = 0; i <= 400; ++i)
            {
                const auto t = (float) i / 400.0f;
                // Zero at both ends, so the wave leaves and meets the centre line without a jump.
                // At t = 0.16 the rise is complete and the factor is about 0.78, or 19 pixels for
                // the strongest strand.
                const auto envelope = std::pow (1.0f - t, 1.4f) * smoothStep (0.0f, 0.16f, t);
                // Only x depends on side, which makes the right ornament the mirror image of the
                // left one.
                const auto point = juce::Point<float> (inner + side * t * length,
                                                       midY - maxAmplitude * strand.amplitude * envelope * std::sin (twoPi * cycles * t + strand.phase));
                if (i == 0)
                    wave.startNewSubPath (point);
                else
                    wave.lineTo (point);
            }

            g.setColour (juce::Colours::white.withAlpha (strand.alpha));
            g.strokePath (wave, juce::PathStrokeType (strand.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // A hairline carries the wave on towards the edge, fading out.
        const auto from = inner + side * length, to = inner + side * (length + 120.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.4f), from, midY, juce::Colours::white.withAlpha (0.0f), to, midY, false));
        // On the left side to is smaller than from, so the ends are sorted for the rectangle. The
        // gradient keeps the original order and fades outwards on both sides.
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (from, to), midY - 0.75f, juce::jmax (from, to), midY + 0.75f));
    }

    // The wide light glow has to come before the tight dark shadow and the white letters, or it
    // would veil them.
    juce::DropShadow (juce::Colour (0x40ffffff), 18, {}).drawForPath (g, title);
    fillWithShadow (g, title, juce::Colours::white, juce::DropShadow (juce::Colour (0xb0000000), 4, { 0, 2 }));
    return image;
}

//==============================================================================
void ArtworkPainter::drawLogoArtwork (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // Designed on a 1421 x 806 canvas and placed into the area.
    const auto place = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                           .getTransformToFit ({ 0.0f, 0.0f, 1421.0f, 806.0f }, area);
    // All measures below are in canvas units; place scales them when the paths are filled.
    constexpr float cx = 710.5f, bandY = 374.0f, bandRadius = 332.0f, cupY = 512.0f;

    juce::Path band;
    band.startNewSubPath (cx - bandRadius, cupY - 110.0f);
    band.lineTo (cx - bandRadius, bandY);
    // Angles run clockwise from twelve o'clock, so the arc goes from the left end over the top to
    // the right end. The false continues the current line instead of starting a new piece.
    band.addCentredArc (cx, bandY, bandRadius, bandRadius, 0.0f, -pi * 0.5f, pi * 0.5f, false);
    band.lineTo (cx + bandRadius, cupY - 110.0f);

    juce::Path stroke;
    // Turning the line into an outline lets the band be filled with the same transform as the
    // other parts, so its thickness scales with the logo.
    juce::PathStrokeType (74.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroke, band);

    // Ear cups, each with its cushion pad on the inner side.
    juce::Path cups;
    for (auto side : { -1.0f, 1.0f })
    {
        const auto shell = juce::Rectangle<float> (136.0f, 250.0f).withCentre ({ cx + side * (bandRadius + 18.0f), cupY });
        cups.addRoundedRectangle (shell, 46.0f);

        // The pad's centre lies 34 from the shell's inner edge and its half width is 20, which
        // leaves a gap of 14.
        const auto pad = juce::Rectangle<float> (40.0f, 206.0f).withCentre ({ side < 0 ? shell.getRight() + 34.0f : shell.getX() - 34.0f, cupY });
        cups.addRoundedRectangle (pad, 18.0f);
    }

    // The waveform between the cups, symmetric about the middle bar.
    juce::Path bars;
    const float heights[] = { 0.14f, 0.32f, 0.2f, 0.48f, 0.34f, 0.68f, 0.5f, 1.0f, 0.5f, 0.68f, 0.34f, 0.48f, 0.2f, 0.32f, 0.14f };
    constexpr float pitch = 29.0f, barWidth = 24.0f, tallest = 282.0f;

    for (size_t i = 0; i < std::size (heights); ++i)
    {
        // Index 7 is the middle of the 15 heights and lands on cx. If the number of bars changes,
        // the 7 has to change with it.
        const auto x = cx + ((float) i - 7.0f) * pitch;
        // A bar is at least as tall as it is wide, so its round ends can't be squashed; the
        // smallest height here, 0.14 x 282 = 39.5, is above that limit.
        const auto h = juce::jmax (barWidth, heights[i] * tallest);
        bars.addRoundedRectangle (x - barWidth * 0.5f, cupY - h * 0.5f, barWidth, h, barWidth * 0.5f);
    }

    const auto name = textPath (font (boldTypeface, 190.0f).withExtraKerningFactor (0.19f), "CALVENRO", cx, 794.0f);

    g.setColour (juce::Colours::white);
    for (const auto* path : std::initializer_list<const juce::Path*> { &stroke, &cups, &bars, &name })
        g.fillPath (*path, place);
}

juce::Image ArtworkPainter::paintLogo() const
{
    // Cleared to transparent, since only the logo's shapes are drawn. The image has the size of
    // the design canvas, so the scale is 1.
    juce::Image image (juce::Image::ARGB, 1421, 806, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    drawLogoArtwork (g, image.getBounds().toFloat());
    return image;
}

//==============================================================================
juce::Image ArtworkPainter::paintKnob() const
{
    juce::Image image (juce::Image::ARGB, 500, 505, true, juce::SoftwareImageType());

    const auto markAngle = juce::degreesToRadians ((float) knobMarkAngleDegrees);
    // The angle runs clockwise from twelve o'clock, hence sine for x and minus cosine for y: 90
    // degrees would put the mark at (434, 252).
    const auto mark = juce::Point<float> (knobCentre + knobMarkDistance * std::sin (markAngle),
                                          knobCentre - knobMarkDistance * std::cos (markAngle));
    const auto towardsLight = juce::Point<float> (-1.0f, -1.0f) / std::sqrt (2.0f); // light from the upper left
    constexpr float sheenAngle = -pi * 0.25f; // sheen from upper left to lower right
    constexpr int streakPeriod = 1500;

    auto knobAt = [&] (int x, int y)
    {
        const auto offset = juce::Point<float> ((float) x, (float) y) - juce::Point<float> (knobCentre, knobCentre);
        const auto distance = offset.getDistanceFromOrigin();

        // Besides saving work, this keeps fade below 1 further down, so that pow gets a positive
        // base.
        if (distance >= knobOpaqueRadius + knobFadeWidth)
            return juce::Colours::transparentBlack;

        const auto angle = std::atan2 (offset.x, -offset.y); // clockwise from twelve o'clock
        // The pixel at the exact centre has no direction, so it gets 0 instead of a division by
        // zero.
        const auto lightFacing = distance > 0.0f ? (offset / distance).getDotProduct (towardsLight) : 0.0f;

        // Cone-brushed face: fine radial streaks and a bow-tie sheen through the centre.
        const auto turn = angle / twoPi + 0.5f;
        // turn jumps between 0 and 1 at six o'clock. The two noise periods, 1500 and 555, equal
        // the cells in one full turn, so the streaks join there without a seam. The weights add up
        // to 1, which puts the average near the 0.5 subtracted below.
        const auto streaks = 0.55f * valueNoise (turn * (float) streakPeriod, distance / 70.0f, 51, streakPeriod)
                             + 0.3f * valueNoise (turn * (float) streakPeriod * 0.37f, distance / 140.0f, 52, (int) ((float) streakPeriod * 0.37f))
                             + 0.15f * hash ((int) (turn * 4000.0f), (int) (distance / 3.0f), 53);
        const auto sheen = std::abs (std::cos (angle - sheenAngle));
        // The third power gives a broad sheen and the fortieth a narrow bright line in it. Before
        // the streaks, the level is 0.94 along the sheen and 0.64 at right angles to it. The
        // streaks fade in between 4 and 40 pixels, since they would crowd together at the centre.
        auto level = 0.70f + 0.17f * std::pow (sheen, 3.0f) + 0.07f * std::pow (sheen, 40.0f)
                     - 0.06f * std::pow (std::sin (angle - sheenAngle), 2.0f)
                     + 0.09f * (streaks - 0.5f) * smoothStep (4.0f, 40.0f, distance);

        // A small spun centre where the brushing meets.
        level += 0.05f * (1.0f - smoothStep (0.0f, 7.0f, distance)) - 0.04f * std::exp (-std::pow ((distance - 8.0f) / 1.5f, 2.0f));

        // Chamfer towards the rim, catching the light on the upper left.
        const auto chamfer = smoothStep (211.0f, 217.0f, distance);
        // Replaces the face by a shade that depends only on the side: 0.90 at the upper left, 0.42
        // at the lower right.
        level = juce::jmap (chamfer, level, 0.66f + 0.24f * lightFacing);

        // The position mark: a dark dimple whose lower right wall catches the light.
        const auto toMark = juce::Point<float> ((float) x, (float) y) - mark;
        const auto markDistance = toMark.getDistanceFromOrigin();
        // Falls from 1 to 0 between 15 and 16 pixels from the mark's centre, which smooths the
        // edge of the dimple over one pixel.
        const auto markCover = juce::jlimit (0.0f, 1.0f, knobMarkRadius + 0.5f - markDistance);
        const auto markFacing = markDistance > 0.0f ? (toMark / markDistance).getDotProduct (towardsLight) : 0.0f;
        // A narrow ring just outside the dimple, strongest 17 pixels from its centre.
        const auto lip = std::exp (-std::pow ((markDistance - knobMarkRadius - 1.5f) / 1.3f, 2.0f));
        level += 0.12f * lip * markFacing;
        // The light reaches the far wall of a hollow, so the sign is the reverse of the lip's:
        // 0.10 at the upper left, 0.24 at the lower right. The jmin term eases the shading in from
        // the middle, where the direction changes abruptly.
        const auto dimple = 0.17f - 0.07f * markFacing * juce::jmin (1.0f, markDistance / knobMarkRadius);
        level = juce::jmap (markCover, level, dimple);

        // Darker rim, then a soft dark edge fading out.
        const auto rim = smoothStep (knobOpaqueRadius - knobRimWidth - 0.5f, knobOpaqueRadius - knobRimWidth + 0.5f, distance);
        level = juce::jmap (rim, level, 0.36f + 0.07f * lightFacing);

        auto alpha = 1.0f;
        if (distance > knobOpaqueRadius)
        {
            // Runs from 0 at the opaque edge to 1 at the outer limit. At a distance of 231 it is
            // 0.5: the level falls to about 26 % and the opacity to about 33 %.
            const auto fade = (distance - knobOpaqueRadius) / knobFadeWidth;
            level *= 1.0f - 0.8f * smoothStep (0.0f, 0.6f, fade);
            alpha = std::pow (1.0f - fade, 1.6f);
        }

        // Limiting the level here, and not only in toByte, preserves the slightly cool tint: 1.05
        // would push all three channels to 255.
        level = juce::jlimit (0.0f, 1.0f, level);
        return juce::Colour::fromRGBA (toByte (level * 246.0f), toByte (level * 248.0f), toByte (level * 252.0f), toByte (alpha * 255.0f));
    };

    fillPixels (image, knobAt);

    return image;
}

//==============================================================================
juce::Image ArtworkPainter::paintRearPanel() const
{
    constexpr int width = 1320, height = 660;
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());

    // Black powder-coated sheet: fine crinkle with a faint horizontal grain.
    auto sheetAt = [&] (int x, int y)
    {
        const auto fx = (float) x, fy = (float) y;
        const auto crinkle = fractalNoise (fx / 2.6f, fy / 2.6f, 3, 61) - 0.5f;
        // The noise cells are 300 pixels wide but only 1.5 high, which stretches them into
        // horizontal lines.
        const auto grain = valueNoise (fx / 300.0f, fy / 1.5f, 62) - 0.5f;
        const auto dx = (fx - width * 0.5f) / (width * 0.5f), dy = (fy - height * 0.5f) / (height * 0.5f);
        // The brightness falls off to 75 % in the corners, where dx and dy are both 1 in size.
        const auto level = (0.085f + 0.05f * crinkle + 0.012f * grain + 0.014f * (hash (x, y, 63) - 0.5f)) * (1.0f - 0.25f * (dx * dx + dy * dy) * 0.5f);
        return grey (level);
    };

    fillPixels (image, sheetAt);

    juce::Graphics g (image);

    // Covers x 270 to 1050 and y 92 to 532. What follows on the panel is placed relative to it.
    const auto plate = juce::Rectangle<float> (780.0f, 440.0f).withCentre ({ width * 0.5f, 312.0f });
    juce::Path plateShape;
    plateShape.addRoundedRectangle (plate, 24.0f);

    juce::DropShadow (juce::Colour (0xe0000000), 26, { 0, 8 }).drawForPath (g, plateShape);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff19191b), plate.getX(), plate.getY(), juce::Colour (0xff060607), plate.getX(), plate.getBottom(), false));
    g.fillPath (plateShape);
    g.setColour (juce::Colour (0x30ffffff));
    g.strokePath (plateShape, juce::PathStrokeType (1.5f));

    const auto border = plate.reduced (16.0f);
    g.setColour (juce::Colour (0xf0ffffff));
    g.drawRoundedRectangle (border, 30.0f, 2.4f);

    for (auto corner : { plate.getTopLeft(), plate.getTopRight(), plate.getBottomLeft(), plate.getBottomRight() })
    {
        // Moves 40 pixels towards the middle on each axis, whichever corner it starts from.
        const auto inwards = juce::Point<float> (corner.x < plate.getCentreX() ? 40.0f : -40.0f, corner.y < plate.getCentreY() ? 40.0f : -40.0f);
        // Deriving the angle from the corner's position gives the four screws different but
        // repeatable turns: about 0.75 radians at the top left and 1.61 at the top right.
        drawScrewHead (g, corner + inwards, 13.0f, 0.3f + corner.x * 0.0011f + corner.y * 0.0017f);
    }

    // The area has nearly the proportions of the logo canvas, so the logo fills it at a scale of
    // about 0.176.
    drawLogoArtwork (g, juce::Rectangle<float> (250.0f, 142.0f).withCentre ({ plate.getCentreX(), plate.getY() + 115.0f }));

    const auto labelFont = font (semiBoldTypeface, 30.0f);
    const auto fieldFont = font (semiBoldTypeface, 29.0f).withExtraKerningFactor (0.06f);
    const auto fieldLeft = plate.getX() + 235.0f, fieldRight = plate.getRight() - 110.0f;

    auto drawRow = [&] (const juce::String& label, const juce::String& value, float top)
    {
        constexpr float rowHeight = 46.0f;
        g.setColour (juce::Colours::white);
        g.setFont (labelFont);
        // The label's area ends 20 pixels before the field, so right-aligned labels of different
        // lengths line up beside it.
        g.drawText (label, juce::Rectangle<float> (plate.getX() + 80.0f, top, fieldLeft - plate.getX() - 100.0f, rowHeight), juce::Justification::centredRight, false);

        const auto field = juce::Rectangle<float>::leftTopRightBottom (fieldLeft, top, fieldRight, top + rowHeight);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffffff), 0.0f, field.getY(), juce::Colour (0xffe4e4e6), 0.0f, field.getBottom(), false));
        g.fillRoundedRectangle (field, 5.0f);
        g.setColour (juce::Colour (0x66000000));
        g.drawRoundedRectangle (field.reduced (0.5f), 5.0f, 1.0f);

        g.setColour (juce::Colour (0xff111113));
        g.setFont (fieldFont);
        g.drawText (value, field.withTrimmedLeft (20.0f), juce::Justification::centredLeft, false);
    };

    // The two rows start 62 pixels apart and are 46 high, which leaves 16 between them.
    drawRow ("Modelo", "QYX-ML    2025    v1.0.0", plate.getY() + 222.0f);
    drawRow ("Serie", "CLV-QM-250417", plate.getY() + 284.0f);

    // Credits, slanted: the family has no italic of its own.
    const auto creditFont = font (regularTypeface, 21.0f);
    // Letter tops have negative y, so a shear of -0.2 moves them to the right: a point 15 pixels
    // above the baseline shifts by 3.
    const auto slant = juce::AffineTransform::shear (-0.2f, 0.0f);
    float baseline = plate.getY() + 376.0f;

    for (auto line : { "Diseno, procesado y fabricacion: Calvenro Audio",
                       "Tipografia Source Sans 3, Adobe, SIL Open Font License 1.1" })
    {
        auto path = textPath (creditFont, line, 0.0f, 0.0f);
        // The shear comes before the move, while the baseline is still at y = 0; the other way
        // round, each line would also slide sideways by an amount depending on its height.
        path.applyTransform (slant.translated (plate.getCentreX(), baseline));
        g.setColour (juce::Colour (0xb8ffffff));
        g.fillPath (path);
        baseline += 27.0f;
    }

    return image;
}

//==============================================================================
juce::Image ArtworkPainter::paintWarning() const
{
    // Starts out transparent and has the size of the background, so what lies outside the veil
    // stays clear.
    juce::Image image (juce::Image::ARGB, 1320, 660, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // The veil covers pixels 160-1159 x 32-626; nothing is drawn outside it.
    const auto veil = juce::Rectangle<int>::leftTopRightBottom (160, 32, 1160, 627);
    // Keeps the soft shadow below inside the veil, whatever size or offset it is given.
    g.reduceClipRegion (veil);
    g.setColour (juce::Colour (0x80ffffff));
    g.fillRect (veil);

    const auto card = juce::Rectangle<float>::leftTopRightBottom (285.0f, 152.0f, 1035.0f, 507.0f);
    juce::Path cardShape;
    cardShape.addRoundedRectangle (card, 18.0f);

    juce::DropShadow (juce::Colour (0x78000000), 34, { 10, 12 }).drawForPath (g, cardShape);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf2efeff0), 0.0f, card.getY(), juce::Colour (0xf2dcdcde), 0.0f, card.getBottom(), false));
    g.fillPath (cardShape);
    g.setColour (juce::Colour (0x33000000));
    g.strokePath (cardShape, juce::PathStrokeType (1.5f));

    // Warning triangle with rounded corners, centred in the upper part of the card.
    const auto apex = juce::Point<float> (card.getCentreX(), card.getY() + 34.0f);
    constexpr float side = 168.0f;
    // Height of an equilateral triangle: 168 x 0.866 = 145.5 pixels.
    const auto triangleHeight = side * std::sqrt (3.0f) * 0.5f;
    juce::Path triangle;
    triangle.addTriangle (apex, apex + juce::Point<float> (side * 0.5f, triangleHeight), apex + juce::Point<float> (-side * 0.5f, triangleHeight));
    triangle = triangle.createPathWithRoundedCorners (14.0f);

    juce::DropShadow (juce::Colour (0x40000000), 6, { 0, 3 }).drawForPath (g, triangle);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffd83a), apex.x, apex.y, juce::Colour (0xfff5b800), apex.x, apex.y + triangleHeight, false));
    g.fillPath (triangle);
    g.setColour (juce::Colours::black);
    g.strokePath (triangle, juce::PathStrokeType (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path exclamation;
    // The stroke tapers from 17 to 10 pixels over a height of 58. The dot's top edge is at 79 - 9
    // = 70, which leaves a gap of 12.
    const auto top = apex.y + 44.0f;
    exclamation.startNewSubPath (apex.x - 8.5f, top);
    exclamation.lineTo (apex.x + 8.5f, top);
    exclamation.lineTo (apex.x + 5.0f, top + 58.0f);
    exclamation.lineTo (apex.x - 5.0f, top + 58.0f);
    exclamation.closeSubPath();
    // Rounded before the dot is added, so only the corners of the stroke are affected.
    exclamation = exclamation.createPathWithRoundedCorners (4.0f);
    exclamation.addEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ apex.x, top + 79.0f }));
    // Uses the black still set for the triangle's outline.
    g.fillPath (exclamation);

    const auto textFont = font (semiBoldTypeface, 44.0f);
    g.setColour (juce::Colour (0xff0c0c0d));
    // The baselines of the two lines are 52 pixels apart, and the second, at y = 472, stays 35
    // above the card's lower edge.
    g.fillPath (textPath (textFont, "Para que este plugin funcione, debe", card.getCentreX(), card.getY() + 268.0f));
    g.fillPath (textPath (textFont, "estar en un canal stereo.", card.getCentreX(), card.getY() + 320.0f));
    return image;
}
