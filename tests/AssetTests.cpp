
/*
 * Checks artwork and fonts compiled into the program as byte arrays, both as raw file bytes and as
 * JUCE decodes them. A table of resources feeds a table of expected picture sizes and formats;
 * small JPEG and PNG parsers read the encoded structure, while a read-only pixel view lets the
 * picture tests measure geometry, colour and transparency. The font tests walk the TrueType table
 * directory and then compare rendered text. The tables are linked by position, so the order of the
 * resource rows matters to the picture list, the font list and the tests that pick a row by
 * number. The last test draws the pictures onto a sheet and writes it to disk.
 */
#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Ties a generated identifier to its original file name and bytes. The pointers are borrowed from
// static storage, so rows can be copied or referenced freely and nothing here frees them.
struct Resource
{
    const char* name;
    const char* fileName;
    const char* data;
    int size;
};

// The resource table, in the order of the generated name lists.
const Resource resources[] = {
    { "background_texture_jpg", "background_texture.jpg", BinaryData::background_texture_jpg, BinaryData::background_texture_jpgSize },
    { "calvenro_logo_png", "calvenro_logo.png", BinaryData::calvenro_logo_png, BinaryData::calvenro_logo_pngSize },
    { "knob_metallic_png", "knob_metallic.png", BinaryData::knob_metallic_png, BinaryData::knob_metallic_pngSize },
    { "panel_trasero_jpg", "panel_trasero.jpg", BinaryData::panel_trasero_jpg, BinaryData::panel_trasero_jpgSize },
    { "advertencia_png", "advertencia.png", BinaryData::advertencia_png, BinaryData::advertencia_pngSize },
    { "SourceSans3Regular_ttf", "SourceSans3-Regular.ttf", BinaryData::SourceSans3Regular_ttf, BinaryData::SourceSans3Regular_ttfSize },
    { "SourceSans3SemiBold_ttf", "SourceSans3-SemiBold.ttf", BinaryData::SourceSans3SemiBold_ttf, BinaryData::SourceSans3SemiBold_ttfSize },
    { "SourceSans3Bold_ttf", "SourceSans3-Bold.ttf", BinaryData::SourceSans3Bold_ttf, BinaryData::SourceSans3Bold_ttfSize },
};

// The encoding a picture must have. The last value differs from plain png only in requiring a pHYs
// chunk, so the tests treat whatever is not jpeg as a PNG.
enum class Format
{
    jpeg,
    png,
    pngWithPhysicalSize
};

struct Picture
{
    // Refers to a row of the resource table instead of copying it, so that table has to be defined
    // first.
    const Resource& resource;
    int width, height;
    Format format;
};

// Expected width, height and format for the first five resource rows. The contact sheet picks from
// this array by index as well, so a reordering must be carried through there.
const Picture pictures[] = {
    { resources[0], 1320, 660, Format::jpeg },
    { resources[1], 1421, 806, Format::png },
    { resources[2], 500, 505, Format::png },
    { resources[3], 1320, 660, Format::jpeg },
    { resources[4], 1320, 660, Format::pngWithPhysicalSize },
};

juce::Image load (const Resource& resource)
{
    // The cache identifies an image by the address of its encoded bytes, so repeated calls for one
    // resource can share a decoded image. This suits static arrays, whose address never changes.
    return juce::ImageCache::getFromMemory (resource.data, resource.size);
}

const juce::uint8* bytes (const Resource& resource)
{
    // Plain char may be signed, in which case a 0xff byte would read as -1 and fail the marker
    // comparisons. The unsigned view avoids that.
    return reinterpret_cast<const juce::uint8*> (resource.data);
}

// Reads four bytes without a bounds check, so the caller must have established that they exist.
// For example, 00 00 05 28 gives 1320.
juce::uint32 bigEndian32 (const juce::uint8* p) { return juce::ByteOrder::bigEndianInt (p); }
// Widened to int from an unsigned short, so lengths and sizes above 32767 stay positive.
int bigEndian16 (const juce::uint8* p) { return (int) juce::ByteOrder::bigEndianShort (p); }

