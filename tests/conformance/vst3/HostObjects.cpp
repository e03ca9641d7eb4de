/*
 * Plays the host's side of a VST3 session in memory, so that what a plug-in asks for, reports,
 * saves or sends is answered, recorded or counted here. A message made by createInstance carries
 * its own attribute list; the sender fills that list, ConnectionProxy::notify hands the message
 * on, and the receiver reads the values back by id and type. Controller calls that are recorded
 * all pass through ComponentHandler::record, under one mutex. A stream reads and writes at one
 * shared position, so a state just written has to be rewound with seek before it is read back.
 */
#include "HostObjects.h"

#include <algorithm>

namespace HostObjects
{
// The id's text becomes the map key, so a later set with equal text replaces the value, even one
// of another type: after setInt and then setFloat on one id, getInt answers kResultFalse.
tresult PLUGIN_API AttributeList::setInt (AttrID id, int64 value)
{
    if (id == nullptr)
        return kInvalidArgument;
    values[id] = value;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getInt (AttrID id, int64& value)
{
    // A null id is turned into "not found" here, because building the std::string key from a null
    // pointer would be undefined.
    const auto found = id != nullptr ? values.find (id) : values.end();
    // The type has to match exactly, with no conversion between int64 and double. On failure the
    // caller's variable keeps its value.
    if (found == values.end() || ! std::holds_alternative<int64> (found->second))
        return kResultFalse;
    value = std::get<int64> (found->second);
    return kResultOk;
}

tresult PLUGIN_API AttributeList::setFloat (AttrID id, double value)
{
    if (id == nullptr)
        return kInvalidArgument;
    values[id] = value;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getFloat (AttrID id, double& value)
{
    const auto found = id != nullptr ? values.find (id) : values.end();
    if (found == values.end() || ! std::holds_alternative<double> (found->second))
        return kResultFalse;
    value = std::get<double> (found->second);
    return kResultOk;
}

tresult PLUGIN_API AttributeList::setString (AttrID id, const Vst::TChar* text)
{
    if (id == nullptr || text == nullptr)
        return kInvalidArgument;
    // The text is copied up to its terminator, so the caller's buffer may go away after the call.
    std::u16string copy;
    for (auto* p = text; *p != 0; ++p)
        copy.push_back ((char16_t) *p);
    values[id] = std::move (copy);
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getString (AttrID id, Vst::TChar* text, uint32 sizeInBytes)
{
    const auto found = id != nullptr ? values.find (id) : values.end();
    // A buffer too small for even the terminator is refused; without that check the "- 1" below
    // would wrap round to a huge unsigned count.
    if (found == values.end() || ! std::holds_alternative<std::u16string> (found->second) || text == nullptr || sizeInBytes < sizeof (Vst::TChar))
        return kResultFalse;
    const auto& stored = std::get<std::u16string> (found->second);
    // The size comes in bytes, not characters, and one place is kept for the terminator: 8 bytes
    // hold 4 two-byte characters, so at most 3 of the text are copied. Longer text is cut and
    // still answered with kResultOk.
    const auto fits = std::min (stored.size(), sizeInBytes / sizeof (Vst::TChar) - 1);
    std::copy_n (stored.begin(), fits, text);
    text[fits] = 0;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::setBinary (AttrID id, const void* data, uint32 sizeInBytes)
{
    // Null data is accepted with a size of zero and stores an empty value, which getBinary finds
    // like any other.
    if (id == nullptr || (data == nullptr && sizeInBytes > 0))
        return kInvalidArgument;
    const auto* bytes = static_cast<const uint8*> (data);
    values[id] = std::vector<uint8> (bytes, bytes + sizeInBytes);
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getBinary (AttrID id, const void*& data, uint32& sizeInBytes)
{
    const auto found = id != nullptr ? values.find (id) : values.end();
    if (found == values.end() || ! std::holds_alternative<std::vector<uint8>> (found->second))
        return kResultFalse;
    const auto& stored = std::get<std::vector<uint8>> (found->second);
    // The caller gets a pointer into the stored vector, not a copy. It stays valid only until this
    // id is set again or the list is destroyed.
    data = stored.data();
    sizeInBytes = (uint32) stored.size();
    return kResultOk;
}

tresult PLUGIN_API AttributeList::queryInterface (const TUID asked, void** object)
{
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (Vst::IAttributeList*) nullptr, Vst::IAttributeList_iid, (Vst::IAttributeList*) nullptr);
}

Message::Message()
    : attributes (Vst3::Ref<AttributeList>::adopt (new AttributeList()))
{
}

tresult PLUGIN_API Message::queryInterface (const TUID asked, void** object)
{
    // The null pointers carry only a type: each id is paired with the interface to answer it with.
    // FUnknown goes through IMessage, so both ids lead to the same pointer.
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (Vst::IMessage*) nullptr, Vst::IMessage_iid, (Vst::IMessage*) nullptr);
}

tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const std::u16string ownName = u"marlune-vst3-conformance";
    std::copy (ownName.begin(), ownName.end(), name);
    name[ownName.size()] = 0;
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID classId, TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    // Class and interface must both name the same type; a mixed pair falls through to
    // kNoInterface, with the result already set to null.
    if (Vst3::sameId (classId, Vst::IMessage_iid) && Vst3::sameId (interfaceId, Vst::IMessage_iid))
    {
        // Only messages are counted, not attribute lists. No pointer to the new object is kept
        // here, so releasing it is up to the caller.
        ++made;
        *object = static_cast<Vst::IMessage*> (new Message());
        return kResultOk;
    }
    if (Vst3::sameId (classId, Vst::IAttributeList_iid) && Vst3::sameId (interfaceId, Vst::IAttributeList_iid))
    {
        *object = static_cast<Vst::IAttributeList*> (new AttributeList());
        return kResultOk;
    }
    return kNoInterface;
}

tresult PLUGIN_API HostApplication::queryInterface (const TUID asked, void** object)
{
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (Vst::IHostApplication*) nullptr, Vst::IHostApplication_iid, (Vst::IHostApplication*) nullptr);
}

std::string describe (const HandlerCall& call)
{
    std::string text;
    switch (call.kind)
    {
        case HandlerCall::Kind::beginEdit:
            text = "beginEdit (" + std::to_string (call.id) + ")";
            break;
        case HandlerCall::Kind::performEdit:
            // std::to_string prints a double with six decimals, so a value of 0.5 on parameter 3
            // reads "performEdit (3, 0.500000)".
            text = "performEdit (" + std::to_string (call.id) + ", " + std::to_string (call.value) + ")";
            break;
        case HandlerCall::Kind::endEdit:
            text = "endEdit (" + std::to_string (call.id) + ")";
            break;
        case HandlerCall::Kind::restartComponent:
            text = "restartComponent (" + std::to_string (call.flags) + ")";
            break;
        case HandlerCall::Kind::setDirty:
            text = "setDirty (" + std::to_string (call.flags) + ")";
            break;
    }
    return text + (call.onMainThread ? "" : " from a thread other than the host's main thread");
}

// The constructing thread's id is fixed here, and record() compares each later call with it, so
// the handler must be made on the thread that stands for the main one.
ComponentHandler::ComponentHandler()
    : mainThread (std::this_thread::get_id())
{
}

void ComponentHandler::record (HandlerCall call)
{
    // Overwrites the default of true with the real caller's thread. This needs no lock, as
    // mainThread is const; the list does, since calls may arrive from several threads.
    call.onMainThread = std::this_thread::get_id() == mainThread;
    const std::lock_guard<std::mutex> lock (mutex);
    calls.push_back (call);
}

tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID id)
{
    record ({ HandlerCall::Kind::beginEdit, id });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    record ({ HandlerCall::Kind::performEdit, id, value });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID id)
{
    record ({ HandlerCall::Kind::endEdit, id });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    // The zeros fill id and value, which come before flags in the aggregate.
    record ({ HandlerCall::Kind::restartComponent, 0, 0.0, flags });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::setDirty (TBool state)
{
    // The dirty state travels in flags, which is where describe() reads it.
    record ({ HandlerCall::Kind::setDirty, 0, 0.0, state });
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID asked, void** object)
{
    // The object has two interface bases, so FUnknown is tied to the first; asking for it gives
    // one identity whichever interface the question came through.
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (Vst::IComponentHandler*) nullptr, Vst::IComponentHandler_iid, (Vst::IComponentHandler*) nullptr, Vst::IComponentHandler2_iid, (Vst::IComponentHandler2*) nullptr);
}

std::vector<HandlerCall> ComponentHandler::getCalls() const
{
    // The lock is held until the returned copy is made, so calls recorded meanwhile cannot disturb
    // the caller's list.
    const std::lock_guard<std::mutex> lock (mutex);
    return calls;
}

void ComponentHandler::clearCalls()
{
    const std::lock_guard<std::mutex> lock (mutex);
    calls.clear();
}

MemoryStream::MemoryStream (std::vector<uint8> bytesIn, Options optionsIn)
    : bytes (std::move (bytesIn)), options (optionsIn)
{
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // The count is cleared before any check, so a refused call reports zero bytes.
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (options.failing)
        return kResultFalse;
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;
    // The smallest of request, chunk limit and remaining bytes wins: with 10 bytes, position 8, a
    // request of 4 and maxChunk 3, it is min (4, 3, 2) = 2. A short read, or one of nothing at the
    // end, still returns kResultOk, so the caller must look at the count and loop.
    const auto count = std::min ({ (size_t) numBytes, options.maxChunk, bytes.size() - std::min (position, bytes.size()) });
    std::copy_n (bytes.begin() + (std::ptrdiff_t) position, count, static_cast<uint8*> (buffer));
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (options.failing)
        return kResultFalse;
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;
    // A write may also be cut to maxChunk and succeed; the caller has to send the rest in further
    // calls.
    const auto count = std::min ((size_t) numBytes, options.maxChunk);
    // The stream grows only when needed and never shrinks here, so writing in the middle keeps the
    // bytes behind. Writing past the end fills the gap with zeros: size 4, position 6 and 2 bytes
    // give size 8, with bytes 4 and 5 zero.
    if (bytes.size() < position + count)
        bytes.resize (position + count);
    std::copy_n (static_cast<const uint8*> (buffer), count, bytes.begin() + (std::ptrdiff_t) position);
    position += count;
    if (numBytesWritten != nullptr)
        *numBytesWritten = (int32) count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 offset, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = (int64) position;
    else if (mode == kIBSeekEnd)
        base = (int64) bytes.size();
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    // A target before the start is refused and the position stays. With 10 bytes, kIBSeekEnd and
    // -4 lead to 6. A target past the end is accepted, and the stream grows only on a later write.
    if (base + offset < 0)
        return kResultFalse;
    position = (size_t) (base + offset);
    if (result != nullptr)
        *result = (int64) position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* result)
{
    if (result == nullptr)
        return kInvalidArgument;
    *result = (int64) position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    size = (int64) bytes.size();
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;
    // Shrinking drops the tail and growing appends zeros; the position is not moved.
    bytes.resize ((size_t) size);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::queryInterface (const TUID asked, void** object)
{
    // The class implements ISizeableStream either way; the option only decides whether a query
    // reveals it, so a plug-in can be made to manage without the size.
    if (options.sizeable)
        return Vst3::answerQuery (this, asked, object, FUnknown_iid, (IBStream*) nullptr, IBStream_iid, (IBStream*) nullptr, ISizeableStream_iid, (ISizeableStream*) nullptr);
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (IBStream*) nullptr, IBStream_iid, (IBStream*) nullptr);
}

ConnectionProxy::ConnectionProxy (Vst::IConnectionPoint* destinationIn)
    : destination (Vst3::Ref<Vst::IConnectionPoint>::share (destinationIn))
{
}

tresult PLUGIN_API ConnectionProxy::connect (Vst::IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    source = other;
    return kResultOk;
}

tresult PLUGIN_API ConnectionProxy::disconnect (Vst::IConnectionPoint*)
{
    source = nullptr;
    return kResultOk;
}

tresult PLUGIN_API ConnectionProxy::notify (Vst::IMessage* message)
{
    if (message == nullptr || ! destination)
        return kInvalidArgument;
    // Counted before delivery, so a message the destination refuses counts too, while a null one
    // does not. Delivery happens on the calling thread, and the destination's own result goes back
    // to the sender.
    ++carried;
    return destination->notify (message);
}

tresult PLUGIN_API ConnectionProxy::queryInterface (const TUID asked, void** object)
{
    return Vst3::answerQuery (this, asked, object, FUnknown_iid, (Vst::IConnectionPoint*) nullptr, Vst::IConnectionPoint_iid, (Vst::IConnectionPoint*) nullptr);
}
} // namespace HostObjects
