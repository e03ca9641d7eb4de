#include "Vst3Api.h"

// The identifiers of the interfaces the module answers for or asks hosts for. The SDK's
// coreiids.cpp, compiled beside, defines those of its base interfaces.
namespace Steinberg
{
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)

#if SMTG_OS_LINUX
namespace Linux
{
    DEF_CLASS_IID (IEventHandler)
    DEF_CLASS_IID (ITimerHandler)
    DEF_CLASS_IID (IRunLoop)
} // namespace Linux
#endif

namespace Vst
{
    DEF_CLASS_IID (IAttributeList)
    DEF_CLASS_IID (IAudioProcessor)
    DEF_CLASS_IID (IComponent)
    DEF_CLASS_IID (IComponentHandler)
    DEF_CLASS_IID (IConnectionPoint)
    DEF_CLASS_IID (IEditController)
    DEF_CLASS_IID (IEditController2)
    DEF_CLASS_IID (IHostApplication)
    DEF_CLASS_IID (IMessage)
    DEF_CLASS_IID (IMidiMapping)
    DEF_CLASS_IID (IProcessContextRequirements)
    DEF_CLASS_IID (IUnitInfo)
} // namespace Vst
} // namespace Steinberg

void Vst3Text::copy (const juce::String& text, Steinberg::Vst::String128 destination)
{
    constexpr size_t capacity = sizeof (Steinberg::Vst::String128) / sizeof (Steinberg::Vst::TChar);
    const auto utf16 = text.toUTF16();
    size_t length = 0;
    for (auto p = utf16; ! p.isEmpty() && length < capacity - 1; ++p)
    {
        // A character that needs two units goes whole or not at all.
        const auto units = juce::CharPointer_UTF16::getBytesRequiredFor (*p) / sizeof (Steinberg::Vst::TChar);
        if (length + units > capacity - 1)
            break;
        juce::CharPointer_UTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (destination + length)).write (*p);
        length += units;
    }
    destination[length] = 0;
}

juce::String Vst3Text::from (const Steinberg::Vst::TChar* text)
{
    if (text == nullptr)
        return {};
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