float luminance (juce::Colour c)
{
    // Rec. 709 weights applied to the stored colour components without linearising them first. The
    // weights add up to 1, so black gives 0 and white gives 1, and the thresholds in the tests are
    // on that scale. Alpha plays no part.
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

//==============================================================================
struct JpegFrame
{
    // A marker of 0 doubles as "no frame found", since a real start-of-frame marker is never 0.
    int marker = 0, precision = 0, width = 0, height = 0;
    std::vector<int> samplingFactors; // one byte per component, horizontal << 4 | vertical
};

// The first start-of-frame segment before the scan data, or marker 0 if there is none.
JpegFrame readJpegFrame (const Resource& resource)
{
    const auto* p = bytes (resource);
    const auto size = (size_t) resource.size;
    JpegFrame frame;

    // A JPEG opens with the bytes ff d8. Anything else yields the empty frame, which then fails
    // the caller's marker check.
    if (size < 4 || p[0] != 0xff || p[1] != 0xd8)
        return frame;

    // Walks the segments by their length fields. The size condition guarantees that the two marker
    // bytes and the two length bytes can be read before they are used.
    for (size_t at = 2; at + 4 <= size && p[at] == 0xff;)
    {
        const int marker = p[at + 1];
        const auto length = (size_t) bigEndian16 (p + at + 2);

        // The length counts its own two bytes but not the marker, so a segment ends at at + 2 +
        // length. The walk has to stop at 0xda, because the compressed scan data after it is not a
        // chain of sized segments.
        if (marker == 0xda || at + 2 + length > size)
            break;

        // Start-of-frame markers fill c0 to cf except for three codes with other uses: c4 defines
        // Huffman tables, c8 is reserved and cc sets arithmetic coding conditions.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
        {
            // Skips marker and length. What follows is precision (1 byte), height (2), width (2),
            // component count (1), then three bytes per component. Height comes before width.
            const auto* segment = p + at + 4;
            frame.marker = marker;
            frame.precision = segment[0];
            frame.height = bigEndian16 (segment + 1);
            frame.width = bigEndian16 (segment + 3);

            // The sampling byte is the second of each component's three, after its identifier, so
            // it is found at segment[7], segment[10] and segment[13] for three components.
            for (int i = 0; i < segment[5]; ++i)
                frame.samplingFactors.push_back (segment[6 + i * 3 + 1]);

            return frame;
        }

        // A segment at offset 2 with length 16 puts the next marker at 20. Even a length of 0
        // moves on by two bytes, so the loop ends.
        at += 2 + length;
    }

    return frame;
}

// One chunk of a PNG. The data pointer refers to the resource's own bytes and is neither copied
// nor terminated, so reads must stay within length.
struct PngChunk
{
    juce::String type;
    const juce::uint8* data;
    size_t length;
};

// Lists chunks in file order. A wrong signature gives an empty list, while a chunk that would run
// past the end stops the walk and keeps those already found. Checksums are skipped over, not
// verified.
std::vector<PngChunk> readPngChunks (const Resource& resource)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* p = bytes (resource);
    const auto size = (size_t) resource.size;
    std::vector<PngChunk> chunks;

    if (size < 8 || std::memcmp (p, signature, 8) != 0)
        return chunks;

    // Each chunk carries 12 bytes besides its data: length, type and checksum at four bytes each.
    // The 13-byte IHDR at offset 8 therefore puts the next chunk at 8 + 12 + 13 = 33.
    for (size_t at = 8; at + 12 <= size;)
    {
        const auto length = (size_t) bigEndian32 (p + at);
        if (at + 12 + length > size)
            break;

        // The type has no terminating zero in the file, hence the explicit length of four.
        chunks.push_back ({ juce::String (reinterpret_cast<const char*> (p + at + 4), 4), p + at + 8, length });
        at += 12 + length;
    }

    return chunks;
}

// Returns the first match or nullptr. The result points into the vector passed in, so that vector
// must outlive it and stay unmodified.
const PngChunk* findChunk (const std::vector<PngChunk>& chunks, const char* type)
{
    for (const auto& chunk : chunks)
        if (chunk.type == type)
            return &chunk;

    return nullptr;
}

// The ICC profile inside an iCCP chunk: name, zero, compression method 0, zlib data.
juce::MemoryBlock inflateProfile (const PngChunk& iccp)
{
    const auto* nameEnd = static_cast<const juce::uint8*> (std::memchr (iccp.data, 0, iccp.length));
    // The size test comes before the read of nameEnd[1], so a name that ends on the chunk's last
    // byte is rejected without reading beyond it. A failure returns an empty block, which the
    // caller notices by its size.
    if (nameEnd == nullptr || (size_t) (nameEnd - iccp.data) + 2 > iccp.length || nameEnd[1] != 0)
        return {};

    // Steps over the name, its zero and the method byte: a three-letter name gives offset 5.
    const auto offset = (size_t) (nameEnd - iccp.data) + 2;
    // The stream reads the chunk's bytes in place, without a copy.
    juce::MemoryInputStream compressed (iccp.data + offset, iccp.length - offset, false);
    // The inflater does not own its source, which lives on the stack. Declaring the source first
    // means it is destroyed last.
    juce::GZIPDecompressorInputStream inflater (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryBlock profile;
    inflater.readIntoMemoryBlock (profile);
    return profile;
}

//==============================================================================
/** Pixels of a decoded picture, unpremultiplied. */
class Pixels
{
public:
    // Keeps its own Image handle, which shares the reference-counted pixels, so passing a
    // temporary such as the result of load() is fine.
    explicit Pixels (const juce::Image& imageToRead)
        : image (imageToRead), data (image, juce::Image::BitmapData::readOnly) {}

    // Coordinates must lie inside the picture; callers loop within width() and height() or use
    // fixed points inside it.
    juce::Colour at (int x, int y) const { return data.getPixelColour (x, y); }
    int alpha (int x, int y) const { return at (x, y).getAlpha(); }
    int width() const { return image.getWidth(); }
    int height() const { return image.getHeight(); }

private:
    // Must stay declared before the bitmap view: members are initialised in declaration order, and
    // the view is opened on this one.
    juce::Image image;
    juce::Image::BitmapData data;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pixels)
};

