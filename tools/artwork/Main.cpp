// Renders the plug-in's pictures as lossless PNGs; scripts/build/make-artwork.sh encodes
// them into the final files in assets/.
//
//   marlune-artwork <fonts folder> <output folder>

#include "ArtworkPainter.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// A null pointer stands for a file that could not be read; main tests all three faces together
// once they are loaded.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream opens an existing file at its end, so without the deletion a second run
    // would append a new PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Gives a share from 0 to 1 and counts only pixels whose alpha is exactly 0; a faint shadow or a
// soft edge does not count. In a 1320 x 660 picture, 435600 clear pixels out of 871200 give 0.5,
// which main prints as 50.0 %. The image must have at least one pixel.
double transparentShare (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int clear = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            clear += data.getPixelColour (x, y).getAlpha() == 0 ? 1 : 0;

    return clear / (double) (image.getWidth() * image.getHeight());
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: marlune-artwork <fonts folder> <output folder>\n";
        return 2;
    }

    // Keeps JUCE set up until main returns. The variable shares the namespace's name without
    // hiding it, since a name before :: is never taken for a variable.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto fonts = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

    auto regular = loadTypeface (fonts.getChildFile ("SourceSans3-Regular.ttf"));
    auto semiBold = loadTypeface (fonts.getChildFile ("SourceSans3-SemiBold.ttf"));
    auto bold = loadTypeface (fonts.getChildFile ("SourceSans3-Bold.ttf"));

    if (regular == nullptr || semiBold == nullptr || bold == nullptr)
    {
        std::cerr << "marlune-artwork: Source Sans 3 not found in " << fonts.getFullPathName() << " (run scripts/build/fetch-fonts.sh)\n";
        return 1;
    }

    if (! output.createDirectory())
    {
        std::cerr << "marlune-artwork: cannot create " << output.getFullPathName() << "\n";
        return 1;
    }

    const ArtworkPainter painter (regular, semiBold, bold);
    // All five pictures are painted before the first is written. The first name in each pair
    // becomes the file name, and a failed write ends the loop with the earlier files left in
    // place.
    const std::pair<const char*, juce::Image> pictures[] = {
        { "background_texture", painter.paintBackground() },
        { "calvenro_logo", painter.paintLogo() },
        { "knob_metallic", painter.paintKnob() },
        { "panel_trasero", painter.paintRearPanel() },
        { "advertencia", painter.paintWarning() },
    };

    for (const auto& [name, image] : pictures)
    {
        const auto file = output.getChildFile (juce::String (name) + ".png");
        if (! writePng (image, file))
        {
            std::cerr << "marlune-artwork: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << name << ": " << image.getWidth() << " x " << image.getHeight();
        if (image.hasAlphaChannel())
            std::cout << ", " << juce::String (100.0 * transparentShare (image), 1) << " % fully transparent";
        std::cout << "\n";
    }

    return 0;
}
