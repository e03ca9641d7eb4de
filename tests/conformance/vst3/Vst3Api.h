#pragma once

// The VST3 interfaces as the SDK's headers declare them, and the little a host needs around
// them: references held and given back, interfaces asked for by their identifiers, texts.
// Header-only: the interfaces' identifiers are the headers' inline arrays (Interface_iid).
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

namespace Vst3
{
using namespace Steinberg;

inline bool sameId (const void* a, const void* b) noexcept
{
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

/** One reference to a COM object, given back when this goes. */
template <typename T>
class Ref
{
public:
    Ref() = default;
    Ref (std::nullptr_t) noexcept {}

    /** Takes over a reference the caller already holds (a factory's or a query's). */
    static Ref adopt (T* object) noexcept
    {
        Ref result;
        result.object = object;
        return result;
    }

    /** Holds a reference of its own to an object someone else holds. */
    static Ref share (T* object) noexcept
    {
        if (object != nullptr)
            object->addRef();
        return adopt (object);
    }

    Ref (const Ref& other) noexcept
        : object (other.object)
    {
        if (object != nullptr)
            object->addRef();
    }

    Ref (Ref&& other) noexcept
        : object (std::exchange (other.object, nullptr)) {}

    Ref& operator= (Ref other) noexcept
    {
        std::swap (object, other.object);
        return *this;
    }

    ~Ref() { reset(); }

    /** Gives the reference back; the answer of release() (the references left), or 0. */
    uint32 reset() noexcept
    {
        return object != nullptr ? std::exchange (object, nullptr)->release() : 0;
    }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    explicit operator bool() const noexcept { return object != nullptr; }

private:
    T* object = nullptr;
};

/** The object's interface of that identifier, or nothing. */
template <typename T>
Ref<T> query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk || result == nullptr)
        return {};
    return Ref<T>::adopt (static_cast<T*> (result));
}

/** One of our own host objects: its references counted, deleted with the last one. It starts
    with the one its creator holds. */
template <typename... Interfaces>
class Object : public Interfaces...
{
public:
    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    uint32 referenceCount() const noexcept { return references.load(); }

protected:
    Object() = default;
    virtual ~Object() = default;

private:
    std::atomic<uint32> references { 1 };
};

/** queryInterface for our objects: the interface of that identifier among those listed. */
template <typename Self, typename First, typename... Rest>
tresult answerQuery (Self* self, const TUID asked, void** result, const TUID firstId, First*, Rest... rest)
{
    if (sameId (asked, firstId))
    {
        auto* object = static_cast<First*> (self);
        object->addRef();
        *result = object;
        return kResultOk;
    }
    if constexpr (sizeof...(Rest) > 0)
        return answerQuery (self, asked, result, rest...);
    *result = nullptr;
    return kNoInterface;
}

/** UTF-16 texts of the interfaces (String128, TChar*) to and from UTF-8. */
std::string toUtf8 (const Vst::TChar* text);
std::string toUtf8 (const char16* text, size_t maxLength);
std::u16string toUtf16 (const std::string& text);

/** A class identifier as 32 hexadecimal digits, its four parts in order (the same on every
    platform, whatever order the platform keeps its bytes in). */
std::string hexOf (const TUID id);

/** A result code's name (kResultOk, kResultFalse, ...), or its number. */
std::string resultName (tresult);
} // namespace Vst3
