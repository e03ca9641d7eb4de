/*
 * Gathers the samples of an input and an output signal block by block, then draws both into one
 * image for comparison. As samples arrive, each signal keeps a thinned set of left/right points,
 * running sums and peaks for the whole signal, and one correlation value per time window. Drawing
 * works from this gathered state alone, so all blocks have to be added, in order, before the
 * picture is drawn. The image shows a mid/side scope with level bars for each signal, and below
 * them the two correlation curves on a common time axis.
 */
#include "StereoPicture.h"

#include <cmath>
#include <limits>

namespace
{
// Enough points for a dense scope; longer files are thinned out evenly.
constexpr juce::int64 maximumPoints = 400000;
constexpr double shortestWindowSeconds = 0.1;
// Upper limit used to stretch the windows of long files, so that the curve keeps a readable number
// of points.
constexpr juce::int64 maximumWindows = 600;
// Bottom of the level bars; quieter levels, including silence, are drawn at this height.
constexpr float lowestDecibels = -60.0f;
// Below this mean square (-80 dBFS) a window is silence and has no meaningful correlation.
constexpr double silentMeanSquare = 1.0e-8;

const juce::Colour background { 0xff1c1c1e };
const juce::Colour plotBackground { 0xff111113 };
const juce::Colour gridColour { 0xff34343a };
const juce::Colour axisColour { 0xff707078 };
const juce::Colour textColour { 0xffececef };
const juce::Colour dimTextColour { 0xffa8a8b0 };
const juce::Colour inputColour { 0xff4aa8ff };
const juce::Colour outputColour { 0xffff9a3c };

using DrawingStyle::minus;
using DrawingStyle::withMinusSign;

juce::String decibelText (float decibels)
{
    return std::isfinite (decibels) ? withMinusSign (juce::String (decibels, 1)) : minus + "inf";
}

// NaN marks a correlation that could not be computed because a side is silent, and it is shown as
// "n/a".
juce::String correlationText (float correlation)
{
    return std::isfinite (correlation) ? withMinusSign (juce::String (correlation, 2)) : juce::String ("n/a");
}

// The smallest round number at least the value: 1, 2 or 5 times a power of ten, or with
// finer steps (2.5, 4, 8 too) for a scale that the cloud should nearly fill.
double niceCeiling (double value, bool finer = false)
{
    // The value must be above zero because of the logarithm, so callers clamp it first. For 0.73
    // the decade is 0.1.
    const auto decade = std::pow (10.0, std::floor (std::log10 (value)));
    struct Step
    {
        double factor;
        bool coarse;
    };
    // The factors have to stay in ascending order, since the first one that fits is returned. With
    // a decade of 0.1, 0.73 gives 0.8 with finer steps and 1 without them. The small tolerance
    // keeps a value that is already round, but a rounding error too high, from jumping to the next
    // step.
    for (const auto step : { Step { 1.0, true }, { 2.0, true }, { 2.5, false }, { 4.0, false }, { 5.0, true }, { 8.0, false } })
        if ((finer || step.coarse) && step.factor * decade >= value * (1.0 - 1.0e-9))
            return step.factor * decade;
    return 10.0 * decade;
}

juce::String amplitudeText (double value)
{
    // Values at or next to zero, such as the middle tick, become a plain "0" without a sign.
    if (std::abs (value) < 1.0e-12)
        return "0";
    // Four fixed decimals guarantee a decimal point, which stops the loop before it reaches the
    // whole part: 10 becomes "10.0000", then "10." and finally "10", while 0.5 becomes "0.5".
    auto text = juce::String (value, 4);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    return withMinusSign (text.trimCharactersAtEnd ("."));
}
} // namespace

// Both divisions round up, so the limits on points and windows hold for the announced length. One
// million frames give a step of 3 and 333334 points. At 48 kHz a window is 4800 frames up to one
// minute; ten minutes stretch it to 48000 frames, or one second.
StereoPicture::StereoPicture (double rate, juce::int64 totalFrames, int numChannels)
    : sampleRate (rate)
    , stereo (numChannels > 1)
    , pointStep (juce::jmax ((juce::int64) 1, (totalFrames + maximumPoints - 1) / maximumPoints))
    , windowFrames ((int) juce::jmax ((juce::int64) std::lround (shortestWindowSeconds * rate), (totalFrames + maximumWindows - 1) / maximumWindows))
{
    // One point is kept at frame 0 and then at each multiple of the step, hence the extra one.
    for (auto* signal : { &input, &output })
        signal->points.reserve ((size_t) (totalFrames / pointStep + 1));
}

void StereoPicture::addInput (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    add (input, buffer, numSamples);
}

