#pragma once

#include "editor/BypassButton.h"
#include "editor/ChromeKnobLookAndFeel.h"
#include "editor/CorrelationLED.h"
#include "editor/LogoButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class MarluneAudioProcessor;

/** Everything the user sees: the two knobs with their captions, the bypass
    button and the correlation lamp over the front face, the frame, the maker's
    logo and the screws.

    The panel is always laid out at 1320 x 660 design units; the editor scales
    it as a whole. It shows one of three views: the front with the controls, the
    rear of the unit (a press on the logo turns it, any press turns it back) and
    the stereo warning, which replaces both while the plug-in is not on a stereo
    channel. An available update turns the logo red and adds a notice strip to
    the rear view that opens the download page.
*/
class QyxCanvas : public juce::Component
    , public juce::TooltipClient
{
public:
    /** The encoded pictures and fonts the panel decodes once. An entry without
        bytes leaves its picture invalid or its typeface empty, exactly as data
        that cannot be decoded would, so that the fallbacks can be exercised.
    */
    struct Assets
    {
        struct Bytes
        {
            const void* data = nullptr;
            int size = 0;
        };

        Bytes regularFont, semiBoldFont, boldFont;
        Bytes background, logo, knob, rear, warning;

        /** The pictures and fonts compiled into the plug-in. */
        static Assets embedded();
    };

    explicit QyxCanvas (MarluneAudioProcessor& processor);
    QyxCanvas (MarluneAudioProcessor& processor, const Assets& assets);
    ~QyxCanvas() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** "Actualizacion disponible" over the logo while an update is available and
        the stereo warning is not shown; nothing otherwise.
    */
    juce::String getTooltip() override;

    /** Shows the stereo warning for true and the front view for false. Called on
        every tick of the editor's timer, so an unchanged value does nothing at all.
    */
    void setShowStereoWarning (bool shouldShow);

    /** Stores the update check's result; the view and the controls stay as they are. */
    void setUpdateInfo (bool updateAvailable, const juce::String& newDownloadUrl);

    /** With the cache on (the default), what does not change between paints (frame,
        pictures, logo, screws and the knobs' scales and shadows) is drawn once per
        size, screen scale and view into an image at the screen's resolution, and
        every paint copies from it, pixel for pixel. Off, every paint draws it all
        afresh; the pixels are the same either way.
    */
    void setPaintCacheEnabled (bool shouldCache);

    /** Bytes held by the cached image, 0 while there is none. */
    size_t getPaintCacheBytes() const;

private:
    void setControlsVisible (bool shouldBeVisible);
    void turnToRear (bool shouldShowRear);
    void updateLogoButton();
    void paintPanel (juce::Graphics& g);
    void paintStaticLayer (juce::Graphics& g);
    void updateStaticLayer (float scale);

    juce::Rectangle<float> logoBounds;
    bool showingRear = false;
    bool stereoWarning = false;

    MarluneAudioProcessor& processorRef;
    ChromeKnobLookAndFeel knobLookAndFeel;

    juce::Typeface::Ptr regularTypeface, semiBoldTypeface, boldTypeface;
    juce::Image backgroundImage, logoImage, knobImage, rearImage, warningImage;

    // The logo picture halved again and again, largest first. The renderers only
    // interpolate between neighbouring pixels, so a logo drawn at a small fraction
    // of its picture's size would lose its fine lines to aliasing; it is drawn from
    // the smallest reduction that still has a pixel for every pixel on screen.
    std::vector<juce::Image> logoReductions;

    juce::Slider intensitySlider;
    juce::Label intensityLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> intensityAttachment;

    juce::Slider aperturaSlider;
    juce::Label aperturaLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> aperturaAttachment;

    BypassButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    CorrelationLED correlationLed;
    juce::Label monoLabel;
    LogoButton logoButton;

    bool hasUpdate = false;
    juce::String downloadUrl;
    juce::Rectangle<float> noticeBounds;

    // What the cached image shows; any difference from the panel's state redraws it.
    struct StaticLayerKey
    {
        float scale = 0.0f;
        bool rear = false, warning = false, update = false;

        bool operator== (const StaticLayerKey& other) const noexcept;
    };

    bool paintCacheEnabled = true;
    juce::Image staticLayer;
    StaticLayerKey staticLayerKey;

public:
    /** Opens a web page in the user's browser. Only an address DownloadAddress::isWebPage
        accepts ever reaches it. Tests replace it to see what would be opened.
    */
    std::function<void (const juce::URL&)> launchBrowser = [] (const juce::URL& url)
    { url.launchInDefaultBrowser(); };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QyxCanvas)
};
