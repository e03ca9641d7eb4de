// marlune-signal-path: draws the plug-in's signal path as a block diagram into a PNG, for the
// user manual. Usage: marlune-signal-path FILE.png

#include "CommandLineTool.h"
#include "DrawingStyle.h"

#include <iostream>

namespace
{
const juce::Colour ink { 0xff202024 };
const juce::Colour boxFill { 0xffeef2fa };
const juce::Colour boxEdge { 0xff1f3f8f };
// Blocks on the wet path take this orange pair, the others the blue pair above; box() picks by its
// wet flag.
const juce::Colour wetFill { 0xfffdf0e2 };
const juce::Colour wetEdge { 0xffb8621b };
const juce::Colour bypassColour { 0xffc62828 };
const juce::Colour noteColour { 0xff55555c };

using DrawingStyle::minus;
// The escaped bytes are UTF-8 and have to go through CharPointer_UTF8, because juce::String takes
// a plain char pointer as ASCII.
const juce::String ellipsis { juce::CharPointer_UTF8 ("\xe2\x80\xa6") };
const juce::String times { juce::CharPointer_UTF8 ("\xc3\x97") };

// Draws straight into its own image, so later shapes cover earlier ones. Callers draw a block
// before the tag that sits on its edge, and call write() last.
class Diagram
{
public:
    // All coordinates in drawSignalPath() are absolute pixels on this fixed canvas, so a change of
    // size means moving the drawing by hand.
    Diagram()
        : image (juce::Image::RGB, 2320, 960, true)
        , g (image)
    {
        // The new image is cleared to black and RGB has no transparency, so without this fill the
        // page would be black.
        g.fillAll (juce::Colours::white);
    }

    /** A block with a title and a line of detail under it, centred on a point. */
    void box (juce::Point<float> centre, float width, float height, const juce::String& title, const juce::String& detail, bool wet = false)
    {
        const auto area = juce::Rectangle<float> (width, height).withCentre (centre);
        g.setColour (wet ? wetFill : boxFill);
        g.fillRoundedRectangle (area, 14.0f);
        g.setColour (wet ? wetEdge : boxEdge);
        g.drawRoundedRectangle (area, 14.0f, 3.0f);

        // Empty lines are kept and take up height. The mid / side detail has two of them between
        // its formulas, which makes 4 lines and a text height of 50 + 4 * 40 = 210.
        const auto lines = juce::StringArray::fromLines (detail);
        const auto textHeight = 50.0f + 40.0f * (float) lines.size();
        // Title and lines are centred as one group. Two detail lines need 130 pixels and fit a
        // block 150 high; three would need 170 and spill over its edge.
        auto text = area.withSizeKeepingCentre (width - 20.0f, textHeight);
        g.setColour (ink);
        g.setFont (font (44.0f, true));
        // removeFromTop() cuts the strip off the rectangle, so the title has to be drawn before
        // the lines, and each line lands below the one before.
        g.drawText (title, text.removeFromTop (50.0f), juce::Justification::centred);
        g.setColour (noteColour);
        g.setFont (font (36.0f));
        for (const auto& line : lines)
            g.drawText (line, text.removeFromTop (40.0f), juce::Justification::centred);
    }

    /** A small red tag on a block's corner: this gain is what Bypass moves. */
    void bypassTag (juce::Point<float> corner)
    {
        const auto tag = juce::Rectangle<float> (112.0f, 38.0f).withCentre (corner);
        g.setColour (bypassColour);
        g.fillRoundedRectangle (tag, 8.0f);
        g.setColour (juce::Colours::white);
        g.setFont (font (28.0f, true));
        g.drawText ("Bypass", tag, juce::Justification::centred);
    }