void StereoPicture::addOutput (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    add (output, buffer, numSamples);
}

// Feeds one block into a signal. Blocks may have any size, because the frame counter, the window
// fill and the sums carry over between calls. With a stereo file the buffer needs at least two
// channels, otherwise one is enough.
void StereoPicture::add (Signal& signal, const juce::AudioBuffer<float>& buffer, int numSamples) const
{
    // A mono file is the same signal on both sides.
    const auto* l = buffer.getReadPointer (0);
    const auto* r = buffer.getReadPointer (stereo ? 1 : 0);

    for (int i = 0; i < numSamples; ++i)
    {
        // Testing the running frame count instead of the block index keeps the thinning even
        // across block borders.
        if (signal.frames % pointStep == 0)
            signal.points.push_back ({ l[i], r[i] });

        // The products are formed in double, as float sums over millions of frames would lose the
        // small contributions.
        const auto ll = (double) l[i] * l[i], rr = (double) r[i] * r[i], lr = (double) l[i] * r[i];
        signal.windowLL += ll;
        signal.windowRR += rr;
        signal.windowLR += lr;
        signal.sumLL += ll;
        signal.sumRR += rr;
        signal.sumLR += lr;
        signal.peak[0] = juce::jmax (signal.peak[0], std::abs (l[i]));
        signal.peak[1] = juce::jmax (signal.peak[1], std::abs (r[i]));
        ++signal.frames;

        // The correlation has to be taken while the window sums and the fill are still in place;
        // only then are they cleared for the next window. An unfinished window stays in them and
        // is picked up when the curves are drawn.
        if (++signal.windowFill == windowFrames)
        {
            signal.correlations.push_back (windowCorrelation (signal));
            signal.windowLL = signal.windowRR = signal.windowLR = 0;
            signal.windowFill = 0;
        }
    }
}

// Normalised product of both sides, without removing the mean: equal sides give 1, and a side that
// is the negative of the other gives -1. NaN stands for a window in which either side is silent.
// The fill is used as the length, so this also works for a partly filled window.
float StereoPicture::windowCorrelation (const Signal& signal)
{
    const auto n = (double) juce::jmax (1, signal.windowFill);
    if (signal.windowLL / n < silentMeanSquare || signal.windowRR / n < silentMeanSquare)
        return std::numeric_limits<float>::quiet_NaN();
    return (float) (signal.windowLR / std::sqrt (signal.windowLL * signal.windowRR));
}

// Same measure as for a window, but over the whole signal. NaN is returned when either side has no
// energy at all, which also avoids dividing by zero.
float StereoPicture::Signal::correlation() const
{
    const auto denominator = std::sqrt (sumLL * sumRR);
    return denominator > 0.0 ? (float) (sumLR / denominator) : std::numeric_limits<float>::quiet_NaN();
}

// The factor is 10, not 20, because the mean square is already a power: a full-scale sine has a
// mean square of 0.5 and reads about -3 dB. Silence, or no frames, gives minus infinity.
float StereoPicture::Signal::rmsDecibels (int channel) const
{
    const auto meanSquare = (channel == 0 ? sumLL : sumRR) / (double) juce::jmax ((juce::int64) 1, frames);
    return meanSquare > 0.0 ? (float) (10.0 * std::log10 (meanSquare)) : -std::numeric_limits<float>::infinity();
}

// A peak of 0.5 reads about -6 dB; a peak of zero gives minus infinity instead of a logarithm of
// zero.
float StereoPicture::Signal::peakDecibels (int channel) const
{
    return peak[channel] > 0.0f ? 20.0f * std::log10 (peak[channel]) : -std::numeric_limits<float>::infinity();
}

juce::Font StereoPicture::font (float fontHeight, bool semiBoldFace) const
{
    return fonts.get (fontHeight, semiBoldFace);
}

//==============================================================================
juce::Image StereoPicture::draw (const juce::String& title, const juce::String& subtitle) const
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (textColour);
    g.setFont (font (30.0f, true));
    g.drawText (title, 24, 14, width - 48, 36, juce::Justification::centredLeft);
    g.setColour (dimTextColour);
    g.setFont (font (20.0f));
    g.drawText (subtitle, 24, 50, width - 48, 26, juce::Justification::centredLeft);

    // One scale for both scopes, so that their widths compare directly.
    auto largest = 0.0f;
    for (const auto* signal : { &input, &output })
        for (const auto& p : signal->points)
            largest = juce::jmax (largest, std::abs (p.x + p.y) * 0.5f, std::abs (p.y - p.x) * 0.5f);
    // The lower bound keeps the logarithm in the rounding defined for empty or silent signals. An
    // extent of 0.73 gives a scale of 0.8.
    const auto fullScale = (float) niceCeiling (juce::jmax (1.0e-4f, largest), true);

    drawScope (g, image, input, 0, fullScale);
    drawScope (g, image, output, 1, fullScale);
    drawCorrelations (g, { 80, 700, width - 80 - 24, 140 });
    return image;
}

