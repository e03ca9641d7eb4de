/*
 * Lays out and paints the whole panel in fixed 1320 x 660 units and switches it between front,
 * rear and stereo warning. Three flags, showingRear, stereoWarning and hasUpdate, together decide
 * what is painted, which children are visible and what a press does; the methods that change them
 * refresh the children and repaint. paint then copies a cached image, which updateStaticLayer
 * redraws through paintStaticLayer and paintPanel once the scale or a flag differs from what it
 * was made for. resized computes the logo and notice rectangles that painting, presses and the
 * tooltip share, so it has to run before them.
 */
#include "editor/QyxCanvas.h"

#include "processor/MarluneAudioProcessor.h"
#include "processor/ParameterIDs.h"
#include "update/DownloadAddress.h"

#include <BinaryData.h>

namespace
{
// The editor gives the panel these same bounds from its own constants. Keep both pairs equal: the
// editor's scale factor is computed from its own width, and with equal sizes its setBounds causes
// no second layout.
constexpr int designWidth = 1320;
constexpr int designHeight = 660;

constexpr float frameInset = 26.4f;
constexpr float outerCornerRadius = 47.5f;
// The outer radius less the frame's width, 47.5 - 26.4 = 21.1, which makes the two rounded corners
// concentric and the frame equally wide all the way round.
constexpr float innerCornerRadius = 21.1f;
constexpr float bevelInset = 1.98f;
constexpr float bevelThickness = 2.64f;
constexpr float innerEdgeThickness = 3.17f;
constexpr float logoWidth = 191.0f;
constexpr float noticeHeight = 64.0f;
constexpr float noticeTextMargin = 16.0f;
constexpr float noticeFontHeight = 32.0f;

// The smallest logo reduction kept: the logo is 38 pixels wide in the smallest window.
constexpr int smallestLogoReduction = 32;

// Screws sit this far inside the inner area's corners.
constexpr float screwInset = 26.4f;

const juce::Colour frameColour { 0xff262628 };
const juce::Colour backdropColour { 0xff1c1c1e };
const juce::Colour bevelColour { 0x29ffffff };
const juce::Colour innerEdgeColour { 0x8c000000 };
// Alpha 0xe0 is about 88 %, so the rear picture still shows faintly through the strip.
const juce::Colour noticeColour { 0xe0ff0000 };
const juce::Colour updateLogoColour { 0xffff0000 };

const juce::String updateTooltip { "Actualizacion disponible" };
const juce::String updateNotice { "Hay una actualizacion disponible. Haz click para actualizar." };

// The area inside the frame: 1267.2 x 607.2 at design size. A panel narrower or lower than two
// insets gives an empty area, not a negative one.
juce::Rectangle<float> innerArea (float width, float height)
{
    return { frameInset,
             frameInset,
             juce::jmax (0.0f, width - 2.0f * frameInset),
             juce::jmax (0.0f, height - 2.0f * frameInset) };
}

juce::Typeface::Ptr loadTypeface (QyxCanvas::Assets::Bytes font)
{
    // JUCE 7's FreeType typeface crashes on bytes it cannot open, so an absent
    // font is never handed to it.
    if (font.data == nullptr || font.size <= 0)
        return {};

    return juce::Typeface::createSystemTypefaceFor (font.data, (size_t) font.size);
}

juce::Image loadImage (QyxCanvas::Assets::Bytes picture)
{
    // The cache identifies a picture by the address of its bytes, so panels built from the same
    // bytes share one decoded image while it stays cached.
    return juce::ImageCache::getFromMemory (picture.data, picture.size);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float angle)
{
    constexpr float diameter = 40.6f;
    constexpr float slotHalfLength = 12.18f;

    juce::Graphics::ScopedSaveState state (g);
    // Rotating the context before anything is drawn turns the gradient's highlight along with the
    // slots. The angle is in radians: 0.4 is about 23 degrees clockwise.
    g.addTransform (juce::AffineTransform::rotation (angle, centre.x, centre.y));

    const auto head = juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5a5d),
                                             centre.translated (-8.12f, -8.12f),
                                             juce::Colour (0xff101010),
                                             centre.translated (10.15f, 10.15f),
                                             true));
    g.fillEllipse (head);

    g.setColour (juce::Colour (0x99000000));
    g.drawEllipse (head, 2.1f);

    g.setColour (juce::Colour (0xb2000000));
    g.drawLine (centre.x - slotHalfLength, centre.y, centre.x + slotHalfLength, centre.y, 2.64f);
    g.drawLine (centre.x, centre.y - slotHalfLength, centre.x, centre.y + slotHalfLength, 2.64f);
}
} // namespace

