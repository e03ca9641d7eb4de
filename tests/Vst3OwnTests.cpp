// Our own VST3 beside the framework's, both loaded in this one process: what a host sees of each
// must be the same (factory and class information, parameters and their texts, units, buses),
// and so must the component states and every sample they render. The framework's VST3 host
// drives the comparisons of states and sound; the identities are read through the VST3
// interfaces themselves, where the framework's host would hide differences.
#include <gtest/gtest.h>

#include "FirstDifference.h"
#include "HostedPlugin.h"
#include "Sanitized.h"
#include "Vst3Location.h"

#if JUCE_LINUX
#include "ChildRun.h"
#include "MessagePump.h"
#include "TemporaryHome.h"
#include "XErrorHandling.h"
#endif

// The listed warnings are silenced for the VST3 headers only. The matching END line restores them,
// so the tests' own code is still compiled with them on, and a further VST3 header belongs between
// the two.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wsign-conversion")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstring>
#include <functional>
#include <map>
#include <string>

using namespace Steinberg;

namespace
{
juce::File frameworkBundle() { return HostedPlugin::vst3Bundle(); }
juce::File ownBundle() { return HostedPlugin::bundle ("MARLUNE_VST3_OWN", MARLUNE_VST3_OWN_BUNDLE); }

//==============================================================================
// The host's side of the VST3 interfaces, as little of it as the checks need.

/** Answers queryInterface for the one interface it implements; lives on the test's stack or
    is counted, as its owner says. */
template <typename Interface>
class HostObject : public Interface
{
public:
    // The virtual destructor is what lets release() delete a Message or Attributes through this
    // base and still run the derived destructor.
    virtual ~HostObject() = default;

    // Answers for Interface and for FUnknown, with the same pointer for both. Any other id gets a
    // null pointer and kNoInterface, so a plug-in cannot reach anything beyond the one interface
    // through these objects.
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Interface::iid.toTUID()) || FUnknownPrivate::iidEqual (queried, FUnknown::iid.toTUID()))
        {
            // The pointer handed out carries a reference of its own, which the caller gives back
            // with release().
            addRef();
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++count; }
    // Only a counted object deletes itself at zero. One on the stack or held as a member just
    // counts, and its lifetime stays with its scope. The remaining count is copied to a local
    // first because the member is gone after the delete.
    uint32 PLUGIN_API release() override
    {
        const auto left = --count;
        if (left == 0 && counted)
            delete this;
        return left;
    }

protected:
    explicit HostObject (bool isCounted)
        : counted (isCounted) {}

private:
    // Starts at 1, the creator's own reference. A counted object made with new is therefore handed
    // over without another addRef, and the receiver's final release() deletes it.
    std::atomic<uint32> count { 1 };
    const bool counted;
};

// A growable byte stream with one position shared by reading and writing. It is not counted, so it
// must outlive the call it is passed to. Tests fill it through the constructor to load a state, or
// take the bytes from data after a save.
class MemoryStream : public HostObject<IBStream>
{
public:
    explicit MemoryStream (juce::MemoryBlock initial = {})
        : HostObject (false), data (std::move (initial)) {}

    tresult PLUGIN_API read (void* buffer, int32 wanted, int32* got) override
    {
        // A short read is not an error: with 10 bytes held, the position at 8 and 4 wanted, 2
        // bytes are copied, got says 2 and the result is still kResultOk. At the end got is 0, so
        // the count is what tells a reader that it is finished.
        const auto n = (int32) juce::jlimit<int64> (0, wanted, (int64) data.getSize() - position);
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) n);
        position += n;
        if (got != nullptr)
            *got = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 size, int32* written) override
    {
        // Grows the block only when the write runs past its end. A write further back overwrites
        // in place and leaves the bytes after it as they were.
        if ((size_t) (position + size) > data.getSize())
            data.setSize ((size_t) (position + size), true);
        std::memcpy (static_cast<char*> (data.getData()) + position, buffer, (size_t) size);
        position += size;
        if (written != nullptr)
            *written = size;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 to, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end: with 100 bytes, an offset of -60
        // lands on 40.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position
                                                                      : (int64) data.getSize();
        // Clamping keeps the position between 0 and the size, which read() relies on: the bytes
        // left can then never be negative.
        position = juce::jlimit<int64> (0, (int64) data.getSize(), base + to);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* at) override
    {
        if (at != nullptr)
            *at = position;
        return kResultOk;
    }

    juce::MemoryBlock data;
    int64 position = 0;
};

// A message's attributes, of which only integers are kept. The setters and getters of the other
// kinds answer kResultFalse, so a plug-in that sends floats, strings or binary data through a
// message learns at once that nothing was stored.
class Attributes : public HostObject<Vst::IAttributeList>
{
public:
    Attributes()
        : HostObject (true) {}
    tresult PLUGIN_API setInt (AttrID id, int64 value) override
    {
        ints[id] = value;
        return kResultOk;
    }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override
    {
        // An id that was not set leaves value untouched and answers kResultFalse, so a stored 0
        // and a missing entry can be told apart.
        const auto found = ints.find (id);
        if (found == ints.end())
            return kResultFalse;
        value = found->second;
        return kResultOk;
    }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    // Keyed by std::string, so lookups compare the text of an id and not its address, and the
    // caller's pointer need not stay valid after the call.
    std::map<std::string, int64> ints;
};

// The message a plug-in asks the host for when its component and controller talk. It is counted:
// whoever receives it from Host::createInstance holds the only reference, and releasing that frees
// the message and drops its hold on the attributes.
class Message : public HostObject<Vst::IMessage>
{
public:
    Message()
        : HostObject (true) {}
    // Gives back the reference the attribute list was created with. A plug-in that took a
    // reference of its own keeps the list alive beyond the message.
    ~Message() override { attributes->release(); }
    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    // A null id becomes the empty string, because building a std::string from a null pointer is
    // undefined.
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    // Hands out the pointer without adding a reference, so the caller must not release it for this
    // call alone.
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

private:
    std::string id;
    Attributes* attributes = new Attributes();
};

