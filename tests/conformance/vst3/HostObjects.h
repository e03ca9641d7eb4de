#pragma once

#include "Vst3Api.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

/** The objects a strict host hands a VST3 plug-in, all of this program's own: the host context
    (IHostApplication, which makes messages and attribute lists), messages and attribute lists,
    the component handler that records what the controller tells it, memory streams for states,
    and a connection proxy that carries messages between component and controller as hosts that
    do not connect the two directly do.
*/
namespace HostObjects
{
using namespace Steinberg;

class AttributeList final : public Vst3::Object<Vst::IAttributeList>
{
public:
    tresult PLUGIN_API setInt (AttrID, int64) override;
    tresult PLUGIN_API getInt (AttrID, int64&) override;
    tresult PLUGIN_API setFloat (AttrID, double) override;
    tresult PLUGIN_API getFloat (AttrID, double&) override;
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override;
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32 sizeInBytes) override;
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32 sizeInBytes) override;
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32& sizeInBytes) override;
    tresult PLUGIN_API queryInterface (const TUID, void**) override;

private:
    using Value = std::variant<int64, double, std::u16string, std::vector<uint8>>;
    std::map<std::string, Value> values;
};

class Message final : public Vst3::Object<Vst::IMessage>
{
public:
    Message();
    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes.get(); }
    tresult PLUGIN_API queryInterface (const TUID, void**) override;

private:
    std::string id;
    Vst3::Ref<AttributeList> attributes;
};

/** The host context: our name, and the messages and attribute lists a plug-in asks for. */
class HostApplication final : public Vst3::Object<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128) override;
    tresult PLUGIN_API createInstance (TUID classId, TUID interfaceId, void** object) override;
    tresult PLUGIN_API queryInterface (const TUID, void**) override;

    int messagesMade() const noexcept { return made.load(); }

private:
    std::atomic<int> made { 0 };
};

/** What a controller told the host, and on which thread. */
struct HandlerCall
{
    enum class Kind
    {
        beginEdit,
        performEdit,
        endEdit,
        restartComponent,
        setDirty
    } kind;
    Vst::ParamID id = 0;
    double value = 0.0;
    int32 flags = 0;
    bool onMainThread = true;
};
std::string describe (const HandlerCall&);

class ComponentHandler final : public Vst3::Object<Vst::IComponentHandler, Vst::IComponentHandler2>
{
public:
    /** The thread that makes the handler is the host's main thread. */
    ComponentHandler();

    tresult PLUGIN_API beginEdit (Vst::ParamID) override;
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override;
    tresult PLUGIN_API endEdit (Vst::ParamID) override;
    tresult PLUGIN_API restartComponent (int32 flags) override;
    tresult PLUGIN_API setDirty (TBool) override;
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return kResultFalse; }
    tresult PLUGIN_API startGroupEdit() override { return kResultOk; }
    tresult PLUGIN_API finishGroupEdit() override { return kResultOk; }
    tresult PLUGIN_API queryInterface (const TUID, void**) override;

    std::vector<HandlerCall> getCalls() const;
    void clearCalls();

private:
    void record (HandlerCall);

    const std::thread::id mainThread;
    mutable std::mutex mutex;
    std::vector<HandlerCall> calls;
};

/** A state in memory, as a host's project file holds it. The plug-in may be handed at most
    maxChunk bytes a read or write call, as from a host's buffered file, and the stream may tell
    its size (ISizeableStream) or not. */
struct StreamOptions
{
    size_t maxChunk = SIZE_MAX;
    bool sizeable = true;
    bool failing = false; // every read and write fails
};

class MemoryStream final : public Vst3::Object<IBStream, ISizeableStream>
{
public:
    using Options = StreamOptions;

    MemoryStream() = default;
    explicit MemoryStream (std::vector<uint8> bytes, Options = {});

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek (int64 position, int32 mode, int64* result) override;
    tresult PLUGIN_API tell (int64* position) override;
    tresult PLUGIN_API getStreamSize (int64& size) override;
    tresult PLUGIN_API setStreamSize (int64 size) override;
    tresult PLUGIN_API queryInterface (const TUID, void**) override;

    const std::vector<uint8>& getBytes() const noexcept { return bytes; }
    size_t getPosition() const noexcept { return position; }
    void setOptions (Options newOptions) { options = newOptions; }

private:
    std::vector<uint8> bytes;
    size_t position = 0;
    Options options;
};

/** Carries messages from one side to the other, as hosts that keep component and controller
    apart do (the plug-in's two sides then meet only through IMessage). */
class ConnectionProxy final : public Vst3::Object<Vst::IConnectionPoint>
{
public:
    explicit ConnectionProxy (Vst::IConnectionPoint* destination);
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API notify (Vst::IMessage*) override;
    tresult PLUGIN_API queryInterface (const TUID, void**) override;

    int messagesCarried() const noexcept { return carried.load(); }

private:
    Vst3::Ref<Vst::IConnectionPoint> destination;
    Vst::IConnectionPoint* source = nullptr;
    std::atomic<int> carried { 0 };
};
} // namespace HostObjects