QyxCanvas::Assets QyxCanvas::Assets::embedded()
{
    Assets assets;
    assets.regularFont = { BinaryData::SourceSans3Regular_ttf, BinaryData::SourceSans3Regular_ttfSize };
    assets.semiBoldFont = { BinaryData::SourceSans3SemiBold_ttf, BinaryData::SourceSans3SemiBold_ttfSize };
    assets.boldFont = { BinaryData::SourceSans3Bold_ttf, BinaryData::SourceSans3Bold_ttfSize };
    assets.background = { BinaryData::background_texture_jpg, BinaryData::background_texture_jpgSize };
    assets.logo = { BinaryData::calvenro_logo_png, BinaryData::calvenro_logo_pngSize };
    assets.knob = { BinaryData::knob_metallic_png, BinaryData::knob_metallic_pngSize };
    assets.rear = { BinaryData::panel_trasero_jpg, BinaryData::panel_trasero_jpgSize };
    assets.warning = { BinaryData::advertencia_png, BinaryData::advertencia_pngSize };
    return assets;
}

QyxCanvas::QyxCanvas (MarluneAudioProcessor& processor)
    : QyxCanvas (processor, Assets::embedded())
{
}

// Fonts and pictures are loaded first because the controls set up below take their typefaces from
// them, and the layout at the end needs the logo's proportions.
QyxCanvas::QyxCanvas (MarluneAudioProcessor& processor, const Assets& assets)
    : processorRef (processor)
    , correlationLed (processor)
{
    regularTypeface = loadTypeface (assets.regularFont);
    semiBoldTypeface = loadTypeface (assets.semiBoldFont);
    boldTypeface = loadTypeface (assets.boldFont);

    backgroundImage = loadImage (assets.background);
    logoImage = loadImage (assets.logo);
    knobImage = loadImage (assets.knob);
    rearImage = loadImage (assets.rear);
    warningImage = loadImage (assets.warning);

    // A logo 400 pixels wide yields reductions of 200, 100 and 50; the next would be 25, below the
    // limit of 32, so the loop ends. An invalid picture yields none, and painting then has no logo
    // to draw.
    for (auto picture = logoImage; picture.isValid() && picture.getWidth() / 2 >= smallestLogoReduction;)
    {
        // Halving makes each pixel the plain average of four.
        picture = picture.rescaled (picture.getWidth() / 2, picture.getHeight() / 2, juce::Graphics::mediumResamplingQuality);
        logoReductions.push_back (picture);
    }

    knobLookAndFeel.scaleTypeface = regularTypeface;
    knobLookAndFeel.knobFaceImage = knobImage;

    auto& tree = processorRef.parameters;

    const auto addKnob = [this, &tree] (juce::Slider& knob,
                                        juce::Label& caption,
                                        const juce::String& text,
                                        const juce::ParameterID& parameter,
                                        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setLookAndFeel (&knobLookAndFeel);
        // The caption is a separate label and the knob has no text box, so the title is what gives
        // the slider itself a name for screen readers.
        knob.setTitle (text);
        addAndMakeVisible (knob);

        caption.setText (text, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centredTop);
        caption.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));

        if (semiBoldTypeface != nullptr)
            caption.setFont (juce::Font (semiBoldTypeface).withHeight (52.8f));

        addAndMakeVisible (caption);

        // Attaching takes over the parameter's range and current value, so it comes after the
        // slider's own setup. In the class each attachment is declared after its control and is
        // therefore destroyed before it, while the control it listens to still exists.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameter.getParamID(), knob);
    };

    addKnob (intensitySlider, intensityLabel, "Intensidad", ParameterIDs::intensity, intensityAttachment);
    addKnob (aperturaSlider, aperturaLabel, "Apertura", ParameterIDs::apertura, aperturaAttachment);

    // The attachment follows the button's toggle state, so a click has to flip that state for the
    // bypass parameter to change.
    bypassButton.setClickingTogglesState (true);

    if (boldTypeface != nullptr)
        bypassButton.buttonFont = juce::Font (boldTypeface).withHeight (39.6f);

    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIDs::bypass.getParamID(), bypassButton);

    addAndMakeVisible (correlationLed);

    monoLabel.setText ("Compatibilidad\nmono", juce::dontSendNotification);
    monoLabel.setJustificationType (juce::Justification::centredTop);
    monoLabel.setColour (juce::Label::textColourId, juce::Colour (0xd9ffffff));

    if (regularTypeface != nullptr)
        monoLabel.setFont (juce::Font (regularTypeface).withHeight (48.8f));

    addAndMakeVisible (monoLabel);

    // Presses on the logo reach the panel itself; this one comes from a screen reader.
    logoButton.onPress = [this]
    { turnToRear (! showingRear); };
    // Added without being shown: updateLogoButton decides on visibility, here and after each later
    // change of view.
    addChildComponent (logoButton);
    updateLogoButton();

    // Calls resized at once, which reads logoImage and places the children, so this stays behind
    // all the loading and adding above.
    setSize (designWidth, designHeight);
}