void StereoPicture::drawScope (juce::Graphics& g, juce::Image& image, const Signal& signal, int index, float fullScale) const
{
    const auto area = scopeArea (index);
    const auto colour = index == 0 ? inputColour : outputColour;
    const auto cx = area.getCentreX(), cy = area.getCentreY();
    // Slightly less than half the square, so that points at full scale stay inside the frame.
    const auto radius = (float) (scopeSize / 2 - 2);

    g.setColour (textColour);
    g.setFont (font (26.0f, true));
    const auto heading = index == 0 ? juce::String ("Input") : juce::String ("Output");
    g.drawText (heading, area.getX() - 56, 92, 200, 32, juce::Justification::centredLeft);
    g.setColour (dimTextColour);
    g.setFont (font (20.0f));
    g.drawText ("correlation L-R  " + correlationText (signal.correlation()),
                area.getX() + 60,
                92,
                340,
                32,
                juce::Justification::centredLeft);

    g.setColour (plotBackground);
    g.fillRect (area);

    // Grid at half scale, both axes brighter, the two channel diagonals dashed.
    g.setColour (gridColour);
    for (const auto offset : { -0.5f, 0.5f })
    {
        g.drawHorizontalLine (cy + juce::roundToInt (offset * radius), (float) area.getX(), (float) area.getRight());
        g.drawVerticalLine (cx + juce::roundToInt (offset * radius), (float) area.getY(), (float) area.getBottom());
    }
    const float dashes[] = { 6.0f, 6.0f };
    const auto corner = radius;
    g.drawDashedLine ({ (float) cx - corner, (float) cy - corner, (float) cx + corner, (float) cy + corner }, dashes, 2, 1.0f);
    g.drawDashedLine ({ (float) cx + corner, (float) cy - corner, (float) cx - corner, (float) cy + corner }, dashes, 2, 1.0f);
    g.setColour (axisColour);
    g.drawHorizontalLine (cy, (float) area.getX(), (float) area.getRight());
    g.drawVerticalLine (cx, (float) area.getY(), (float) area.getBottom());
    g.drawRect (area);

    g.setColour (dimTextColour);
    g.setFont (font (22.0f, true));
    g.drawText ("L", area.getX() + 8, area.getY() + 6, 30, 26, juce::Justification::centredLeft);
    g.drawText ("R", area.getRight() - 38, area.getY() + 6, 30, 26, juce::Justification::centredRight);

    // Hits per pixel, shaded by their logarithm so that both the dense middle and the
    // sparse edges of the cloud show.
    std::vector<int> hits ((size_t) (scopeSize * scopeSize), 0);
    auto mostHits = 0;
    for (const auto& p : signal.points)
    {
        // A sample on the left channel alone lies on the diagonal to the upper left, one on the
        // right alone on that to the upper right, matching the corner labels. With a scale of 0.8,
        // left 0.8 and right 0 give mid 0.4 and side -0.4: half way up and half way left.
        const auto mid = (p.x + p.y) * 0.5f, side = (p.y - p.x) * 0.5f;
        // Coordinates are relative to the scope's corner, as the pixel access below starts there.
        // Mid is subtracted because y grows downwards.
        const auto x = juce::roundToInt ((float) (cx - area.getX()) + side / fullScale * radius);
        const auto y = juce::roundToInt ((float) (cy - area.getY()) - mid / fullScale * radius);
        // Skips the outermost pixels too, which keeps the frame intact and the index within the
        // table.
        if (x < 1 || y < 1 || x >= scopeSize - 1 || y >= scopeSize - 1)
            continue;
        mostHits = juce::jmax (mostHits, ++hits[(size_t) (y * scopeSize + x)]);
    }

    {
        // The enclosing block ends the direct pixel access before the graphics context draws on
        // the image again.
        juce::Image::BitmapData pixels (image, area.getX(), area.getY(), scopeSize, scopeSize, juce::Image::BitmapData::readWrite);
        const auto logMost = std::log1p ((float) mostHits);
        for (int y = 0; y < scopeSize; ++y)
            for (int x = 0; x < scopeSize; ++x)
                if (const auto count = hits[(size_t) (y * scopeSize + x)]; count > 0)
                    pixels.setPixelColour (x, y, plotBackground.interpolatedWith (colour, 0.45f + 0.55f * std::log1p ((float) count) / logMost));
    }

    // Tick values: amplitudes, so that a full-scale sine on one channel reaches the half mark.
    g.setFont (font (18.0f));
    g.setColour (dimTextColour);
    for (const auto fraction : { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f })
    {
        const auto label = amplitudeText (fraction * fullScale);
        const auto y = cy - juce::roundToInt (fraction * radius);
        g.drawText (label, area.getX() - 56, y - 11, 50, 22, juce::Justification::centredRight);
        const auto x = cx + juce::roundToInt (fraction * radius);
        g.drawText (label, x - 30, area.getBottom() + 4, 60, 22, juce::Justification::centred);
    }

    g.setColour (textColour);
    g.setFont (font (20.0f));
    g.drawText ("side (R " + minus + " L) / 2", area.getX(), area.getBottom() + 26, scopeSize, 26, juce::Justification::centred);
    {
        // The rotation turns the caption about its own centre to read upwards; the saved state
        // undoes it before the level bars are drawn.
        juce::Graphics::ScopedSaveState state (g);
        const auto captionX = (float) area.getX() - 66.0f;
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, captionX, (float) cy));
        g.drawText ("mid (L + R) / 2", juce::Rectangle<float> (240.0f, 24.0f).withCentre ({ captionX, (float) cy }), juce::Justification::centred);
    }

    drawLevels (g, signal, { area.getRight() + 34, area.getY(), 134, scopeSize }, colour);
}