// The host context given to initialize(). It offers a name and new messages and refuses every
// other object.
class Host : public HostObject<Vst::IHostApplication>
{
public:
    Host()
        : HostObject (false) {}
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const juce::String text (HostedPlugin::hostName);
        // The whole 128-character field is zeroed first because the copy below takes the
        // characters without a terminator. The zeros supply it, provided the name is shorter than
        // the field.
        std::memset (name, 0, sizeof (Vst::String128));
        std::memcpy (name, text.toUTF16().getAddress(), sizeof (Vst::TChar) * (size_t) text.length());
        return kResultOk;
    }
    // The first id, the class, is ignored and only the wanted interface decides. The new message
    // starts with a count of 1, which passes to the caller.
    tresult PLUGIN_API createInstance (TUID, TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, Vst::IMessage::iid.toTUID()))
        {
            *obj = static_cast<Vst::IMessage*> (new Message());
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
};

/** A host's connection point between the component and its controller, as some hosts put one:
    it passes messages on and answers for nothing else. */
class Proxy : public HostObject<Vst::IConnectionPoint>
{
public:
    // Holds a plain reference and no count, so the target has to outlive the proxy. Instance sees
    // to that by declaring its proxies after the connection points, which destroys them first.
    explicit Proxy (Vst::IConnectionPoint& targetIn)
        : HostObject (false), target (targetIn) {}
    tresult PLUGIN_API connect (Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint*) override { return kResultOk; }
    // Passes the same message object on and returns the target's own answer, so the sender sees
    // the result it would get from a direct connection. The call is synchronous.
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return target.notify (message); }

private:
    Vst::IConnectionPoint& target;
};

// The host's ear for a controller. Edits are accepted and dropped, while restart requests are kept
// in order with their flags, so that a test can check both what was asked and how often.
class ComponentHandler : public HostObject<Vst::IComponentHandler>
{
public:
    ComponentHandler()
        : HostObject (false) {}
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        restarts.push_back (flags);
        return kResultOk;
    }
    std::vector<int32> restarts;
};

//==============================================================================
/** A bundle's module, opened as a host opens it, with its factory. */
struct Module
{
    // Opens the binary, runs its entry function and then fetches the factory, in that order.
    // gtest's fatal assertions cannot be used in a constructor, so failures are only recorded here
    // and the test must check factory before using it.
    explicit Module (const juce::File& bundle)
    {
        EXPECT_TRUE (library.open (Vst3Location::moduleBinary (bundle).getFullPathName())) << bundle.getFullPathName();
#if JUCE_WINDOWS
        if (auto* entry = reinterpret_cast<bool (*)()> (library.getFunction ("InitDll")))
            entered = entry();
#else
        // The module needs the native handle of the library it was loaded from. If the function is
        // not exported, entered stays false and the expectation below fails.
        if (auto* entry = reinterpret_cast<bool (*) (void*)> (library.getFunction ("ModuleEntry")))
            entered = entry (library.getNativeHandle());
#endif
        EXPECT_TRUE (entered);
        // owned() takes over the reference that came with the returned pointer without adding one.
        // A plain assignment to the IPtr would count it twice and leak the factory.
        if (auto* get = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (library.getFunction ("GetPluginFactory")))
            factory = owned (get());
        EXPECT_NE (factory.get(), nullptr);
    }