// The area must be non-empty, as its pixel count is the divisor, and must lie inside the picture.
// Right and bottom are exclusive: { 280, 470, 100, 100 } covers columns 280 to 379 and averages
// 10000 pixels.
float meanLuminance (const Pixels& pixels, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += luminance (pixels.at (x, y));

    return (float) (sum / (area.getWidth() * area.getHeight()));
}

// Knob picture geometry the knob drawing relies on.
constexpr double knobCentre = 252.0;

// Measured between pixel indices, so (434, 252) is exactly 182 away. The centre is (252, 252), not
// the middle of the 500 by 505 picture.
double distanceFromKnobCentre (int x, int y)
{
    return std::hypot (x - knobCentre, y - knobCentre);
}
} // namespace

//==============================================================================
TEST (EmbeddedAssets, NamesFileNamesAndSizesFollowTheResourceTable)
{
    // Has to be fatal: the loop below uses the generated count to index the local table, and a
    // longer generated list would run off its end.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (resources));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto& expected = resources[i];
        SCOPED_TRACE (expected.name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], expected.name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], expected.fileName);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (expected.name), expected.fileName);

        // Starts at an impossible size so that a lookup which leaves it untouched is caught.
        int size = -1;
        // Compares addresses, not contents: the lookup by name must return the very same array.
        EXPECT_EQ (BinaryData::getNamedResource (expected.name, size), expected.data);
        EXPECT_EQ (size, expected.size);
        EXPECT_GT (size, 0);
    }
}

TEST (EmbeddedPictures, DecodeToTheirExactPixelSize)
{
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.resource.fileName);
        const auto image = load (picture.resource);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        // JPEG carries no transparency, so an alpha channel is expected for both PNG formats and
        // must be absent otherwise.
        EXPECT_EQ (image.hasAlphaChannel(), picture.format != Format::jpeg);
    }
}

TEST (EmbeddedPictures, JpegsAreProgressiveEightBitWithFullResolutionChroma)
{
    for (const auto& picture : pictures)
    {
        if (picture.format != Format::jpeg)
            continue;

        SCOPED_TRACE (picture.resource.fileName);
        const auto frame = readJpegFrame (picture.resource);
        // A stream the parser could not follow arrives here as marker 0 and fails too.
        EXPECT_EQ (frame.marker, 0xc2) << "expected a progressive (SOF2) frame";
        EXPECT_EQ (frame.precision, 8);
        EXPECT_EQ (frame.width, picture.width);
        EXPECT_EQ (frame.height, picture.height);
        // 0x11 is a factor of 1 both across and down. Equal factors for all three components mean
        // no chroma reduction; with 4:2:0 the first would typically be 0x22.
        EXPECT_EQ (frame.samplingFactors, (std::vector<int> { 0x11, 0x11, 0x11 }));
    }
}