QyxCanvas::~QyxCanvas()
{
    // The sliders only point at knobLookAndFeel, a member of the panel. Both let go of it before
    // any member is destroyed, so no slider refers to it during teardown.
    intensitySlider.setLookAndFeel (nullptr);
    aperturaSlider.setLookAndFeel (nullptr);
}

void QyxCanvas::resized()
{
    // At design size this leaves x 47 to 1273 and y 47 to 613. After the header and gap the row
    // spans y 142 to 564, split into 370 for each knob and 486 for the middle column, x 417 to
    // 903.
    auto area = getLocalBounds().reduced (47);
    area.removeFromTop (79); // header band, under the product name
    area.removeFromTop (16);

    auto row = area.removeFromTop (422);
    auto left = row.removeFromLeft (370);
    auto right = row.removeFromRight (370);
    auto middle = row;

    // Each caption reaches up over the lowest part of its knob's scale.
    intensitySlider.setBounds (left.removeFromTop (348));
    // What is left of the column is y 490 to 564; moved up by 32 the caption covers 458 to 532,
    // while the knob's bounds end at 490.
    intensityLabel.setBounds (left.translated (0, -32));
    aperturaSlider.setBounds (right.removeFromTop (348));
    aperturaLabel.setBounds (right.translated (0, -32));

    // translated moves only the component, not the strip being divided up, so these vertical
    // nudges can change without shifting what follows. The lamp ends up at x 586 to 734, y 137 to
    // 285.
    correlationLed.setBounds (middle.removeFromTop (148).withSizeKeepingCentre (148, 148).translated (0, -5));
    middle.removeFromTop (16);
    monoLabel.setBounds (middle.removeFromTop (106).translated (0, -37));

    // The button's own bounds leave room around its plate for the glow.
    const auto b = middle.removeFromTop (74);
    // The row is x 417 to 903, y 412 to 486. The button gets x 512 to 808 and y 370 to 518, so it
    // reaches 42 above the row and 32 below it.
    bypassButton.setBounds (b.getX() + 95, b.getY() - 42, juce::jmax (74, b.getWidth() - 190), b.getHeight() + 74);

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    // Without a picture logoBounds stays empty and contains no point, so neither a press nor the
    // tooltip can find a logo. The check also avoids dividing by a zero height.
    if (logoImage.isValid())
    {
        // The width is fixed and the height follows the picture: one of 382 x 100 becomes 191 x
        // 50, with its bottom edge on the frame's inner edge at 633.6.
        const auto logoHeight = logoWidth / ((float) logoImage.getWidth() / (float) logoImage.getHeight());
        logoBounds = { (width - logoWidth) * 0.5f, height - frameInset - logoHeight, logoWidth, logoHeight };
        logoButton.setBounds (logoBounds.getSmallestIntegerContainer());
    }

    const auto inner = innerArea (width, height);
    const auto stripHeight = juce::jmin (noticeHeight, inner.getHeight());
    noticeBounds = { inner.getX(), frameInset + inner.getHeight() - stripHeight, inner.getWidth(), stripHeight };
    // StaticLayerKey does not include the panel's size, so a new layout has to drop the image
    // itself or the old one would still count as current.
    staticLayer = {};
}