    ~Module()
    {
        // The order is strict: the factory is released while the module is still set up, then the
        // exit function runs, and only then is the library closed. Releasing later would call into
        // unloaded code. For the same reason an Instance must be destroyed before its Module,
        // which declaring it second ensures.
        factory = nullptr;
#if JUCE_WINDOWS
        if (auto* exit = reinterpret_cast<bool (*)()> (library.getFunction ("ExitDll")))
            exit();
#else
        if (auto* exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
            exit();
#endif
        library.close();
    }

    juce::DynamicLibrary library;
    bool entered = false;
    IPtr<IPluginFactory> factory;
};

/** One plug-in instance through the interfaces: component and controller, initialised and
    connected directly, or through proxies that pass messages only. */
struct Instance
{
    // Each step that fails returns early and leaves the later pointers null. Tests therefore ask
    // isReady() before using anything, and the destructor checks each pointer before it calls
    // through it.
    Instance (Module& module, bool throughProxies = false)
    {
        if (module.factory == nullptr)
            return;
        PClassInfo info;
        // Classes are told apart by category, so the component is found wherever it stands in the
        // factory. The loop does not stop at a match: with several, the last one would stay in
        // component.
        for (int32 i = 0; i < module.factory->countClasses(); ++i)
            if (module.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                create (*module.factory, info.cid, component);
        if (component == nullptr || component->initialize (&host) != kResultOk)
            return;
        // Asks the component object itself for its processing interface, so processor is another
        // view of the same object and holds its own reference.
        processor = FUnknownPtr<Vst::IAudioProcessor> (component);
        TUID controllerId;
        // The component names the controller class that belongs to it, and the host creates that
        // one separately. The short-circuit order matters: the id is filled before create() reads
        // it, and controller is non-null before it is initialised.
        if (component->getControllerClassId (controllerId) != kResultOk || ! create (*module.factory, controllerId, controller)
            || controller->initialize (&host) != kResultOk)
            return;
        controller->setComponentHandler (&handler);

        componentPoint = FUnknownPtr<Vst::IConnectionPoint> (component);
        controllerPoint = FUnknownPtr<Vst::IConnectionPoint> (controller);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;
        if (throughProxies)
        {
            // The proxies cross over: toController targets the controller and is given to the
            // component, toComponent the other way round. A notify() from the controller thus goes
            // through toComponent to the component's own point, and neither side ever sees the
            // other's real object.
            toController = std::make_unique<Proxy> (*controllerPoint);
            toComponent = std::make_unique<Proxy> (*componentPoint);
            controllerPoint->connect (toComponent.get());
            componentPoint->connect (toController.get());
        }
        else
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    ~Instance()
    {
        // Takes the connection down before either side is terminated. Each side must be given the
        // same pointer that connect() gave it, so the proxy where there is one and the real point
        // otherwise.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (toController != nullptr ? toController.get() : controllerPoint.get());
            controllerPoint->disconnect (toComponent != nullptr ? toComponent.get() : componentPoint.get());
        }
        if (controller != nullptr)
            controller->terminate();
        if (component != nullptr)
            component->terminate();
    }

    // The controller's point is fetched only after both objects were created and initialised, so
    // it is still null if one of those steps failed.
    bool isReady() const { return controllerPoint != nullptr; }

    // Asks the component directly, without a host's wrapping, so the result can be compared with
    // what componentState() unwraps from a hosted instance.
    juce::MemoryBlock getState()
    {
        MemoryStream stream;
        EXPECT_EQ (component->getState (&stream), kResultOk);
        return stream.data;
    }

    // Returns the plug-in's verdict and does not check it, because the tests on damaged states
    // expect refusals. The stream lives on the stack, so the component has to finish reading
    // within the call.
    tresult setState (const juce::MemoryBlock& state)
    {
        MemoryStream stream (state);
        return component->setState (&stream);
    }

    // Creates a class and asks for one interface in a single call. Both a bad result and a null
    // pointer count as failure, and result is then left as it was.
    template <typename Interface>
    static bool create (IPluginFactory& factory, const TUID cid, IPtr<Interface>& result)
    {
        void* created = nullptr;
        if (factory.createInstance (cid, Interface::iid.toTUID(), &created) != kResultOk || created == nullptr)
            return false;
        result = owned (static_cast<Interface*> (created));
        return true;
    }

    // Member order is lifetime order here. Host and handler come first and are destroyed last,
    // since the plug-in may hold pointers to them until its objects are released.
    Host host;
    ComponentHandler handler;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    std::unique_ptr<Proxy> toController, toComponent;
};

// Reads UTF-16 up to its terminating zero. The cast only changes the name of a 16-bit character
// type.
juce::String textOf (const Vst::TChar* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// Compares every byte, including padding and whatever follows a string's terminator. A struct the
// plug-in fills only in part must therefore start out alike on both sides, which is why the
// parameter, bus, unit and program list structs begin as {}.
template <typename Struct>
bool sameBytes (const Struct& a, const Struct& b)
{
    return std::memcmp (&a, &b, sizeof (Struct)) == 0;
}

//==============================================================================
// Through the framework's VST3 host.

struct Hosted
{
    explicit Hosted (const juce::File& bundle, double sampleRate = 44100.0, int blockSize = 512)
        : loader (bundle, HostedPlugin::hostName), instance (HostedPlugin::createInstance (loader, sampleRate, blockSize))
    {
    }

    // The loader is declared before the instance because the instance is created from it, and so
    // that it outlives the instance when both are destroyed.
    PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Leaves out the parameter the host treats as its bypass, so asking for "Bypass" finds the
// plug-in's own switch even if the host's has the same name. Returns null when nothing matches.
juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name && p != instance.getBypassParameter())
            return p;
    return nullptr;
}

// The component's own state bytes, out of the framework host's wrapping of them.
juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    // The framework's host saves XML in a binary envelope, with the component's bytes as base64
    // text in the child IComponent. If the envelope or that child is missing, the result is an
    // empty block, so callers that cut bytes off it need to know its size first.
    juce::MemoryBlock wrapped, state;
    instance.getStateInformation (wrapped);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            state.fromBase64Encoding (component->getAllSubText());
    return state;
}

// The reverse of componentState(): wraps raw bytes in the same XML so that they enter through the
// host's normal session loading. Only the component's part is written. toBase64Encoding() and
// fromBase64Encoding() are a pair of JUCE's own and must be used together.
void loadComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

/** A setting as a user makes it: the knobs and our switch by text, the host's bypass on or off. */
struct Setting
{
    const char* intensity;
    const char* apertura;
    const char* bypass;
    bool hostBypass;
};

// Sends each text through the plug-in's own text-to-value conversion, so a difference in parsing
// shows up later as a different state. On knobs running from 1 to 10, "5.5" becomes 0.5. A
// parameter that is not found is skipped without a word.
void apply (juce::AudioPluginInstance& instance, const Setting& setting)
{
    const std::pair<const char*, const char*> texts[] = { { "Intensidad", setting.intensity }, { "Apertura", setting.apertura }, { "Bypass", setting.bypass } };
    for (const auto& [name, text] : texts)
        if (auto* parameter = byName (instance, name))
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
    if (auto* hostBypass = instance.getBypassParameter())
        hostBypass->setValueNotifyingHost (setting.hostBypass ? 1.0f : 0.0f);
}

// One line of names and normalised values to six decimals, the host's bypass included, so that a
// failed comparison prints which parameter differs.
juce::String valuesOf (juce::AudioPluginInstance& instance)
{
    juce::StringArray values;
    for (auto* p : instance.getParameters())
        values.add (p->getName (100) + "=" + juce::String (p->getValue(), 6));
    return values.joinIntoString (" ");
}

// Music-like stereo input: two detuned tones with a little noise, different per channel.
juce::AudioBuffer<float> makeInput (int frames, double sampleRate)
{
    juce::AudioBuffer<float> audio (2, frames);
    // The fixed seed makes the noise the same in every run. The order of the draws matters too:
    // one for the left channel, then one for the right, in each frame.
    juce::Random random (0x5eed);
    for (int i = 0; i < frames; ++i)
    {
        const auto t = (float) (i / sampleRate);
        // The noise is centred on zero and spans 0.05, so the left channel stays within 0.4 +
        // 0.025 = 0.425 and the right within 0.325.
        audio.setSample (0, i, 0.4f * std::sin (juce::MathConstants<float>::twoPi * 330.0f * t) + 0.05f * (random.nextFloat() - 0.5f));
        audio.setSample (1, i, 0.3f * std::sin (juce::MathConstants<float>::twoPi * 441.0f * t + 0.5f) + 0.05f * (random.nextFloat() - 0.5f));
    }
    return audio;
}

using TestAudio::firstDifference;
} // namespace