void StereoPicture::drawLevels (juce::Graphics& g, const Signal& signal, juce::Rectangle<int> area, juce::Colour colour) const
{
    // Maps 0 dB to the top and the lowest level to the bottom, so -12 dB lies a fifth of the way
    // down. Minus infinity goes to the bottom, and levels above 0 dB stop at the top while their
    // printed number keeps the real value.
    const auto yFor = [area] (float decibels)
    {
        const auto clamped = juce::jlimit (lowestDecibels, 0.0f, std::isfinite (decibels) ? decibels : lowestDecibels);
        return (float) area.getY() + clamped / lowestDecibels * (float) area.getHeight();
    };

    g.setFont (font (18.0f));
    g.setColour (dimTextColour);
    g.drawText ("dBFS", area.getX(), area.getY() - 30, 40, 24, juce::Justification::centredRight);
    for (auto decibels = 0.0f; decibels >= lowestDecibels; decibels -= 12.0f)
        g.drawText (withMinusSign (juce::String ((int) decibels)), area.getX(), juce::roundToInt (yFor (decibels)) - 11, 38, 22, juce::Justification::centredRight);

    for (int channel = 0; channel < 2; ++channel)
    {
        const juce::Rectangle<float> bar ((float) (area.getX() + 48 + channel * 44), (float) area.getY(), 32.0f, (float) area.getHeight());
        g.setColour (plotBackground);
        g.fillRect (bar);
        g.setColour (colour.withMultipliedAlpha (0.8f));
        // Moving only the top edge keeps the bar standing on the bottom of the area.
        g.fillRect (bar.withTop (yFor (signal.rmsDecibels (channel))));
        g.setColour (textColour);
        // Shifted up by half its thickness, so the peak line is centred on its level.
        g.fillRect (bar.withTop (yFor (signal.peakDecibels (channel)) - 1.5f).withHeight (3.0f));

        g.setFont (font (22.0f, true));
        g.setColour (dimTextColour);
        g.drawText (channel == 0 ? "L" : "R", bar.withY (bar.getY() - 30.0f).withHeight (24.0f), juce::Justification::centred);

        g.setFont (font (18.0f));
        g.setColour (textColour);
        g.drawText (decibelText (signal.peakDecibels (channel)), bar.withY (bar.getBottom() + 4.0f).withHeight (22.0f).expanded (6.0f, 0.0f), juce::Justification::centred);
        g.drawText (decibelText (signal.rmsDecibels (channel)), bar.withY (bar.getBottom() + 28.0f).withHeight (22.0f).expanded (6.0f, 0.0f), juce::Justification::centred);
    }

    g.setColour (dimTextColour);
    g.drawText ("peak", area.getX() - 14, area.getBottom() + 4, 52, 22, juce::Justification::centredRight);
    g.drawText ("RMS", area.getX() - 14, area.getBottom() + 28, 52, 22, juce::Justification::centredRight);
    g.setColour (textColour);
    g.fillRect (area.getX() + 4, area.getBottom() + 60, 16, 3);
    g.setColour (dimTextColour);
    g.drawText ("peak, bar: RMS", area.getX() + 24, area.getBottom() + 50, 120, 22, juce::Justification::centredLeft);
}