bool QyxCanvas::StaticLayerKey::operator== (const StaticLayerKey& other) const noexcept
{
    // The exact scale: an image made for any other one would be off by a resampling.
    return std::equal_to<float>() (scale, other.scale) && rear == other.rear && warning == other.warning && update == other.update;
}

void QyxCanvas::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // JUCE paints a component before its children, so the knobs find the flag already set for this
    // pass. It is true just when the copied image supplies their bases; paintPanel alone draws
    // none.
    knobLookAndFeel.knobBaseDrawnBeneath = paintCacheEnabled && scale > 0.0f;

    if (! knobLookAndFeel.knobBaseDrawnBeneath)
    {
        paintPanel (g);
        return;
    }

    updateStaticLayer (scale);

    // Undoing the scale leaves a plain translation by whole pixels, which the
    // renderer turns into a straight copy of the image's pixels.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    // Images are drawn with the context's current opacity, so it is set to full here instead of
    // being left to whatever came before.
    g.setOpacity (1.0f);
    g.drawImageAt (staticLayer, 0, 0);
}

void QyxCanvas::updateStaticLayer (float scale)
{
    // Whatever else paintPanel comes to depend on must join this key or clear staticLayer when it
    // changes; otherwise the panel keeps showing the old image.
    const StaticLayerKey key { scale, showingRear, stereoWarning, hasUpdate };

    if (staticLayer.isValid() && key == staticLayerKey)
        return;

    // Opaque, like the windows it is copied into: a straight copy of each row there.
    staticLayer = juce::Image (juce::Image::RGB,
                               juce::jmax (1, (int) std::ceil ((float) getWidth() * scale)),
                               juce::jmax (1, (int) std::ceil ((float) getHeight() * scale)),
                               true);
    staticLayerKey = key;

    juce::Graphics g (staticLayer);
    // From here drawing is in design units: at scale 1.5 the image is 1980 x 990 pixels and the
    // code below still works in 1320 x 660. Fractional sizes are rounded up so that no edge is cut
    // off.
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (getLocalBounds());
    paintStaticLayer (g);
}

void QyxCanvas::paintStaticLayer (juce::Graphics& g)
{
    paintPanel (g);

    // The knobs are hidden in both of these views, so their bases must not end up in the image.
    if (showingRear || stereoWarning)
        return;

    // The knobs' bases go where and how the component tree would paint them: the
    // slider's own clip and origin, under the panel's transform.
    for (auto* knob : { &intensitySlider, &aperturaSlider })
    {
        juce::Graphics::ScopedSaveState state (g);

        if (g.reduceClipRegion (knob->getBounds()))
        {
            g.setOrigin (knob->getPosition());
            const auto rotary = knob->getRotaryParameters();
            knobLookAndFeel.drawKnobBase (g, knobLookAndFeel.getSliderLayout (*knob).sliderBounds, rotary.startAngleRadians, rotary.endAngleRadians);
        }
    }
}

