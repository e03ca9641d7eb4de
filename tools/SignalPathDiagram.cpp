// marlune-signal-path: draws the plug-in's signal path as a block diagram into a PNG, for the
// user manual. Usage: marlune-signal-path FILE.png
#include "JuceCompat.h"

#include <RenderFonts.h>

#include <iostream>

namespace
{
const juce::Colour ink { 0xff202024 };
const juce::Colour boxFill { 0xffeef2fa };
const juce::Colour boxEdge { 0xff1f3f8f };
// box() uses this pair for blocks drawn with the wet flag and the boxFill pair for the others.
const juce::Colour wetFill { 0xfffdf0e2 };
const juce::Colour wetEdge { 0xffb8621b };
const juce::Colour bypassColour { 0xffc62828 };
const juce::Colour noteColour { 0xff55555c };

// The signs are given as UTF-8 bytes inside CharPointer_UTF8, because a juce::String built from a
// plain char pointer expects ASCII.
const juce::String minus { juce::CharPointer_UTF8 ("\xe2\x88\x92") };
const juce::String ellipsis { juce::CharPointer_UTF8 ("\xe2\x80\xa6") };
const juce::String root { juce::CharPointer_UTF8 ("\xe2\x88\x9a") };
const juce::String squared { juce::CharPointer_UTF8 ("\xc2\xb2") };
const juce::String times { juce::CharPointer_UTF8 ("\xc3\x97") };

// Holds the canvas and draws straight into it. Later calls paint over earlier ones, so a tag must
// come after the box it sits on, and write() comes last.
class Diagram
{
public:
    Diagram()
        : image (juce::Image::RGB, 2280, 1060, true)
        , g (image)
    {
        // The font data is compiled into the program, so the picture doesn't depend on installed
        // fonts unless loading gives null, which font() handles.
        regular = juce::Typeface::createSystemTypefaceFor (RenderFonts::SourceSans3Regular_ttf, (size_t) RenderFonts::SourceSans3Regular_ttfSize);
        semiBold = juce::Typeface::createSystemTypefaceFor (RenderFonts::SourceSans3SemiBold_ttf, (size_t) RenderFonts::SourceSans3SemiBold_ttfSize);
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

        const auto lines = juce::StringArray::fromLines (detail);
        const auto textHeight = 44.0f + 36.0f * (float) lines.size();
        auto text = area.withSizeKeepingCentre (width - 20.0f, textHeight);
        g.setColour (ink);
        g.setFont (font (40.0f, true));
        g.drawText (title, text.removeFromTop (44.0f), juce::Justification::centred);
        g.setColour (noteColour);
        g.setFont (font (32.0f));
        // A blank line in the detail still uses up its 36 pixels, which is what keeps the two
        // formulas of the mid / side block apart.
        for (const auto& line : lines)
            g.drawText (line, text.removeFromTop (36.0f), juce::Justification::centred);
    }

