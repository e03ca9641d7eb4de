// marlune-vst3-moduleinfo <bundle> <module>: writes the bundle's Contents/Resources/moduleinfo.json
// from what the built module's factory answers, with the snapshots the bundle carries, so that
// the file a host lists the plug-in by cannot disagree with the module it describes.
#include <pluginterfaces/base/ipluginbase.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
using GetFactory = IPluginFactory*(PLUGIN_API*) ();

#if defined(_WIN32)
// Returns null on each failure, so main tests one pointer whichever step went wrong. The order is
// load, run the module's own entry, then look up the factory export; a missing entry or one that
// answers false ends the attempt before the factory is looked up.
GetFactory openFactory (const fs::path& module)
{
    auto* library = LoadLibraryW (module.wstring().c_str());
    if (library == nullptr)
        return nullptr;
    auto* entry = reinterpret_cast<bool (*)()> (reinterpret_cast<void*> (GetProcAddress (library, "InitDll")));
    if (entry == nullptr || ! entry())
        return nullptr;
    return reinterpret_cast<GetFactory> (reinterpret_cast<void*> (GetProcAddress (library, "GetPluginFactory")));
}
#else
GetFactory openFactory (const fs::path& module)
{
    // RTLD_NOW resolves the module's function symbols here, so an unresolved one makes dlopen fail
    // rather than a later call into the factory. RTLD_LOCAL keeps the module's symbols from
    // serving libraries loaded afterwards.
    auto* library = dlopen (module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    // This entry takes the library handle as its argument, unlike the one in the Windows branch,
    // which takes none.
    auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
    if (entry == nullptr || ! entry (library))
        return nullptr;
    return reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
}
#endif
// The module stays loaded until the program ends: the factory lives as long as the module.

std::string fixed (const char8* text, size_t size)
{
    // The factory's text sits in fixed-size arrays; strnlen stops at the terminator or at the
    // array's end, so a completely filled field is not read past.
    return std::string (text, strnlen (text, size));
}

// Converts UTF-16 to UTF-8, ending at the first zero unit or after size units. size counts 16-bit
// units, not bytes.
std::string utf8 (const char16* text, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size && text[i] != 0; ++i)
    {
        uint32 c = (uint16) text[i];
        // A high surrogate followed by a low one becomes a single code point, and ++i consumes the
        // second unit so the loop does not meet it again. D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The i + 1 < size test comes before the look ahead to keep it inside the
        // array.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < size && (uint16) text[i + 1] >= 0xDC00 && (uint16) text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + ((uint16) text[++i] - 0xDC00);
        // The ranges pick one to four bytes: 0xE9 falls in the second and becomes C3 A9.
        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
            out += { (char) (0xC0 | (c >> 6)), (char) (0x80 | (c & 0x3F)) };
        else if (c < 0x10000)
            out += { (char) (0xE0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3F)), (char) (0x80 | (c & 0x3F)) };
        else
            out += { (char) (0xF0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3F)), (char) (0x80 | ((c >> 6) & 0x3F)), (char) (0x80 | (c & 0x3F)) };
    }
    return out;
}

// Returns the text with its surrounding quotes, so callers insert the result as a complete JSON
// value.
std::string jsonText (const std::string& text)
{
    std::string out = "\"";
    for (const auto c : text)
    {
        if (c == '"' || c == '\\')
            out += { '\\', c };
        else if ((unsigned char) c < 0x20)
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\u%04x", (unsigned) c);
            out += escaped;
        }
        else
            out += c;
    }
    return out + "\"";
}

// The four parts of the id as hosts write them, whatever order this platform keeps the bytes in.
std::string hexOf (const TUID id)
{
    const auto* b = reinterpret_cast<const unsigned char*> (id);
#if COM_COMPATIBLE
    // The first three groups are stored with their low byte first, so they are read backwards:
    // leading bytes 78 56 34 12 print as 12345678. The last eight bytes keep their order.
    const int order[] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
#else
    const int order[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
#endif
    std::string out;
    for (const auto i : order)
    {
        char digits[3];
        std::snprintf (digits, sizeof (digits), "%02X", b[i]);
        out += digits;
    }
    return out;
}

std::string jsonFlag (bool value)
{
    return value ? "true" : "false";
}

/** The bundle's pictures of the class: <CID>_snapshot.png at scale 1, <CID>_snapshot_<f>x.png at f. */
std::string snapshotsOf (const std::string& cid, const fs::path& resources)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload a missing Snapshots folder yields an empty range instead of an
    // exception, and the class gets an empty list.
    for (const auto& entry : fs::directory_iterator (resources / "Snapshots", error))
        if (entry.is_regular_file())
            names.push_back (entry.path().filename().u8string());
    // Directory order is unspecified; sorting gives the same output for the same files. '.' sorts
    // before '_', so a class's unscaled picture precedes its scaled ones.
    std::sort (names.begin(), names.end());

    const auto prefix = cid + "_snapshot";
    std::vector<std::string> items;
    for (const auto& name : names)
    {
        // The size test guarantees room for both prefix and extension, which keeps the length
        // passed to substr below from wrapping around.
        if (name.rfind (prefix, 0) != 0 || name.size() < prefix.size() + 4 || name.compare (name.size() - 4, 4, ".png") != 0)
            continue;
        // For a name ending in _snapshot_2.0x.png the middle is "_2.0x" and the scale "2.0"; for
        // _snapshot.png it is empty and the scale is 1.
        const auto middle = name.substr (prefix.size(), name.size() - prefix.size() - 4);
        std::string scale;
        if (middle.empty())
            scale = "1";
        else if (middle.size() > 2 && middle.front() == '_' && middle.back() == 'x')
            scale = middle.substr (1, middle.size() - 2);
        // The scale is written as a bare JSON number, so a name whose middle part holds anything
        // but digits and dots is skipped.
        if (scale.empty() || scale.find_first_not_of ("0123456789.") != std::string::npos)
            continue;
        items.push_back ("{\n          \"Scale Factor\": " + scale + ",\n          \"Path\": " + jsonText ("Snapshots/" + name) + "\n        }");
    }
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "\n        " : ",\n        ") + items[i];
    return out + (items.empty() ? "]" : "\n      ]");
}