TEST (EmbeddedPictures, PngsAreEightBitRgbaWithAnSrgbProfile)
{
    for (const auto& picture : pictures)
    {
        if (picture.format == Format::jpeg)
            continue;

        SCOPED_TRACE (picture.resource.fileName);
        const auto chunks = readPngChunks (picture.resource);
        ASSERT_FALSE (chunks.empty());
        ASSERT_EQ (chunks.front().type, "IHDR");
        // Guards the fixed reads below, which go up to header[9]: width in bytes 0 to 3, height in
        // 4 to 7, then bit depth and colour type.
        ASSERT_EQ (chunks.front().length, 13u);

        const auto* header = chunks.front().data;
        EXPECT_EQ ((int) bigEndian32 (header), picture.width);
        EXPECT_EQ ((int) bigEndian32 (header + 4), picture.height);
        EXPECT_EQ (header[8], 8) << "bit depth";
        EXPECT_EQ (header[9], 6) << "colour type: RGB with alpha";
        // The parser drops a chunk that is cut off, so ending on IEND also shows that the walk
        // reached the closing chunk.
        EXPECT_EQ (chunks.back().type, "IEND");

        const auto* iccp = findChunk (chunks, "iCCP");
        ASSERT_NE (iccp, nullptr);
        const auto profile = inflateProfile (*iccp);
        // An ICC profile starts with a 128-byte header and a 4-byte tag count. This minimum also
        // covers the fixed offsets read below.
        ASSERT_GE (profile.getSize(), 132u);
        const auto* icc = static_cast<const juce::uint8*> (profile.getData());
        EXPECT_EQ (bigEndian32 (icc), (juce::uint32) profile.getSize()) << "profile size field";
        EXPECT_EQ (std::memcmp (icc + 16, "RGB ", 4), 0) << "data colour space";
        EXPECT_EQ (std::memcmp (icc + 36, "acsp", 4), 0) << "profile signature";
        // The size is passed explicitly because the profile holds zero bytes, at which a plain C
        // string would end.
        EXPECT_NE (std::string (static_cast<const char*> (profile.getData()), profile.getSize()).find ("sRGB"), std::string::npos)
            << "profile description";

        const auto* physicalSize = findChunk (chunks, "pHYs");
        // Works both ways: the chunk must be present in the one format and absent from the other
        // PNGs.
        EXPECT_EQ (physicalSize != nullptr, picture.format == Format::pngWithPhysicalSize);
    }
}

//==============================================================================
TEST (KnobPicture, DiscIsOpaqueToRadius228ThenFadesOutBy234)
{
    const Pixels knob (load (resources[2]));
    ASSERT_EQ (knob.width(), 500);
    double fadeNear = 0.0, fadeFar = 0.0;
    int nearCount = 0, farCount = 0;

    for (int y = 0; y < knob.height(); ++y)
    {
        for (int x = 0; x < knob.width(); ++x)
        {
            const auto d = distanceFromKnobCentre (x, y);
            const auto a = knob.alpha (x, y);

            // Distances between 228 and 234 meet neither alpha assertion, which leaves room for
            // the soft edge measured further down.
            if (d <= 228.0)
            {
                ASSERT_EQ (a, 255) << "at " << x << ", " << y;
            }
            // The limits 18 and 486 are 252 - 234 and 252 + 234, the square around the same
            // circle.
            if (d >= 234.0 || x < 18 || x > 486 || y < 18 || y > 486)
            {
                ASSERT_EQ (a, 0) << "at " << x << ", " << y;
            }

            // Two thin rings inside the fade, each half a pixel clear of its nearer end, are
            // averaged separately to show that alpha falls outwards.
            if (d > 228.5 && d < 230.0)
            {
                fadeNear += a;
                ++nearCount;
            }
            else if (d > 232.0 && d < 233.5)
            {
                fadeFar += a;
                ++farCount;
            }
        }
    }

    fadeNear /= nearCount;
    fadeFar /= farCount;
    // Averages are in alpha units from 0 to 255.
    EXPECT_GT (fadeNear, 150.0) << "the edge starts nearly opaque";
    EXPECT_LT (fadeFar, 60.0) << "and is nearly gone a pixel before 234";
    EXPECT_GT (fadeFar, 0.0) << "the edge is soft, not cut";
}

TEST (KnobPicture, OutermostFivePixelsFormADarkerRim)
{
    const Pixels knob (load (resources[2]));
    double rim = 0.0, face = 0.0;
    int rimCount = 0, faceCount = 0;

    for (int y = 0; y < knob.height(); ++y)
    {
        for (int x = 0; x < knob.width(); ++x)
        {
            const auto d = distanceFromKnobCentre (x, y);
            // The rim ring stays within radius 228, where the disc is fully opaque, so the fade
            // cannot affect it. The face ring ends at 160, short of the position mark, whose inner
            // edge is near 182 - 15.5 = 166.5.
            if (d >= 223.5 && d <= 227.5)
            {
                rim += luminance (knob.at (x, y));
                ++rimCount;
            }
            else if (d >= 120.0 && d <= 160.0)
            {
                face += luminance (knob.at (x, y));
                ++faceCount;
            }
        }
    }

    rim /= rimCount;
    face /= faceCount;
    EXPECT_GT (face, 0.6) << "light aluminium face";
    // Relative to the measured face: a face of 0.7 requires a rim below 0.49.
    EXPECT_LT (rim, face * 0.7) << "rim " << rim << ", face " << face;
}