void QyxCanvas::setPaintCacheEnabled (bool shouldCache)
{
    paintCacheEnabled = shouldCache;
    // Dropping the image frees its memory when the cache goes off and forces a new one when it
    // comes on.
    staticLayer = {};
    repaint();
}

size_t QyxCanvas::getPaintCacheBytes() const
{
    if (! staticLayer.isValid())
        return 0;

    const juce::Image::BitmapData pixels (staticLayer, juce::Image::BitmapData::readOnly);
    // The stride counts any padding at the end of a row, so this can exceed width times bytes per
    // pixel.
    return (size_t) pixels.lineStride * (size_t) staticLayer.getHeight();
}

void QyxCanvas::paintPanel (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto bounds = juce::Rectangle<float> (width, height);
    const auto inner = innerArea (width, height);

    // Shows only in the corners outside the frame's rounded outline.
    g.fillAll (juce::Colour (0xff000000));

    g.setColour (frameColour);
    g.fillRoundedRectangle (bounds, outerCornerRadius);

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path innerShape;
        innerShape.addRoundedRectangle (inner, innerCornerRadius);
        // Gives the pictures rounded corners and cuts off whatever extends past the inner area.
        // The clip ends with this block, because the bevel drawn later lies outside it.
        g.reduceClipRegion (innerShape);

        // Tested first, so the warning wins over the other two views.
        if (stereoWarning)
        {
            g.fillAll (backdropColour);

            // Centred placement keeps the whole picture visible and may leave bars beside it,
            // which is why the backdrop is filled first. The rear picture below fills the area and
            // is cropped instead, so there the backdrop serves only as a fallback.
            if (warningImage.isValid())
                g.drawImage (warningImage, inner, juce::RectanglePlacement::centred);
        }
        else if (showingRear)
        {
            if (rearImage.isValid())
                g.drawImage (rearImage, inner, juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred);
            else
                g.fillAll (backdropColour);

            if (hasUpdate)
            {
                g.setColour (noticeColour);
                g.fillRect (noticeBounds);

                g.setColour (juce::Colour (0xffffffff));
                g.setFont (semiBoldTypeface != nullptr ? juce::Font (semiBoldTypeface).withHeight (noticeFontHeight)
                                                       : juce::Font (noticeFontHeight));
                g.drawText (updateNotice,
                            noticeBounds.withTrimmedLeft (noticeTextMargin).withTrimmedRight (noticeTextMargin),
                            juce::Justification::centred,
                            true);
            }
        }
        else
        {
            if (backgroundImage.isValid())
                g.drawImage (backgroundImage, bounds, juce::RectanglePlacement::fillDestination);
            else
                g.fillAll (backdropColour);

            if (logoImage.isValid())
            {
                const auto pixelsAcross = logoBounds.getWidth() * g.getInternalContext().getPhysicalPixelScaleFactor();
                auto picture = logoImage;

                // The list runs from largest to smallest, so the last match is the smallest one
                // that is still wide enough. At scale 0.5 the logo covers 95.5 pixels, and of 200,
                // 100 and 50 the 100 is taken. If none is wide enough the full picture stays.
                for (const auto& reduced : logoReductions)
                    if ((float) reduced.getWidth() >= pixelsAcross)
                        picture = reduced;

                const auto transform = juce::AffineTransform::scale (logoBounds.getWidth() / (float) picture.getWidth(),
                                                                     logoBounds.getHeight() / (float) picture.getHeight())
                                           .translated (logoBounds.getX(), logoBounds.getY());

                if (hasUpdate)
                {
                    g.setColour (updateLogoColour);
                    // The last argument fills the picture's alpha channel with the current colour,
                    // which turns the logo into a plain red shape.
                    g.drawImageTransformed (picture, transform, true);
                }
                else
                {
                    g.drawImageTransformed (picture, transform);
                }
            }
        }
    }

    g.setColour (bevelColour);
    g.drawRoundedRectangle (bevelInset,
                            bevelInset,
                            juce::jmax (0.0f, width - 2.0f * bevelInset),
                            juce::jmax (0.0f, height - 2.0f * bevelInset),
                            outerCornerRadius,
                            bevelThickness);

    g.setColour (innerEdgeColour);
    g.drawRoundedRectangle (inner, innerCornerRadius, innerEdgeThickness);

    // Entering the warning clears showingRear, so the warning view has screws as well.
    if (! showingRear)
    {
        drawScrew (g, { inner.getX() + screwInset, inner.getY() + screwInset }, 0.4f);
        drawScrew (g, { inner.getRight() - screwInset, inner.getY() + screwInset }, -0.7f);
        drawScrew (g, { inner.getX() + screwInset, inner.getBottom() - screwInset }, 1.2f);
        drawScrew (g, { inner.getRight() - screwInset, inner.getBottom() - screwInset }, -0.2f);
    }
}