//==============================================================================
TEST (Vst3Own, FactoryAndClassesShowWhatTheFrameworksShow)
{
    // Checked before anything is loaded, so a bundle that was not built is reported by its path
    // and not as a chain of null factories.
    ASSERT_TRUE (ownBundle().isDirectory()) << ownBundle().getFullPathName();
    Module framework (frameworkBundle()), own (ownBundle());
    ASSERT_NE (framework.factory.get(), nullptr);
    ASSERT_NE (own.factory.get(), nullptr);

    PFactoryInfo expectedFactory, ownFactory;
    ASSERT_EQ (framework.factory->getFactoryInfo (&expectedFactory), kResultOk);
    ASSERT_EQ (own.factory->getFactoryInfo (&ownFactory), kResultOk);
    EXPECT_TRUE (sameBytes (expectedFactory, ownFactory));
    // Fixed texts are checked beside the comparison, because two factories that are wrong in the
    // same way would still be equal.
    EXPECT_STREQ (ownFactory.vendor, "Calvenro");
    EXPECT_STREQ (ownFactory.url, "");
    EXPECT_STREQ (ownFactory.email, "");

    FUnknownPtr<IPluginFactory2> expected2 (framework.factory), own2 (own.factory);
    FUnknownPtr<IPluginFactory3> expected3 (framework.factory), own3 (own.factory);
    // The newer factory interfaces are optional in VST3, and a query for a missing one yields
    // null. The loop below calls through all four without looking again.
    ASSERT_TRUE (own2 != nullptr && own3 != nullptr && expected2 != nullptr && expected3 != nullptr);

    ASSERT_EQ (own.factory->countClasses(), framework.factory->countClasses());
    for (int32 i = 0; i < own.factory->countClasses(); ++i)
    {
        SCOPED_TRACE ("class " + juce::String (i));
        PClassInfo a, b;
        PClassInfo2 a2, b2;
        PClassInfoW aw, bw;
        ASSERT_EQ (framework.factory->getClassInfo (i, &a), kResultOk);
        ASSERT_EQ (own.factory->getClassInfo (i, &b), kResultOk);
        EXPECT_TRUE (sameBytes (a, b)) << b.name << " " << b.category;
        ASSERT_EQ (expected2->getClassInfo2 (i, &a2), kResultOk);
        ASSERT_EQ (own2->getClassInfo2 (i, &b2), kResultOk);
        EXPECT_TRUE (sameBytes (a2, b2)) << b2.subCategories << " " << b2.version << " " << b2.sdkVersion;
        ASSERT_EQ (expected3->getClassInfoUnicode (i, &aw), kResultOk);
        ASSERT_EQ (own3->getClassInfoUnicode (i, &bw), kResultOk);
        EXPECT_TRUE (sameBytes (aw, bw)) << textOf (bw.name);
        EXPECT_STREQ (b2.subCategories, "Fx|Delay");
        EXPECT_STREQ (b2.vendor, "Calvenro");
        EXPECT_STREQ (b2.version, "1.0.0");
    }
    // The classes have the indices 0 and 1, the component and its controller, so 2 is the first
    // index past the end.
    PClassInfo2 beyond;
    EXPECT_NE (own2->getClassInfo2 (2, &beyond), kResultOk);

    // A host that asks for the factory again gets the same one, counted; an unknown class or
    // interface gets nothing.
    auto* get = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (own.library.getFunction ("GetPluginFactory"));
    ASSERT_NE (get, nullptr);
    auto* again = get();
    EXPECT_EQ (again, own.factory.get());
    // The two releases below return this reference and the one that came with get(). The
    // references of own.factory, own2 and own3 stay, so the factory is still alive for the checks
    // that follow.
    const auto held = again->addRef();
    EXPECT_EQ (again->release(), held - 1);
    EXPECT_EQ (again->release(), held - 2);
    // Starts out non-null so that the null expected afterwards proves that the factory cleared the
    // pointer itself.
    void* nothing = reinterpret_cast<void*> (1);
    const TUID unknownClass = INLINE_UID (1, 2, 3, 4);
    EXPECT_EQ (own.factory->createInstance (unknownClass, Vst::IComponent::iid.toTUID(), &nothing), kNoInterface);
    EXPECT_EQ (nothing, nullptr);
    PClassInfo component;
    ASSERT_EQ (own.factory->getClassInfo (0, &component), kResultOk);
    // The component class does not double as a controller: a host that asks it for the
    // controller's interface is refused and has to create the second class.
    EXPECT_EQ (own.factory->createInstance (component.cid, Vst::IEditController::iid.toTUID(), &nothing), kNoInterface);
}