// Takes the centroid and area of the dark pixels to get the mark's position and size, then scans
// again to prove they form one blob. The radius limit of 210 keeps the dark rim out of both scans.
TEST (KnobPicture, PositionMarkIsCentred182PixelsOutAt218Point76Degrees)
{
    const Pixels knob (load (resources[2]));
    double sumX = 0.0, sumY = 0.0;
    int count = 0;

    // The mark is the only dark area of the face.
    for (int y = 0; y < knob.height(); ++y)
        for (int x = 0; x < knob.width(); ++x)
            if (distanceFromKnobCentre (x, y) < 210.0 && luminance (knob.at (x, y)) < 0.45f)
            {
                sumX += x;
                sumY += y;
                ++count;
            }

    // Protects the divisions below from a zero count.
    ASSERT_GT (count, 0);
    const auto cx = sumX / count, cy = sumY / count;
    // Treats the count as the area of a circle and solves for the diameter: 755 pixels give about
    // 31.
    const auto diameter = 2.0 * std::sqrt (count / juce::MathConstants<double>::pi);
    const auto distance = std::hypot (cx - knobCentre, cy - knobCentre);
    // Swapped arguments and a flipped y make 0 degrees point up, with angles growing clockwise. At
    // (139, 395) the offsets are -113 across and -143 up, giving about -141.7, which becomes 218.3
    // once 360 is added.
    auto angle = juce::radiansToDegrees (std::atan2 (cx - knobCentre, knobCentre - cy));
    if (angle < 0.0)
        angle += 360.0;

    // Placed exactly at the angle the knob drawing assumes, which puts its centre
    // within a pixel and a half of pixel (139, 395).
    EXPECT_NEAR (cx, 139.0, 2.0);
    EXPECT_NEAR (cy, 395.0, 2.0);
    EXPECT_NEAR (distance, 182.0, 1.0);
    EXPECT_NEAR (angle, 218.76, 0.3);
    EXPECT_NEAR (diameter, 31.0, 2.0);

    // A single round blob: every dark pixel lies within the mark's radius.
    for (int y = 0; y < knob.height(); ++y)
        for (int x = 0; x < knob.width(); ++x)
            if (distanceFromKnobCentre (x, y) < 210.0 && luminance (knob.at (x, y)) < 0.45f)
            {
                // Needs the finished centroid, hence the second pass. The extra 1.5 pixels allow
                // for an uneven edge: a diameter of 31 accepts distances below 17.
                ASSERT_LT (std::hypot (x - cx, y - cy), diameter * 0.5 + 1.5) << "stray dark pixel at " << x << ", " << y;
            }
}

//==============================================================================
TEST (WarningPicture, MarginsAreClearAndTheVeilIsHalfOpaqueWhite)
{
    const Pixels warning (load (resources[4]));
    // Right and bottom are exclusive, so the veil covers columns 160 to 1159 and rows 32 to 626.
    const auto veil = juce::Rectangle<int>::leftTopRightBottom (160, 32, 1160, 627);
    // The card and its shadow, generously: the veil shows unmixed outside this.
    const auto cardAndShadow = juce::Rectangle<int>::leftTopRightBottom (285, 152, 1035, 507).expanded (70);

    for (int y = 0; y < warning.height(); ++y)
    {
        for (int x = 0; x < warning.width(); ++x)
        {
            const auto c = warning.at (x, y);

            // Splits the picture into three zones. The excluded middle, after expansion by 70,
            // spans x 215 to 1104 and y 82 to 576 and is not judged here.
            if (! veil.contains (x, y))
            {
                ASSERT_EQ (c.getAlpha(), 0) << "margin at " << x << ", " << y;
            }
            else if (! cardAndShadow.contains (x, y))
            {
                // Half of 255 rounds to 128; the tolerance of 2 absorbs rounding.
                ASSERT_NEAR (c.getAlpha(), 128, 2) << "veil at " << x << ", " << y;
                ASSERT_GE (juce::jmin (c.getRed(), c.getGreen(), c.getBlue()), 250) << "veil at " << x << ", " << y;
            }
        }
    }
}