void StereoPicture::drawCorrelations (juce::Graphics& g, juce::Rectangle<int> area) const
{
    g.setColour (textColour);
    g.setFont (font (26.0f, true));
    g.drawText ("L-R correlation over time", 24, area.getY() - 50, 420, 32, juce::Justification::centredLeft);

    // The legend: a short line of each colour with its name.
    g.setFont (font (20.0f));
    // After both entries this has moved on to 770, where the explanation of the scale begins.
    auto legendX = 470;
    for (const auto& [name, colour] : { std::pair { "input", inputColour }, std::pair { "output", outputColour } })
    {
        g.setColour (colour);
        g.fillRect (legendX, area.getY() - 35, 36, 4);
        g.setColour (textColour);
        g.drawText (name, legendX + 44, area.getY() - 48, 80, 30, juce::Justification::centredLeft);
        legendX += 150;
    }
    g.setColour (dimTextColour);
    g.drawText ("+1: the same on both sides (mono)   0: unrelated   " + minus + "1: opposite (cancels in mono)",
                legendX,
                area.getY() - 48,
                width - legendX - 24,
                30,
                juce::Justification::centredRight);

    g.setColour (plotBackground);
    g.fillRect (area);

    // The margin of four pixels keeps the thick curve from being cut at +1 and -1. In an area 140
    // high, a correlation of 0.5 lies 33 pixels above the middle.
    const auto yFor = [area] (float correlation)
    { return (float) area.getCentreY() - correlation * (float) (area.getHeight() / 2 - 4); };

    g.setFont (font (18.0f));
    for (const auto value : { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f })
    {
        const auto y = juce::roundToInt (yFor (value));
        g.setColour (std::abs (value) < 0.25f ? axisColour : gridColour);
        g.drawHorizontalLine (y, (float) area.getX(), (float) area.getRight());
        g.setColour (dimTextColour);
        g.drawText ((value > 0.0f ? "+" : "") + amplitudeText (value), area.getX() - 56, y - 11, 48, 22, juce::Justification::centredRight);
    }

    // The longer signal sets the time axis, so both curves share one scale.
    const auto seconds = (double) juce::jmax (input.frames, output.frames) / sampleRate;
    const auto xFor = [area, seconds] (double time)
    { return (float) area.getX() + (float) (time / juce::jmax (seconds, 1.0e-9)) * (float) area.getWidth(); };

    // Time ticks at a round step, at most a dozen of them.
    auto step = niceCeiling (juce::jmax (seconds / 12.0, 0.01));
    // The small allowance keeps the last tick when the added-up steps overshoot the end by a
    // rounding error.
    for (auto time = 0.0; time <= seconds + 1.0e-9; time += step)
    {
        const auto x = juce::roundToInt (xFor (time));
        g.setColour (gridColour);
        g.drawVerticalLine (x, (float) area.getY(), (float) area.getBottom());
        g.setColour (dimTextColour);
        g.drawText (amplitudeText (time), x - 40, area.getBottom() + 4, 80, 22, juce::Justification::centred);
    }
    g.setColour (textColour);
    g.setFont (font (20.0f));
    g.drawText ("time (s)", area.getRight() - 200, area.getBottom() + 26, 200, 26, juce::Justification::centredRight);

    juce::Graphics::ScopedSaveState state (g);
    // Keeps the curves inside the plot, also where the centre of a partial last window falls
    // beyond the end of the time axis.
    g.reduceClipRegion (area);
    for (const auto* signal : { &input, &output })
    {
        // A copy, so that adding the partial window leaves the gathered data unchanged and drawing
        // can be repeated.
        auto values = signal->correlations;
        // A last window at least a quarter full still says something.
        if (signal->windowFill * 4 >= windowFrames)
            values.push_back (windowCorrelation (*signal));

        juce::Path line;
        auto drawing = false;
        const auto windowSeconds = windowFrames / sampleRate;
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (! std::isfinite (values[i]))
            {
                // A silent window breaks the line, and the next valid value starts a new piece, so
                // no correlation is suggested across the gap.
                drawing = false;
                continue;
            }
            // Each value is placed at the middle of its window: with windows of 0.1 s the first
            // lies at 0.05 s.
            const juce::Point<float> point (xFor (((double) i + 0.5) * windowSeconds), yFor (values[i]));
            if (drawing)
                line.lineTo (point);
            else
                line.startNewSubPath (point);
            drawing = true;
        }
        g.setColour (signal == &input ? inputColour : outputColour);
        g.strokePath (line, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
