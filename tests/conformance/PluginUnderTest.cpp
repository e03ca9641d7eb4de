/*
 * Loads one plug-in file through a PluginLoader and makes instances of it for the tests. A failed
 * load is kept as text in problem, which createInstance hands back as its error instead of asking
 * the loader. The state methods take off and put back the VST3 host's XML, so tests can work on
 * the inner bytes. setCurrent has to run before get.
 */
#include "PluginUnderTest.h"

#include "ClapPluginInstance.h"
#include "TemporaryHome.h"

namespace
{
// Not owned: whoever calls setCurrent keeps the object alive for as long as get is used.
PluginUnderTest* current = nullptr;
} // namespace

PluginUnderTest::PluginUnderTest (const juce::File& pluginFile)
{
    // The framework's LV2 host reads ~/.lv2 when it is made: it gets an empty home then, so that
    // a copy the user installed cannot stand in for the bundle under test.
    const TemporaryHome emptyHome;
    loader = std::make_unique<PluginLoader> (pluginFile, "Qyx Marlune conformance suite");
    if (! emptyHome.isReady())
        problem = "no temporary home for the LV2 host";
    else
        problem = loader->getProblem();
}

PluginUnderTest::~PluginUnderTest() = default;

PluginUnderTest& PluginUnderTest::get()
{
    jassert (current != nullptr);
    return *current;
}

void PluginUnderTest::setCurrent (PluginUnderTest* plugin) { current = plugin; }

std::unique_ptr<juce::AudioPluginInstance> PluginUnderTest::createInstance (juce::String& error, double sampleRate, int blockSize)
{
    if (problem.isNotEmpty())
    {
        error = problem;
        return nullptr;
    }
    return loader->createInstance (error, sampleRate, blockSize);
}

juce::MemoryBlock PluginUnderTest::getPluginState (juce::AudioPluginInstance& instance) const
{
    juce::MemoryBlock wrapped;
    instance.getStateInformation (wrapped);
    if (getFormat() != Format::vst3)
        return wrapped;

    // Stays empty when the wrapped bytes are not that XML or have no IComponent child.
    juce::MemoryBlock state;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            state.fromBase64Encoding (component->getAllSubText());
    return state;
}

void PluginUnderTest::setPluginState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state) const
{
    if (getFormat() != Format::vst3)
    {
        instance.setStateInformation (state.getData(), (int) state.getSize());
        return;
    }

    juce::XmlElement xml ("VST3PluginState");
    // JUCE's Base64 text starts with the byte count, so a state cut to 9 bytes, or to 0, decodes
    // to exactly that length.
    xml.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

ClapPluginInstance* PluginUnderTest::asClap (juce::AudioPluginInstance& instance)
{
    return dynamic_cast<ClapPluginInstance*> (&instance);
}