    /** A line through the points with an arrowhead at the last one. */
    void arrow (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path line;
        // Needs at least two points, and the last two must differ: the head takes its direction
        // from them and divides by their distance.
        const auto* p = points.begin();
        line.startNewSubPath (*p);
        for (++p; p != points.end(); ++p)
            line.lineTo (*p);

        const auto end = *(points.end() - 1), before = *(points.end() - 2);
        // A unit vector along the last segment. From (440, 390) to (490, 390) it is (1, 0), the
        // normal is (0, 1), the base lies at (468, 390) and the head's back corners at (468, 400)
        // and (468, 380).
        const auto direction = (end - before) / end.getDistanceFrom (before);
        const auto normal = juce::Point<float> (-direction.y, direction.x);
        const auto base = end - direction * 22.0f;

        g.setColour (ink);
        g.strokePath (line, juce::PathStrokeType (3.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        juce::Path head;
        head.addTriangle (end, base + normal * 10.0f, base - normal * 10.0f);
        g.fillPath (head);
    }

    // Marks the point where a line branches.
    void dot (juce::Point<float> centre)
    {
        g.setColour (ink);
        g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (centre));
    }

    // A summing point with a radius of 30. Arrows to and from it stop 30 pixels from its centre,
    // so that their heads stay visible outside the circle.
    void sum (juce::Point<float> centre)
    {
        const auto circle = juce::Rectangle<float> (60.0f, 60.0f).withCentre (centre);
        g.setColour (juce::Colours::white);
        g.fillEllipse (circle);
        g.setColour (ink);
        g.drawEllipse (circle, 3.5f);
        g.setFont (font (48.0f, true));
        g.drawText ("+", circle.translated (0.0f, -3.0f), juce::Justification::centred);
    }

    void text (const juce::String& words, juce::Rectangle<float> area, juce::Justification justification, float height, bool bold = false, juce::Colour colour = ink)
    {
        g.setColour (colour);
        g.setFont (font (height, bold));
        g.drawText (words, area, justification);
    }

    bool write (const juce::File& file)
    {
        // FileOutputStream opens an existing file at its end, so without this the new picture
        // would be appended to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

private:
    juce::Font font (float height, bool bold = false) const { return fonts.get (height, bold); }

    // Must stay declared before g, which is constructed on it; members are initialised in this
    // order and destroyed in reverse.
    juce::Image image;
    juce::Graphics g;
    DrawingStyle::Fonts fonts;
};

// Arrow ends are worked out by hand from block centres and widths. A block at x = 980 that is 300
// wide has its edges at 830 and 1130, so moving or resizing a block means changing the arrows on
// both sides too.
void drawSignalPath (Diagram& d)
{
    // Left and right run along the top and bottom; the widening happens in between.
    constexpr float rowL = 150.0f, rowR = 850.0f, midRow = 390.0f, sideRow = 610.0f;
    const auto at = [] (float x, float y)
    { return juce::Point<float> (x, y); };

    d.text ("In L", { 20.0f, rowL - 30.0f, 110.0f, 60.0f }, juce::Justification::centredLeft, 48.0f, true);
    d.text ("In R", { 20.0f, rowR - 30.0f, 110.0f, 60.0f }, juce::Justification::centredLeft, 48.0f, true);

    // The direct signal, scaled, straight to the sums.
    for (const auto row : { rowL, rowR })
    {
        d.arrow ({ at (120, row), at (830, row) });
        d.dot (at (190, row));
        d.box (at (980, row), 300, 150, times + " direct", "Intensidad\n0 " + ellipsis + " " + minus + "9 dB");
        // The tag sits on the outer edge, above the upper row and below the lower one. For the row
        // at 150 the block's top is at 75 and the tag spans 46 to 84.
        d.bypassTag (at (1080, row < 500 ? row - 85 : row + 85));
        d.arrow ({ at (1130, row), at (1800, row) });
    }

    // Two short delays of different length, one per side.
    d.arrow ({ at (190, rowL), at (190, midRow), at (240, midRow) });
    // Both branches leave at the dots at x = 190 and turn inwards to the delay rows.
    d.arrow ({ at (190, rowR), at (190, sideRow), at (240, sideRow) });
    d.box (at (340, midRow), 200, 150, "Delay", "12 ms", true);
    d.box (at (340, sideRow), 200, 150, "Delay", "23 ms", true);
    d.arrow ({ at (440, midRow), at (490, midRow) });
    d.arrow ({ at (440, sideRow), at (490, sideRow) });

    // Recombined as mid and side, the side scaled by Apertura, and back to left and right.
    d.box (at (640, 500), 300, 360, "Mid / side", "mid = (L + R) / 2\n\n\nside = (L " + minus + " R) / 2", true);
    // Mid crosses unchanged; only side passes through the share block, whose edges are at 840 and
    // 1120.
    d.arrow ({ at (790, midRow), at (1170, midRow) });
    d.arrow ({ at (790, sideRow), at (840, sideRow) });
    // For L = 1 and R = 0, mid and side are both 0.5. A share of 100 % gives back 1 and 0, while 5
    // % leaves a side of 0.025 and gives 0.525 and 0.475, close to mono.
    d.box (at (980, sideRow), 280, 150, times + " side share", "Apertura\n5 " + ellipsis + " 100 %", true);
    d.arrow ({ at (1120, sideRow), at (1170, sideRow) });
    d.box (at (1320, 500), 300, 360, "Back to L / R", "L = mid + side\n\n\nR = mid " + minus + " side", true);

    // The widened pair, scaled by Intensidad, joins the direct signal.
    for (const auto row : { midRow, sideRow })
    {
        d.arrow ({ at (1470, row), at (1510, row) });
        d.box (at (1640, row), 260, 150, times + " wet", "Intensidad\n" + minus + "30 " + ellipsis + " " + minus + "1 dB", true);
        d.bypassTag (at (1720, row < 500 ? row - 85 : row + 85));
        // The inner rows feed the outer ones. The arrow turns at x = 1830 and ends on the rim of
        // the sum, at y = 180 above and y = 820 below.
        const auto sumRow = row < 500 ? rowL : rowR;
        d.arrow ({ at (1770, row), at (1830, row), at (1830, sumRow + (row < 500 ? 30.0f : -30.0f)) });
    }

    // The sum is scaled back so that the level stays about the same at every setting.
    for (const auto row : { rowL, rowR })
    {
        d.sum (at (1830, row));
        d.arrow ({ at (1860, row), at (1900, row) });
        d.box (at (2030, row), 260, 150, "Normalise", "keeps the level");
        d.arrow ({ at (2160, row), at (2310, row) });
    }
    d.text ("Out L", { 2130.0f, rowL - 80.0f, 160.0f, 50.0f }, juce::Justification::centredRight, 48.0f, true);
    d.text ("Out R", { 2130.0f, rowR + 30.0f, 160.0f, 50.0f }, juce::Justification::centredRight, 48.0f, true);

    // The lamp watches the output.
    d.arrow ({ at (2240, rowL), at (2240, 470), at (2185, 470) });
    d.arrow ({ at (2240, rowR), at (2240, 530), at (2185, 530) });
    d.box (at (2030, 500), 300, 150, "Lamp", "L-R correlation");
}
} // namespace

int main (int argc, char** argv)
{
    return CommandLineTool::run ("marlune-signal-path", argc, argv, [] (const juce::StringArray& args)
                                 {
        // A leading dash is refused too, so a mistyped option is not taken for a file name.
        if (args.size() != 1 || args[0].startsWith ("-"))
            throw CommandLineTool::Failure { "usage: marlune-signal-path FILE.png", 2 };

        // A relative name is resolved against the working directory; an absolute path is used as
        // it is.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
        Diagram diagram;
        drawSignalPath (diagram);

        if (! diagram.write (file))
            throw CommandLineTool::Failure { "cannot write " + file.getFullPathName() };

        std::cout << file.getFullPathName() << std::endl;
        return 0; });
}