TEST (Vst3Own, ParametersUnitsAndBusesShowWhatTheFrameworksShow)
{
    // Both modules are declared before the instances, so the instances are destroyed while their
    // code is still loaded.
    Module framework (frameworkBundle()), own (ownBundle());
    Instance expected (framework), ours (own);
    ASSERT_TRUE (expected.isReady());
    ASSERT_TRUE (ours.isReady());

    ASSERT_EQ (ours.controller->getParameterCount(), expected.controller->getParameterCount());
    ASSERT_EQ (ours.controller->getParameterCount(), 4);
    for (int32 i = 0; i < ours.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo a {}, b {};
        ASSERT_EQ (expected.controller->getParameterInfo (i, a), kResultOk);
        ASSERT_EQ (ours.controller->getParameterInfo (i, b), kResultOk);
        SCOPED_TRACE (textOf (b.title));
        EXPECT_TRUE (sameBytes (a, b)) << "id " << b.id << ", flags " << b.flags << ", steps " << b.stepCount;
        // Nothing has been set yet, so this compares the default values.
        EXPECT_EQ (ours.controller->getParamNormalized (b.id), expected.controller->getParamNormalized (a.id));

        // Every value's text, and values beyond the range as hosts send them.
        for (int step = -10; step <= 1010; ++step)
        {
            const auto value = step / 1000.0;
            Vst::String128 textA {}, textB {};
            ASSERT_EQ (ours.controller->getParamStringByValue (b.id, value, textB), expected.controller->getParamStringByValue (a.id, value, textA));
            ASSERT_EQ (textOf (textB), textOf (textA)) << value;
            // The same number is used as a normalised and as a plain value, so
            // plainParamToNormalized() also gets plain values below the start of a knob's range.
            EXPECT_EQ (ours.controller->normalizedParamToPlain (b.id, value), expected.controller->normalizedParamToPlain (a.id, value));
            EXPECT_EQ (ours.controller->plainParamToNormalized (b.id, value), expected.controller->plainParamToNormalized (a.id, value));
        }

        // Texts a user types, those that say nothing included.
        for (const auto* typed : { "1", "10", "5.5", "7", "3.25", "0", "11", "-4", " 6 ", "1e3", "7 dB", "On", "Off", "on", "yes", "true", "", "loud", "nan", "inf", "-", "." })
        {
            const juce::String text (typed);
            // A value of -1 cannot come from a normalised result, so a refused text that leaves
            // its output alone is told apart from one that writes 0.
            auto valueA = -1.0, valueB = -1.0;
            EXPECT_EQ (ours.controller->getParamValueByString (b.id, const_cast<Vst::TChar*> (reinterpret_cast<const Vst::TChar*> (text.toUTF16().getAddress())), valueB),
                       expected.controller->getParamValueByString (a.id, const_cast<Vst::TChar*> (reinterpret_cast<const Vst::TChar*> (text.toUTF16().getAddress())), valueA))
                << "'" << typed << "'";
            EXPECT_EQ (valueB, valueA) << "'" << typed << "'";
        }
    }

    // Ids that are none of the parameters.
    Vst::String128 text {};
    // Both sides have to give the same answer to an unknown id, whatever it is. No particular
    // result is demanded.
    EXPECT_EQ (ours.controller->getParamStringByValue (12345, 0.5, text), expected.controller->getParamStringByValue (12345, 0.5, text));
    EXPECT_EQ (ours.controller->setParamNormalized (12345, 0.5), expected.controller->setParamNormalized (12345, 0.5));
    EXPECT_EQ (ours.controller->getParamNormalized (12345), expected.controller->getParamNormalized (12345));

    // Units and the program list, on the component and on the controller.
    for (const auto side : { 0, 1 })
    {
        SCOPED_TRACE (side == 0 ? "component" : "controller");
        // Component and controller have unrelated interface types, so both are taken as FUnknown
        // before being asked for IUnitInfo. This needs each object to answer for the units itself.
        FUnknownPtr<Vst::IUnitInfo> a (side == 0 ? static_cast<FUnknown*> (expected.component.get()) : expected.controller.get());
        FUnknownPtr<Vst::IUnitInfo> b (side == 0 ? static_cast<FUnknown*> (ours.component.get()) : ours.controller.get());
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        ASSERT_EQ (b->getUnitCount(), a->getUnitCount());
        Vst::UnitInfo unitA {}, unitB {};
        EXPECT_EQ (b->getUnitInfo (0, unitB), a->getUnitInfo (0, unitA));
        EXPECT_TRUE (sameBytes (unitA, unitB)) << textOf (unitB.name);
        ASSERT_EQ (b->getProgramListCount(), a->getProgramListCount());
        Vst::ProgramListInfo listA {}, listB {};
        EXPECT_EQ (b->getProgramListInfo (0, listB), a->getProgramListInfo (0, listA));
        EXPECT_TRUE (sameBytes (listA, listB)) << textOf (listB.name);
        Vst::String128 nameA {}, nameB {};
        EXPECT_EQ (b->getProgramName (listB.id, 0, nameB), a->getProgramName (listA.id, 0, nameA));
        EXPECT_EQ (textOf (nameB), textOf (nameA));
        EXPECT_EQ (b->getSelectedUnit(), a->getSelectedUnit());
        // Starts at 7 on both sides, so if only one side writes the unit, the comparison of the
        // two shows it.
        Vst::UnitID busUnitA = 7, busUnitB = 7;
        EXPECT_EQ (b->getUnitByBus (Vst::kAudio, Vst::kInput, 0, 0, busUnitB), a->getUnitByBus (Vst::kAudio, Vst::kInput, 0, 0, busUnitA));
        EXPECT_EQ (busUnitB, busUnitA);
    }

    // Buses, arrangements, sample sizes, latency, tail, the context asked for.
    for (const auto type : { Vst::kAudio, Vst::kEvent })
        for (const auto direction : { Vst::kInput, Vst::kOutput })
        {
            ASSERT_EQ (ours.component->getBusCount (type, direction), expected.component->getBusCount (type, direction));
            for (int32 index = 0; index < ours.component->getBusCount (type, direction); ++index)
            {
                Vst::BusInfo a {}, b {};
                EXPECT_EQ (ours.component->getBusInfo (type, direction, index, b), expected.component->getBusInfo (type, direction, index, a));
                EXPECT_TRUE (sameBytes (a, b)) << textOf (b.name) << ", " << b.channelCount << " channels";
                Vst::SpeakerArrangement arrangementA = 0, arrangementB = 0;
                EXPECT_EQ (ours.processor->getBusArrangement (direction, index, arrangementB), expected.processor->getBusArrangement (direction, index, arrangementA));
                EXPECT_EQ (arrangementB, arrangementA);
            }
        }
    for (const auto size : { Vst::kSample32, Vst::kSample64 })
        EXPECT_EQ (ours.processor->canProcessSampleSize (size), expected.processor->canProcessSampleSize (size));
    // The tail is given in samples and has to follow the rate: 0.05 seconds are 2205 samples at
    // 44100 Hz, 2400 at 48000 and 4800 at 96000. Setting up the same objects again for each rate
    // shows that the figure is not kept from the first one.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, rate };
        ASSERT_EQ (ours.processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (expected.processor->setupProcessing (setup), kResultOk);
        EXPECT_EQ (ours.processor->getTailSamples(), expected.processor->getTailSamples());
        EXPECT_EQ (ours.processor->getTailSamples(), (uint32) juce::roundToInt (rate * 0.05));
        EXPECT_EQ (ours.processor->getLatencySamples(), 0u);
    }
    FUnknownPtr<Vst::IProcessContextRequirements> needsA (expected.component), needsB (ours.component);
    ASSERT_NE (needsB, nullptr);
    EXPECT_EQ (needsB->getProcessContextRequirements(), needsA->getProcessContextRequirements());
    FUnknownPtr<Vst::IEditController2> controller2 (ours.controller);
    ASSERT_NE (controller2, nullptr);
    // With true the call only asks whether there is an about box, so nothing opens during the
    // test.
    EXPECT_EQ (controller2->openAboutBox (true), kResultFalse);

    // The controller's own state holds nothing, as the framework's says.
    MemoryStream streamA, streamB;
    EXPECT_EQ (ours.controller->getState (&streamB), expected.controller->getState (&streamA));
    EXPECT_EQ (streamB.data.getSize(), 0u);
}

TEST (Vst3Own, ComponentStatesEqualTheFrameworksByteForByte)
{
    const Setting settings[] = {
        { "1", "1", "Off", false },
        { "7", "2.5", "On", false },
        { "10", "10", "Off", true },
        { "1", "1", "On", true },
        { "5.55", "3.33", "Off", false },
        { "7.65", "9.99", "On", true },
    };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (juce::String (setting.intensity) + " " + setting.apertura + " " + setting.bypass + (setting.hostBypass ? ", host bypass" : ""));
        // A new pair for each setting, so that no value from an earlier round can hide one that
        // was not applied.
        Hosted framework (frameworkBundle()), own (ownBundle());
        ASSERT_NE (framework.instance, nullptr);
        ASSERT_NE (own.instance, nullptr);
        apply (*framework.instance, setting);
        apply (*own.instance, setting);

        const auto expected = componentState (*framework.instance);
        // The last 60 bytes of a state are the trailer that other tests cut off. A size of 60 or
        // less would mean that the processor's block is missing or that unwrapping failed, and two
        // empty blocks would compare as equal.
        ASSERT_GT (expected.getSize(), 60u);
        EXPECT_EQ (componentState (*own.instance), expected);
        EXPECT_EQ (valuesOf (*own.instance), valuesOf (*framework.instance));
    }
}