    /** A small red tag on a block's corner: this gain is what Bypass moves. */
    void bypassTag (juce::Point<float> corner)
    {
        // The tag is centred on the corner, so it straddles the box's edge: at (1120, 85) it
        // covers y 66 to 104, across a top edge at 85.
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
        // Needs at least two points, and the last two must differ, because the arrowhead's
        // direction is their difference divided by their distance.
        juce::Path line;
        const auto* p = points.begin();
        line.startNewSubPath (*p);
        for (++p; p != points.end(); ++p)
            line.lineTo (*p);

        const auto end = *(points.end() - 1), before = *(points.end() - 2);
        const auto direction = (end - before) / end.getDistanceFrom (before);
        // A quarter turn of the direction gives the axis for the head's width. An arrow pointing
        // right and ending at (780, 150) has direction (1, 0) and normal (0, 1), so the corners of
        // its head are (780, 150), (758, 160) and (758, 140).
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

    // Draws an adder with a radius of 30 pixels, so arrows have to stop or start 30 pixels from
    // its centre to meet the rim. The white fill hides whatever was drawn inside the circle
    // before.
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
        // FileOutputStream opens an existing file at its end, so without the delete the new PNG
        // would be appended to the old bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

private:
    juce::Font font (float height, bool bold = false) const
    {
        const auto& face = bold ? semiBold : regular;
        // If a typeface failed to load, the diagram is still drawn, in the default font.
        return face != nullptr ? JuceCompat::makeFont (face, height) : JuceCompat::makeDefaultFont (height);
    }

    // Must stay declared before g: members are initialised in declaration order, and g is built
    // from the image.
    juce::Image image;
    juce::Graphics g;
    juce::Typeface::Ptr regular, semiBold;
};

// Positions are fixed pixels, and arrow ends are matched to box edges by hand. The direct gain box
// is 360 wide around x = 960, so it runs from 780 to 1140, where the arrow in ends and the arrow
// out starts. Moving or resizing a box means changing its arrows and tag too.
void drawSignalPath (Diagram& d)
{
    // Left and right run along the top and bottom; the widening happens in between.
    constexpr float rowL = 150.0f, rowR = 850.0f, midRow = 390.0f, sideRow = 610.0f;
    const auto at = [] (float x, float y)
    { return juce::Point<float> (x, y); };

    d.text ("In L", { 20.0f, rowL - 30.0f, 110.0f, 60.0f }, juce::Justification::centredLeft, 44.0f, true);
    d.text ("In R", { 20.0f, rowR - 30.0f, 110.0f, 60.0f }, juce::Justification::centredLeft, 44.0f, true);

    // The direct signal, scaled, straight to the sums.
    d.arrow ({ at (120, rowL), at (780, rowL) });
    d.arrow ({ at (120, rowR), at (780, rowR) });
    d.dot (at (190, rowL));
    d.dot (at (190, rowR));
    d.box (at (960, rowL), 360, 130, times + " direct gain", "Intensidad 1" + ellipsis + "10: 0 " + ellipsis + " " + minus + "9 dB");
    d.box (at (960, rowR), 360, 130, times + " direct gain", "Intensidad 1" + ellipsis + "10: 0 " + ellipsis + " " + minus + "9 dB");
    d.bypassTag (at (1120, rowL - 65));
    d.bypassTag (at (1120, rowR + 65));
    d.arrow ({ at (1140, rowL), at (1710, rowL) });
    d.arrow ({ at (1140, rowR), at (1710, rowR) });

    // Two short delays of different length, one per side.
    d.arrow ({ at (190, rowL), at (190, midRow), at (250, midRow) });
    d.arrow ({ at (190, rowR), at (190, sideRow), at (250, sideRow) });
    d.box (at (360, midRow), 220, 120, "Delay", "12 ms", true);
    d.box (at (360, sideRow), 220, 120, "Delay", "23 ms", true);
    d.arrow ({ at (470, midRow), at (540, midRow) });
    d.arrow ({ at (470, sideRow), at (540, sideRow) });

    // Recombined as mid and side, the side scaled by Apertura.
    d.box (at (660, 500), 240, 360, "Mid / side", "mid = (L + R) / 2\n\nside = (L " + minus + " R) / 2", true);
    // Mid goes straight to the next block at y = 390, clear of the side share block, whose top
    // edge is at 610 - 65 = 545.
    d.arrow ({ at (780, midRow), at (1140, midRow) });
    d.arrow ({ at (780, sideRow), at (810, sideRow) });
    d.box (at (960, sideRow), 300, 130, times + " side share", "Apertura: 5 " + ellipsis + " 100 %", true);
    d.arrow ({ at (1110, sideRow), at (1140, sideRow) });
    d.box (at (1260, 500), 240, 360, "Back to L / R", "L = mid + side\n\nR = mid " + minus + " side", true);

    // The widened pair, scaled by Intensidad, joins the direct signal.
    d.arrow ({ at (1380, midRow), at (1420, midRow) });
    d.arrow ({ at (1380, sideRow), at (1420, sideRow) });
    d.box (at (1560, midRow), 280, 130, times + " wet gain", "Intensidad: " + minus + "30 " + ellipsis + " " + minus + "1 dB", true);
    d.box (at (1560, sideRow), 280, 130, times + " wet gain", "Intensidad: " + minus + "30 " + ellipsis + " " + minus + "1 dB", true);
    d.bypassTag (at (1700, midRow - 65));
    d.bypassTag (at (1700, sideRow + 65));
    // The wet line turns towards the outer row and stops at the adder's rim, 30 pixels short of
    // its centre.
    d.arrow ({ at (1700, midRow), at (1740, midRow), at (1740, rowL + 30) });
    d.arrow ({ at (1700, sideRow), at (1740, sideRow), at (1740, rowR - 30) });
    d.sum (at (1740, rowL));
    d.sum (at (1740, rowR));

    // The sum is scaled back so that the level stays about the same at every setting.
    d.arrow ({ at (1770, rowL), at (1830, rowL) });
    d.arrow ({ at (1770, rowR), at (1830, rowR) });
    // With the gains at the top of the knob, direct -9 dB and wet -1 dB, the squares are about
    // 0.126 and 0.794, so the factor is 1 / 0.959 = 1.04. In bypass, direct is 1 and wet 0, which
    // gives exactly 1.
    const auto normalise = times + " 1 / " + root + "(direct" + squared + " + wet" + squared + ")";
    d.box (at (1960, rowL), 260, 130, "Normalise", normalise);
    d.box (at (1960, rowR), 260, 130, "Normalise", normalise);
    d.arrow ({ at (2090, rowL), at (2270, rowL) });
    d.arrow ({ at (2090, rowR), at (2270, rowR) });
    // The labels sit on the outer side of each row, because the lines to the lamp leave on the
    // inner side.
    d.text ("Out L", { 2100.0f, rowL - 80.0f, 170.0f, 50.0f }, juce::Justification::centredRight, 44.0f, true);
    d.text ("Out R", { 2100.0f, rowR + 30.0f, 170.0f, 50.0f }, juce::Justification::centredRight, 44.0f, true);

    // The lamp watches the output.
    d.arrow ({ at (2140, rowL), at (2140, 440) });
    d.arrow ({ at (2140, rowR), at (2140, 560) });
    d.box (at (2000, 500), 260, 110, "Lamp", "L-R correlation");

    const auto bypassNote = "Bypass moves the gains tagged in red: wet to nothing and direct to full, over 20 ms, so the sound crossfades to the untouched signal.";
    const auto rampNote = "Turning a knob glides the gains to their new values (20 ms; the side share 50 ms). A mono track passes through untouched.";
    // The lowest tags end at y = 934, so the notes start below them, and the second one ends at
    // 1044 on a canvas 1060 high.
    d.text (bypassNote, { 20.0f, 950.0f, 2160.0f, 44.0f }, juce::Justification::centredLeft, 32.0f, false, bypassColour);
    d.text (rampNote, { 20.0f, 1000.0f, 2160.0f, 44.0f }, juce::Justification::centredLeft, 32.0f, false, noteColour);
}
} // namespace

int main (int argc, char** argv)
{
    // A leading dash is taken for an option, so -h or --help prints the usage instead of creating
    // a file of that name.
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "usage: marlune-signal-path FILE.png" << std::endl;
        return 2;
    }

    // Declared before the diagram so that it is destroyed after it: JUCE has to stay initialised
    // while fonts and graphics are in use.
    juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile resolves a relative path against the working directory and keeps an absolute
    // one as it is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    Diagram diagram;
    drawSignalPath (diagram);

    if (! diagram.write (file))
    {
        std::cerr << "marlune-signal-path: cannot write " << file.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << file.getFullPathName() << std::endl;
    return 0;
}