TEST (WarningPicture, NearlyOpaqueCardWithShadowAndTriangle)
{
    const Pixels warning (load (resources[4]));

    // The card is where the picture is nearly opaque: the card itself over the veil.
    juce::Rectangle<int> card;
    // Grows a bounding box one pixel at a time. The threshold of 235 separates the card, at about
    // 249, from the veil, at about 128. If nothing qualifies the box stays at zero and the
    // position checks fail.
    for (int y = 0; y < warning.height(); ++y)
        for (int x = 0; x < warning.width(); ++x)
            if (warning.alpha (x, y) >= 235)
                card = card.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : card.getUnion ({ x, y, 1, 1 });

    EXPECT_NEAR (card.getX(), 285, 3);
    EXPECT_NEAR (card.getY(), 152, 3);
    // Subtracting 1 turns the exclusive right edge into the last column that belongs to the card;
    // the bottom works alike.
    EXPECT_NEAR (card.getRight() - 1, 1034, 3);
    EXPECT_NEAR (card.getBottom() - 1, 506, 3);

    const auto plain = warning.at (300, 330);
    // 0.95 + 0.05 * 0.5 = 0.975, and 0.975 * 255 is about 249.
    EXPECT_NEAR (plain.getAlpha(), 249, 4) << "95 % card over the 50 % veil";
    EXPECT_TRUE (plain.getRed() > 190 && plain.getRed() < 245 && std::abs (plain.getRed() - plain.getBlue()) < 8) << "light grey";

    // The shadow falls to the lower right only.
    EXPECT_GT (warning.alpha (1045, 330), warning.alpha (274, 330) + 20);
    // The paired points sit 11 pixels outside opposite card edges, such as 506 + 11 = 517 and 152
    // - 11 = 141, so only the direction of the shadow can tell them apart.
    EXPECT_GT (warning.alpha (660, 517), warning.alpha (660, 141) + 20);
    EXPECT_LT (luminance (warning.at (1045, 330)), luminance (warning.at (274, 330)));

    // A yellow triangle centred in the upper part of the card.
    double sumX = 0.0, sumY = 0.0;
    int yellow = 0;
    // Searches only the card box measured above, so this part depends on that scan having
    // succeeded.
    for (int y = card.getY(); y < card.getBottom(); ++y)
        for (int x = card.getX(); x < card.getRight(); ++x)
            if (const auto c = warning.at (x, y); c.getRed() > 220 && c.getGreen() > 160 && c.getBlue() < 90)
            {
                sumX += x;
                sumY += y;
                ++yellow;
            }

    // Rules out a few stray pixels and also keeps the divisions below from dividing by zero.
    ASSERT_GT (yellow, 3000);
    EXPECT_NEAR (sumX / yellow, 660.0, 2.0);
    // y grows downwards, so a smaller value means the upper half of the card.
    EXPECT_LT (sumY / yellow, card.getCentreY());
}

TEST (LogoPicture, WhiteArtworkOnAMostlyTransparentGround)
{
    const Pixels logo (load (resources[1]));
    int clear = 0;

    for (int y = 0; y < logo.height(); ++y)
    {
        for (int x = 0; x < logo.width(); ++x)
        {
            const auto c = logo.at (x, y);
            // Faint pixels with alpha 1 to 32 are neither counted nor colour-checked. Decoded
            // images store premultiplied 8-bit channels, so at alpha 10 one stored step is about
            // 25 levels after unpremultiplying, too coarse for a limit of 245.
            if (c.getAlpha() == 0)
                ++clear;
            else if (c.getAlpha() > 32)
            {
                ASSERT_GE (juce::jmin (c.getRed(), c.getGreen(), c.getBlue()), 245) << "at " << x << ", " << y;
            }
        }
    }

    const auto clearShare = clear / (double) (logo.width() * logo.height());
    // Accepts 77.5 to 80.5 percent of all pixels as fully clear.
    EXPECT_NEAR (clearShare, 0.79, 0.015);
}

TEST (BackgroundPicture, DarkerDiagonalBandAndWhiteTitle)
{
    const Pixels background (load (resources[0]));

    // The band runs from the lower left to the upper right through the middle.
    const auto onBand = (meanLuminance (background, { 280, 470, 100, 100 }) + meanLuminance (background, { 940, 140, 100, 100 })) * 0.5f;
    // The comparison patches lie in the other two corners, upper left and lower right. Averaging a
    // pair on each side keeps one patch from deciding the result.
    const auto offBand = (meanLuminance (background, { 150, 150, 100, 100 }) + meanLuminance (background, { 1070, 410, 100, 100 })) * 0.5f;
    // A ratio, not an absolute level: the band must be at least a fifth darker than its
    // surroundings.
    EXPECT_LT (onBand, offBand * 0.8f);

    const auto face = background.at (660, 330);
    EXPECT_GT (face.getBlue(), face.getRed() + 10) << "indigo";
    EXPECT_LT (luminance (face), 0.2f) << "dark";

    // MARLUNE in white across the middle of the header band.
    int white = 0;
    // The window is 440 by 79 pixels, 34760 in all, so the limit of 2000 asks for roughly 6
    // percent near-white.
    for (int y = 47; y < 126; ++y)
        for (int x = 440; x < 880; ++x)
            white += luminance (background.at (x, y)) > 0.9f ? 1 : 0;

    EXPECT_GT (white, 2000);
}