TEST (Vst3Own, StatesCrossBetweenTheFrameworksAndOurs)
{
    const Setting settings[] = { { "7", "2.5", "On", true }, { "3.3", "8", "Off", false }, { "10", "1", "On", false } };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (juce::String (setting.intensity) + " " + setting.apertura + " " + setting.bypass + (setting.hostBypass ? ", host bypass" : ""));
        // Two instances of the framework's plug-in: source only produces the state, while
        // framework receives it after its trip through ours.
        Hosted source (frameworkBundle()), framework (frameworkBundle()), own (ownBundle());
        ASSERT_NE (source.instance, nullptr);
        ASSERT_NE (framework.instance, nullptr);
        ASSERT_NE (own.instance, nullptr);
        apply (*source.instance, setting);
        const auto saved = componentState (*source.instance);

        // The framework's session state in ours, and ours back in the framework's.
        loadComponentState (*own.instance, saved);
        EXPECT_EQ (componentState (*own.instance), saved);
        EXPECT_EQ (valuesOf (*own.instance), valuesOf (*source.instance));
        // Sets every value away from the saved one first, with the host's bypass reversed, so a
        // load that does nothing cannot pass.
        apply (*framework.instance, { "2", "2", "Off", ! setting.hostBypass });
        loadComponentState (*framework.instance, componentState (*own.instance));
        EXPECT_EQ (componentState (*framework.instance), saved);

        // The processor's block alone (the CLAP's state, an older trailer-less one): both keep
        // their host bypass and take the rest.
        const juce::MemoryBlock processorOnly (saved.getData(), saved.getSize() - 60);
        for (auto* instance : { framework.instance.get(), own.instance.get() })
        {
            // Both start from the same values with the bypass on before the shortened state
            // arrives. They are then compared with each other and not with saved, because the
            // bypass is not part of what was loaded.
            apply (*instance, { "2", "2", "Off", true });
            loadComponentState (*instance, processorOnly);
        }
        EXPECT_EQ (componentState (*own.instance), componentState (*framework.instance));
        EXPECT_EQ (valuesOf (*own.instance), valuesOf (*framework.instance));
    }
}