// Splits at each bar: "Fx|Reverb" becomes ["Fx", "Reverb"]. Empty text gives [] because the first
// getline already fails.
std::string subCategories (const std::string& joined)
{
    std::string out = "[";
    std::istringstream parts (joined);
    std::string part;
    for (bool first = true; std::getline (parts, part, '|'); first = false)
        out += (first ? "" : ", ") + jsonText (part);
    return out + "]";
}
} // namespace

// Exits with 2 for wrong usage, 1 when the module or the output fails, 0 on success. The JSON is
// collected in memory, so a failing factory call returns before the existing moduleinfo.json is
// opened and truncated.
int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: marlune-vst3-moduleinfo <bundle> <module>" << std::endl;
        return 2;
    }
    const auto bundle = fs::u8path (argv[1]);
    const auto getFactory = openFactory (fs::u8path (argv[2]));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    void* asked = nullptr;
    if (factory == nullptr || factory->queryInterface (IPluginFactory3_iid, &asked) != kResultOk || asked == nullptr)
    {
        std::cerr << "marlune-vst3-moduleinfo: no VST3 factory of the third kind in " << argv[2] << std::endl;
        return 1;
    }
    auto* factory3 = static_cast<IPluginFactory3*> (asked);

    PFactoryInfo factoryInfo {};
    if (factory->getFactoryInfo (&factoryInfo) != kResultOk)
        return 1;

    // One "key": value line, with its comma unless it ends its object.
    std::ostringstream json;
    // The value is written verbatim, so callers pass finished JSON: jsonText for strings, jsonFlag
    // for booleans, plain digits for numbers.
    const auto field = [&json] (int depth, const std::string& key, const std::string& value, bool last = false)
    { json << std::string ((size_t) depth * 2, ' ') << jsonText (key) << ": " << value << (last ? "\n" : ",\n"); };

    const auto countClasses = factory->countClasses();
    std::vector<PClassInfoW> infos (countClasses > 0 ? (size_t) countClasses : 0u);
    for (int32 i = 0; i < countClasses; ++i)
        if (factory3->getClassInfoUnicode (i, &infos[(size_t) i]) != kResultOk)
            return 1;
    // Gives back the reference queryInterface added. The class infos are already copied into the
    // vector, so nothing below needs this interface.
    factory3->release();

    const auto flags = factoryInfo.flags;
    json << "{\n";
    field (1, "Name", jsonText (bundle.stem().u8string()));
    // The top-level version is that of the first class, or empty text when the factory lists none.
    field (1, "Version", jsonText (infos.empty() ? std::string() : utf8 (infos.front().version, PClassInfo2::kVersionSize)));
    json << "  \"Factory Info\": {\n";
    field (2, "Vendor", jsonText (fixed (factoryInfo.vendor, PFactoryInfo::kNameSize)));
    field (2, "URL", jsonText (fixed (factoryInfo.url, PFactoryInfo::kURLSize)));
    field (2, "E-Mail", jsonText (fixed (factoryInfo.email, PFactoryInfo::kEmailSize)));
    json << "    \"Flags\": {\n";
    field (3, "Unicode", jsonFlag (flags & PFactoryInfo::kUnicode));
    field (3, "Classes Discardable", jsonFlag (flags & PFactoryInfo::kClassesDiscardable));
    field (3, "Component Non Discardable", jsonFlag (flags & PFactoryInfo::kComponentNonDiscardable), true);
    json << "    }\n  },\n";
    field (1, "Compatibility", "[]");
    json << "  \"Classes\": [";
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        const auto cid = hexOf (info.cid);
        // The comma goes before each class but the first, so none trails the last one.
        json << (i == 0 ? "\n" : ",\n") << "    {\n";
        field (3, "CID", jsonText (cid));
        field (3, "Category", jsonText (fixed (info.category, PClassInfo::kCategorySize)));
        field (3, "Name", jsonText (utf8 (info.name, PClassInfo::kNameSize)));
        field (3, "Vendor", jsonText (utf8 (info.vendor, PClassInfo2::kVendorSize)));
        field (3, "Version", jsonText (utf8 (info.version, PClassInfo2::kVersionSize)));
        field (3, "SDKVersion", jsonText (utf8 (info.sdkVersion, PClassInfo2::kVersionSize)));
        field (3, "Sub Categories", subCategories (fixed (info.subCategories, PClassInfo2::kSubCategoriesSize)));
        field (3, "Class Flags", std::to_string (info.classFlags));
        field (3, "Cardinality", std::to_string (info.cardinality));
        field (3, "Snapshots", snapshotsOf (cid, bundle / "Contents" / "Resources"), true);
        json << "    }";
    }
    json << (infos.empty() ? "]\n}\n" : "\n  ]\n}\n");

    const auto resources = bundle / "Contents" / "Resources";
    std::error_code error;
    // The error is not examined here: if the folder could not be made, opening the file fails and
    // the check after close reports it.
    fs::create_directories (resources, error);
    std::ofstream out (resources / "moduleinfo.json", std::ios::binary | std::ios::trunc);
    out << json.str();
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream state tested next.
    out.close();
    if (! out)
    {
        std::cerr << "marlune-vst3-moduleinfo: cannot write " << (resources / "moduleinfo.json").u8string() << std::endl;
        return 1;
    }
    return 0;
}