//==============================================================================
TEST (ImageCache, LoadingTwiceSharesOneDecodedImage)
{
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.resource.fileName);
        const auto first = load (picture.resource);
        const auto second = load (picture.resource);
        ASSERT_TRUE (first.isValid());

        const juce::Image::BitmapData a (first, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (second, juce::Image::BitmapData::readOnly);
        // Compares pixel addresses, not values: two separate decodes would look the same but live
        // in different memory. Both handles are still held here, so the storage cannot have been
        // freed and reused in between.
        EXPECT_EQ (a.data, b.data);
    }
}

namespace
{
using Bytes = std::vector<char>;

// Gives at most the requested number of bytes, clamped to the resource size. The copy can be
// damaged without touching the embedded data, and its different address stops the cache from
// answering with the intact picture.
Bytes copyOf (const Resource& resource, size_t length)
{
    return Bytes (resource.data, resource.data + juce::jmin (length, (size_t) resource.size));
}

// The label names the failing case in the test output. The buffers stay alive together in the
// vector, so each non-empty one has its own address in the cache lookup.
void expectInvalidImages (const std::vector<std::pair<const char*, Bytes>>& cases)
{
    for (const auto& [what, data] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_FALSE (juce::ImageCache::getFromMemory (data.data(), (int) data.size()).isValid());
    }
}
} // namespace

TEST (ImageCache, DamagedPngGivesAnInvalidImage)
{
#if ! JUCE_INCLUDE_PNGLIB_CODE
    // With the system's libpng, JUCE's PNG error callback returns instead of jumping
    // back, so libpng's first error crashes the process; JUCE's bundled libpng is fine.
    GTEST_SKIP() << "JUCE built against the system libpng cannot survive a damaged PNG";
#endif

    auto badHeader = copyOf (resources[2], (size_t) resources[2].size);
    // The 8-byte signature, 4-byte length and 4-byte type put the width at offset 16 and the
    // height at 20. Filling both with ff exceeds the PNG limit of 2^31 - 1.
    std::fill (badHeader.begin() + 16, badHeader.begin() + 24, '\xff'); // IHDR width and height

    // IHDR ends at byte 33, so a cut at 40 keeps a complete header but leaves only seven bytes of
    // what follows.
    expectInvalidImages ({
        { "PNG header with impossible size", badHeader },
        { "PNG cut short after its header", copyOf (resources[2], 40) },
    });
}