TEST (Vst3Own, RendersEqualTheFrameworksBitForBit)
{
    struct Case
    {
        // The rate and block size go both to the host when it creates the instance and to
        // prepareToPlay(). With varying off, each block except perhaps the last has exactly
        // blockSize frames.
        double sampleRate;
        int blockSize;
        bool varying; // block sizes from 1 up to blockSize, in turn
    };
    const Case cases[] = {
        { 44100.0, 1, false },
        { 44100.0, 512, false },
        { 44100.0, 4096, true },
        { 48000.0, 17, false },
        { 48000.0, 64, false },
        { 48000.0, 1024, true },
        { 96000.0, 333, false },
        { 96000.0, 4096, false },
        { 96000.0, 2048, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of " + (c.varying ? "up to " : "") + juce::String (c.blockSize));
        // At 44100 Hz, 0.6 seconds are 26460 frames. The last automation step comes at 0.52, so
        // sound is still rendered after each change.
        const auto input = makeInput ((int) (c.sampleRate * 0.6), c.sampleRate);

        // A session's automation: both knobs moving, our switch and the host's bypass on and off.
        const std::pair<double, std::function<void (juce::AudioPluginInstance&)>> automation[] = {
            { 0.05, [] (auto& i)
              { apply (i, { "8.2", "9", "Off", false }); } },
            { 0.12, [] (auto& i)
              { byName (i, "Apertura")->setValueNotifyingHost (0.31f); } },
            { 0.20, [] (auto& i)
              { byName (i, "Bypass")->setValueNotifyingHost (1.0f); } },
            { 0.26, [] (auto& i)
              { byName (i, "Intensidad")->setValueNotifyingHost (0.77f); } },
            { 0.31, [] (auto& i)
              { byName (i, "Bypass")->setValueNotifyingHost (0.0f); } },
            { 0.37, [] (auto& i)
              { i.getBypassParameter()->setValueNotifyingHost (1.0f); } },
            { 0.45, [] (auto& i)
              { i.getBypassParameter()->setValueNotifyingHost (0.0f); } },
            { 0.52, [] (auto& i)
              { apply (i, { "3", "1.5", "Off", false }); } },
        };

        // Renders the whole input through a new instance of one bundle, in place in a copy. If no
        // instance could be made, the input comes back unchanged, which the last check of the loop
        // reports as a failure.
        auto renderThrough = [&] (const juce::File& bundle)
        {
            Hosted hosted (bundle, c.sampleRate, c.blockSize);
            auto output = input;
            if (hosted.instance == nullptr)
                return output;
            auto& instance = *hosted.instance;
            instance.prepareToPlay (c.sampleRate, c.blockSize);
            juce::MidiBuffer midi;
            size_t next = 0;
            for (int start = 0, block = 0; start < output.getNumSamples(); ++block)
            {
                // A change takes effect at the first block that starts at or after its time. At
                // 44100 Hz, 0.05 seconds is frame 2205, so with blocks of 512 it is applied before
                // the block at 2560. It is a loop because a large block can pass more than one
                // change. Both bundles get the same block starts and so the same changes.
                while (next < std::size (automation) && start >= (int) (automation[next].first * c.sampleRate))
                    automation[next++].second (instance);
                // When varying, the sizes go 1, 38, 75 and so on in steps of 37 and wrap around
                // within 1 to blockSize: for 1024, block 27 has 1000 frames and block 28 has 13.
                // The minimum shortens the last block to what is left.
                const auto size = juce::jmin (c.varying ? 1 + (block * 37) % c.blockSize : c.blockSize, output.getNumSamples() - start);
                // Refers to the output's own memory from start onwards and copies nothing, so
                // processBlock() writes straight into the result.
                juce::AudioBuffer<float> part (output.getArrayOfWritePointers(), 2, start, size);
                instance.processBlock (part, midi);
                start += size;
            }
            instance.releaseResources();
            return output;
        };

        const auto expected = renderThrough (frameworkBundle());
        const auto ours = renderThrough (ownBundle());
        // firstDifference() gives -1 when there is none. The second check demands a difference
        // from the input, since two plug-ins that pass sound through untouched would also be equal
        // to each other.
        EXPECT_EQ (firstDifference (ours, expected), -1);
        EXPECT_NE (firstDifference (ours, input), -1);
    }
}

// Every mutation of one saved block in the fixture, inside a component state with the host
// bypass on: ours takes exactly those the table takes (the processor gives the verdict), and a
// state it refuses changes nothing, the host bypass included.
TEST (Vst3Own, DamagedStatesGetTheMutationTablesVerdicts)
{
    juce::StringArray table;
    table.addLines (juce::File (MARLUNE_STATE_MUTATIONS).loadFileAsString());
    table.removeEmptyStrings();
    // Guards against a fixture that is missing or cut short: an unreadable file loads as an empty
    // string, and the loop would then pass without testing anything.
    ASSERT_GT (table.size(), 1000);
    ASSERT_TRUE (table[0].startsWith ("base "));
    juce::MemoryBlock base;
    // The first line holds the undamaged block as hex after the word base. Each following line
    // describes one changed byte of it.
    base.loadFromHexString (table[0].fromFirstOccurrenceOf (" ", false, false));

    Module own (ownBundle());
    Instance ours (own);
    ASSERT_TRUE (ours.isReady());
    Hosted framework (frameworkBundle());
    ASSERT_NE (framework.instance, nullptr);
    apply (*framework.instance, { "7.25", "3.5", "On", true });
    const auto saved = componentState (*framework.instance);
    // The last 60 bytes of a state saved with the host's bypass on. Appended to every mutated
    // block, they serve later as the pattern that shows whether the bypass was taken over.
    const juce::MemoryBlock trailer (static_cast<const char*> (saved.getData()) + saved.getSize() - 60, 60);

    // The values the table's refused blocks leave: 2, 4 and off.
    for (const auto& [index, value] : { std::pair<int, double> { 0, 1.0 / 9.0 }, { 1, 3.0 / 9.0 }, { 2, 0.0 } })
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (ours.controller->getParameterInfo (index, info), kResultOk);
        ASSERT_EQ (ours.controller->setParamNormalized (info.id, value), kResultOk);
    }
    const auto previous = ours.getState();
    const juce::MemoryBlock previousBlock (previous.getData(), previous.getSize() - 60);

    // Must give exactly the text the table holds: the arithmetic wraps at 32 bits, and short
    // results are filled with zeros to eight digits, so 1a2b is written as 00001a2b.
    auto hashOf = [] (const void* data, size_t size)
    {
        juce::uint32 hash = 2166136261u;
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const juce::uint8*> (data)[i]) * 16777619u;
        return juce::String::toHexString ((int) hash).paddedLeft ('0', 8);
    };

    int mismatches = 0;
    for (int line = 1; line < table.size(); ++line)
    {
        const auto fields = juce::StringArray::fromTokens (table[line], " ", "");
        ASSERT_GE (fields.size(), 4) << table[line];
        auto state = base;
        // The second field is the byte's offset in decimal and the third its new value in hex. The
        // block is copied from base for each line, so changes do not add up.
        state[fields[1].getIntValue()] = (char) fields[2].getHexValue32();
        state.append (trailer.getData(), trailer.getSize());

        // Puts the known state back first. Otherwise a refused block would be compared with
        // whatever the last accepted one had left.
        ASSERT_EQ (ours.setState (previous), kResultOk);
        const auto verdict = ours.setState (state);
        const auto after = ours.getState();
        const auto accepted = fields[3] == "accepted";
        const auto block = juce::MemoryBlock (after.getData(), after.getSize() - 60);
        // The trailer after the load is equal to the appended one only if the host's bypass is on
        // now, so one comparison of 60 bytes reads the switch.
        const auto hostBypassed = std::memcmp (static_cast<const char*> (after.getData()) + after.getSize() - 60, trailer.getData(), 60) == 0;

        // An accepted state needs all three: kResultOk, a block whose hash is the table's eighth
        // field, and the bypass on. A refused one needs kResultFalse, the earlier block byte for
        // byte, and the bypass still off, so a half-applied state fails either way.
        const auto asExpected = accepted ? verdict == kResultOk && hashOf (block.getData(), block.getSize()) == fields[7] && hostBypassed
                                         : verdict == kResultFalse && block == previousBlock && ! hostBypassed;
        // Counts every mismatch but prints only the first 20, so a general fault does not flood
        // the log with more than a thousand lines. The total is reported after the loop.
        if (! asExpected && ++mismatches <= 20)
            ADD_FAILURE() << table[line] << ": answered " << verdict << (hostBypassed ? ", host bypass on" : ", host bypass off");
    }
    EXPECT_EQ (mismatches, 0) << "of " << table.size() - 1 << " mutated states";

    // A trailer whose sizes do not fit the state.
    auto broken = saved;
    broken[(int) broken.getSize() - 20] = (char) 0x7f;
    EXPECT_EQ (ours.setState (broken), kResultFalse);
    EXPECT_EQ (ours.getState(), previous);
}