void QyxCanvas::mouseDown (const juce::MouseEvent& e)
{
    if (stereoWarning)
        return;

    if (showingRear)
    {
        // A press on the strip ends here whether or not the address is accepted, so it never turns
        // the panel round. Event and strip are both in design units, since JUCE maps the mouse
        // through the editor's scaling.
        if (hasUpdate && noticeBounds.contains (e.position))
        {
            if (DownloadAddress::isWebPage (downloadUrl))
                launchBrowser (juce::URL::createWithoutParsing (downloadUrl));

            return;
        }

        turnToRear (false);
        return;
    }

    if (logoBounds.contains (e.position))
        turnToRear (true);
}

void QyxCanvas::turnToRear (bool shouldShowRear)
{
    // Guards both callers, the mouse and the screen reader's button: the warning cannot be turned
    // away.
    if (stereoWarning || shouldShowRear == showingRear)
        return;

    showingRear = shouldShowRear;
    setControlsVisible (! showingRear);
    updateLogoButton();
    repaint();
}

void QyxCanvas::updateLogoButton()
{
    logoButton.setVisible (logoImage.isValid() && ! stereoWarning);
    // Describes what the next press will do, so it has to be updated after showingRear changes.
    logoButton.setDescription (showingRear ? "Vuelve a la parte delantera" : "Muestra la parte trasera");
    logoButton.setHelpText (hasUpdate ? updateTooltip : juce::String());
}

juce::String QyxCanvas::getTooltip()
{
    // The panel is a single tooltip client and the logo button lets the mouse through, so the
    // logo's area is tested by hand. An empty string means no tooltip.
    if (hasUpdate && ! stereoWarning && logoBounds.contains (getMouseXYRelative().toFloat()))
        return updateTooltip;

    return {};
}

void QyxCanvas::setShowStereoWarning (bool shouldShow)
{
    if (shouldShow == stereoWarning)
        return;

    stereoWarning = shouldShow;

    if (stereoWarning)
    {
        showingRear = false;
        setControlsVisible (false);
    }
    else
    {
        // Always shows them: entering the warning cleared showingRear, and turnToRear refuses to
        // set it until the warning is gone.
        setControlsVisible (! showingRear);
    }

    updateLogoButton();
    repaint();
}

void QyxCanvas::setUpdateInfo (bool updateAvailable, const juce::String& newDownloadUrl)
{
    // hasUpdate is part of the cache key, so the next paint redraws the image. The address is not
    // painted and is read only when the strip is pressed.
    hasUpdate = updateAvailable;
    downloadUrl = newDownloadUrl;
    updateLogoButton();
    repaint();
}

void QyxCanvas::setControlsVisible (bool shouldBeVisible)
{
    // logoButton is left out because it must stay available on the rear view. Hidden controls also
    // stop taking the mouse, so a press anywhere on the rear reaches the panel's mouseDown.
    for (auto* control : std::initializer_list<juce::Component*> { &intensitySlider,
                                                                   &intensityLabel,
                                                                   &aperturaSlider,
                                                                   &aperturaLabel,
                                                                   &bypassButton,
                                                                   &correlationLed,
                                                                   &monoLabel })
        control->setVisible (shouldBeVisible);
}