//==============================================================================
namespace
{
// Pairs a font resource with the style name its typeface should report; the comparison ignores
// case.
struct FontCase
{
    const Resource& resource;
    const char* style;
};

// Must run from lightest to heaviest, since the drawing test expects each entry to lay down more
// ink than the one before.
const FontCase fonts[] = {
    { resources[5], "Regular" },
    { resources[6], "Semibold" },
    { resources[7], "Bold" },
};

// Draws on a cleared one-channel image, so each pixel simply holds glyph coverage. The software
// image type keeps the pixels in ordinary memory for the comparisons below. The text baseline is
// at y = 48.
juce::Image renderText (const juce::Font& font)
{
    juce::Image image (juce::Image::SingleChannel, 640, 64, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawSingleLineText ("Intensidad Apertura 0123456789", 4, 48);
    return image;
}

// Expresses coverage as a number of fully covered pixels: two pixels at alpha 128 add up to about
// 1.
double ink (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += data.getPixelColour (x, y).getAlpha();

    return sum / 255.0;
}

// Both images must share size and format, because only the first one's dimensions are used. Each
// line is compared over its visible pixels, leaving out any padding at its end.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}
} // namespace

TEST (EmbeddedFonts, AreTrueTypeSourceSans3WithAThousandUnitsPerEm)
{
    for (const auto& font : fonts)
    {
        SCOPED_TRACE (font.resource.fileName);
        const auto* p = bytes (font.resource);
        // This version number marks TrueType outlines; an OpenType font with CFF outlines starts
        // with "OTTO" instead.
        ASSERT_EQ (bigEndian32 (p), 0x00010000u) << "TrueType outlines";

        const auto tables = bigEndian16 (p + 4);
        bool hasGlyf = false;
        int unitsPerEm = 0;

        for (int i = 0; i < tables; ++i)
        {
            // The directory follows a 12-byte header, with 16 bytes per entry: tag, checksum,
            // offset and length. Entry 2, for example, starts at 12 + 32 = 44.
            const auto* entry = p + 12 + i * 16;
            const auto offset = bigEndian32 (entry + 8);
            // Fatal, so a table reaching beyond the file stops the test before the head table is
            // read.
            ASSERT_LE (offset + bigEndian32 (entry + 12), (juce::uint32) font.resource.size);

            hasGlyf = hasGlyf || std::memcmp (entry, "glyf", 4) == 0;
            // The units-per-em field lies 18 bytes into the head table.
            if (std::memcmp (entry, "head", 4) == 0)
                unitsPerEm = bigEndian16 (p + offset + 18);
        }

        EXPECT_TRUE (hasGlyf);
        EXPECT_EQ (unitsPerEm, 1000);
    }
}

TEST (EmbeddedFonts, EachCreatesItsTypefaceAndDrawsUnlikeTheDefaultFace)
{
    // Reference drawing for spotting a silent fallback: text that matches the default face would
    // mean the embedded font was not used.
    const auto defaultText = renderText (juce::Font (40.0f));
    double previousInk = 0.0;

    for (const auto& font : fonts)
    {
        SCOPED_TRACE (font.resource.fileName);
        const auto typeface = juce::Typeface::createSystemTypefaceFor (font.resource.data, (size_t) font.resource.size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Source Sans 3");
        EXPECT_TRUE (typeface->getStyle().equalsIgnoreCase (font.style)) << typeface->getStyle();

        const auto text = renderText (juce::Font (typeface).withHeight (40.0f));
        EXPECT_GT (ink (text), 500.0);
        EXPECT_FALSE (samePixels (text, defaultText));

        // Regular, SemiBold, Bold: each weight lays down more ink than the last.
        EXPECT_GT (ink (text), previousInk * 1.05);
        // Starts at 0 and carries over, so the first font only has to draw something, while later
        // ones need over 5 percent more: after 1000, more than 1050.
        previousInk = ink (text);
    }
}

//==============================================================================
// Not a check of its own: writes all five pictures onto one sheet in the build
// folder, for a person to look at the artwork as the plug-in decodes it.
TEST (ArtworkContactSheet, IsWrittenToTheBuildFolder)
{
    // Two rows give a height of 28 + 2 * (330 + 34 + 28) = 812. Pictures are scaled to the row
    // height, and the wider second row ends at about x = 1653, inside the 1720 available.
    constexpr int gap = 28, rowHeight = 330, captionHeight = 34;
    constexpr int width = 1720, height = gap + 2 * (rowHeight + captionHeight + gap);
    juce::Image sheet (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);

    // A dark checkerboard shows where the pictures are transparent.
    for (int y = 0; y < height; y += 16)
        for (int x = 0; x < width; x += 16)
        {
            // The parity of the tile's diagonal picks the shade, so (0, 0) and (16, 0) differ
            // while (16, 16) matches the first.
            g.setColour (((x + y) / 16) % 2 == 0 ? juce::Colour (0xff26262a) : juce::Colour (0xff323237));
            g.fillRect (x, y, 16, 16);
        }

    const auto typeface = juce::Typeface::createSystemTypefaceFor (resources[5].data, (size_t) resources[5].size);
    g.setFont (juce::Font (typeface).withHeight (22.0f));

    // Indices into the picture table; -1 fills the unused place in the shorter row and is skipped.
    const int rows[][3] = { { 0, 3, -1 }, { 4, 1, 2 } };
    for (int row = 0; row < 2; ++row)
    {
        auto x = gap;
        const auto y = gap + row * (rowHeight + captionHeight + gap);

        for (auto index : rows[row])
        {
            if (index < 0)
                continue;

            const auto& picture = pictures[index];
            const auto image = load (picture.resource);
            ASSERT_TRUE (image.isValid());

            // Keeps the aspect ratio: the 500 by 505 knob becomes 327 wide at height 330.
            const auto w = juce::roundToInt (rowHeight * image.getWidth() / (double) image.getHeight());
            g.drawImage (image, { (float) x, (float) y, (float) w, (float) rowHeight });
            g.setColour (juce::Colours::white);
            g.drawText (juce::String (picture.resource.fileName) + "  " + juce::String (image.getWidth()) + " x "
                            + juce::String (image.getHeight()) + ", " + juce::String (picture.resource.size) + " bytes",
                        x,
                        y + rowHeight + 4,
                        w + gap,
                        captionHeight - 4,
                        juce::Justification::centredLeft);
            x += w + gap;
        }
    }

    const juce::File file (MARLUNE_CONTACT_SHEET);
    // A JUCE file output stream appends to an existing file, so the old sheet has to go first;
    // otherwise its bytes would remain at the front.
    file.deleteFile();
    {
        // The enclosing braces destroy the stream, which flushes and closes it before the file is
        // read back.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }

    const auto written = juce::ImageFileFormat::loadFrom (file);
    // A failed load gives a null image of width 0, so the size checks also cover an unreadable
    // file.
    EXPECT_EQ (written.getWidth(), width);
    EXPECT_EQ (written.getHeight(), height);
}