// Hosts that put connection points of their own between the component and the controller pass
// messages only: the controller still finds its component's processor, and a controller asked
// before it is connected already shows the parameters and reads a state on its own.
TEST (Vst3Own, ControllerFindsItsComponentThroughAHostsConnectionPoints)
{
    Module own (ownBundle());
    Instance ours (own, true);
    ASSERT_TRUE (ours.isReady());

    Vst::ParameterInfo intensity {};
    ASSERT_EQ (ours.controller->getParameterInfo (0, intensity), kResultOk);
    // The value is set on the controller alone, while getState() below asks the component. It can
    // only arrive there if the two found each other through messages, since the proxies answer for
    // no other interface.
    ASSERT_EQ (ours.controller->setParamNormalized (intensity.id, 0.5), kResultOk);
    Hosted framework (frameworkBundle());
    ASSERT_NE (framework.instance, nullptr);
    apply (*framework.instance, { "5.5", "1", "Off", false });
    // On the range from 1 to 10 the normalised 0.5 is 1 + 9 x 0.5 = 5.5, the value given to the
    // framework's instance. The other two are not set in ours, so this also relies on their
    // defaults being 1 and Off.
    EXPECT_EQ (ours.getState(), componentState (*framework.instance)) << "the value did not reach the component's processor";

    // Unconnected: the controller reads the component's state itself.
    IPtr<Vst::IEditController> alone;
    PClassInfo info;
    ASSERT_EQ (own.factory->getClassInfo (1, &info), kResultOk);
    // Created straight from the factory and never connected, so this controller has no component
    // to ask. It borrows the host object of the other instance, which outlives it.
    ASSERT_TRUE (Instance::create (*own.factory, info.cid, alone));
    ASSERT_EQ (alone->initialize (&ours.host), kResultOk);
    ComponentHandler handler;
    alone->setComponentHandler (&handler);
    EXPECT_EQ (alone->getParameterCount(), 4);
    // Every value is set away from its default, so a controller that ignores the state cannot
    // pass.
    apply (*framework.instance, { "8", "3", "On", true });
    MemoryStream stream (componentState (*framework.instance));
    EXPECT_EQ (alone->setComponentState (&stream), kResultOk);
    for (int32 i = 0; i < alone->getParameterCount(); ++i)
    {
        Vst::ParameterInfo p {};
        ASSERT_EQ (alone->getParameterInfo (i, p), kResultOk);
        // The parameters are matched by index, so this also needs both lists to be in the same
        // order. The comparison is made in float because the framework's host keeps its values as
        // floats.
        EXPECT_FLOAT_EQ ((float) alone->getParamNormalized (p.id), framework.instance->getParameters()[i]->getValue()) << textOf (p.title);
    }
    // Loading a state must ask for exactly one restart, with this flag and no other. A second
    // request or further flags would fail the comparison.
    EXPECT_EQ (handler.restarts, std::vector<int32> { Vst::kParamValuesChanged });
    alone->terminate();
}

#if JUCE_LINUX
// A click on the editor's Bypass button, as a user makes it, reaches the framework's host as the
// same gesture from both: begin, the new value, end; a value the host then sets comes back from
// neither.
TEST (Vst3Own, EditorGesturesReachTheHostAsFromTheFrameworks)
{
#if defined(MARLUNE_TESTS_SANITIZED)
    GTEST_SKIP() << "synthetic input is not reliable in sanitizer builds";
#else
    // Without a display or the tool for synthetic clicks the test is skipped, not failed, so the
    // rest of the suite still runs on a machine with no desktop.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no X display";
    if (ChildRun::run ({ "xdotool", "version" }).exitCode != 0)
        GTEST_SKIP() << "no xdotool";
    XErrorHandling::ignoreErrors();
    // Created before the first plug-in instance of this test and kept until its end, so both
    // bundles run with the same temporary home.
    const TemporaryHome home;
    ASSERT_TRUE (home.isReady());
    ASSERT_TRUE (TemporaryHome::writeFreshCache (false, "https://calvenro.com/descargas/qyx-marlune"));

    /** What the host's Bypass parameter hears, in order. */
    struct Heard : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override { events.add ("value " + juce::String (value)); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
        juce::StringArray events;
    };

    // Runs the whole scene for one bundle and returns the events in order. If the instance, the
    // parameter or the editor is missing, the list is empty and cannot equal the expected
    // sequence.
    auto clickBypass = [] (const juce::File& bundle)
    {
        Hosted hosted (bundle);
        Heard heard;
        if (hosted.instance == nullptr)
            return heard.events;
        auto* bypass = byName (*hosted.instance, "Bypass");
        // Declared after hosted, so on the early return the editor is destroyed before the
        // instance it belongs to.
        std::unique_ptr<juce::AudioProcessorEditor> editor (hosted.instance->createEditorIfNeeded());
        if (bypass == nullptr || editor == nullptr)
            return heard.events;
        // The window goes to the screen's origin because the mouse positions below are absolute,
        // and so screen and editor coordinates are the same.
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Nothing is painted or mapped until messages are handled, so the loop has to run before
        // the first click.
        MessagePump::runFor (1500);

        // The Bypass button's middle: (660, 444) of the panel's 1320 x 660, at 500 x 250.
        bypass->addListener (&heard);
        // The pointer first enters the window at another place and then moves onto the button, so
        // the editor sees it arrive before the press. Press and release are separate steps with
        // messages handled between them.
        for (const auto& step : { juce::StringArray { "mousemove", "--sync", "100", "60" },
                                  juce::StringArray { "mousemove", "--sync", "250", "168" },
                                  juce::StringArray { "mousedown", "1" },
                                  juce::StringArray { "mouseup", "1" } })
        {
            auto command = step;
            command.insert (0, "xdotool");
            EXPECT_EQ (ChildRun::run (command).exitCode, 0) << command.joinIntoString (" ");
            MessagePump::runFor (150);
        }
        // Waits for the gesture to end, for at most ten seconds, and then a little longer so that
        // an event too many would still be recorded.
        MessagePump::until ([&]
                            { return heard.events.contains ("end"); },
                            10000);
        MessagePump::runFor (300);

        // The host's own value, which the plug-in must not send back as an edit.
        heard.events.add ("host sets 0");
        // The listener hears this change itself, which is the one "value 0" expected. A plug-in
        // that sent the value back would add a gesture or a second value during the half second
        // that follows.
        bypass->setValueNotifyingHost (0.0f);
        MessagePump::runFor (500);
        // The listener is a local that is destroyed before the instance, so it has to be removed
        // while both still exist.
        bypass->removeListener (&heard);

        // The editor goes before its instance, and the messages its closing leaves behind are
        // handled while the plug-in is still loaded.
        editor.reset();
        MessagePump::runFor (300);
        return heard.events;
    };

    const auto expected = clickBypass (frameworkBundle());
    // The framework's own sequence is fixed first. If the click missed or the display swallowed
    // it, the test stops here, and two empty lists cannot pass as equal.
    ASSERT_EQ (expected, juce::StringArray ({ "begin", "value 1", "end", "host sets 0", "value 0" })) << expected.joinIntoString (", ");
    const auto ours = clickBypass (ownBundle());
    EXPECT_EQ (ours, expected) << ours.joinIntoString (", ");
#endif
}
#endif
