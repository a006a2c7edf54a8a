// What a VST3 host reads of the bundle before it loads anything: the factory
// and its two classes, through the bundle's own GetPluginFactory.
#include "PluginTestHost.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <string>

namespace
{
using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();

// The binary inside the bundle, in the folder VST3 uses for 64-bit Linux. dlopen needs this file,
// not the bundle folder.
juce::File sharedObject()
{
    return zem::test::pluginBundle().getChildFile ("Contents/x86_64-linux/ZEM Tovens.so");
}

/** The class id bytes as this platform's SDK lays them out: each 32-bit word
    most significant byte first; the last two are the manufacturer and plug-in codes. */
std::array<unsigned char, 16> classId (std::uint32_t first, std::uint32_t second)
{
    std::array<unsigned char, 16> id {};
    const std::uint32_t words[] { first, second };
    // The shift runs 24, 16, 8, 0, so 0xABCDEF01 becomes the bytes AB CD EF 01 on any machine,
    // whatever its own byte order.
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            id[(size_t) (w * 4 + b)] = static_cast<unsigned char> (words[w] >> (24 - 8 * b));
    // Fills bytes 8 to 15 with two codes of four characters; the string's terminating zero is not
    // copied.
    std::memcpy (id.data() + 8, "ZeMqTvn2", 8);
    return id;
}
} // namespace

TEST (PluginFactory, ReportsTheVendorAndBothClassesAsTheHostReadsThem)
{
    // RTLD_NOW resolves the symbols at loading, so a missing one fails here with a message.
    // RTLD_LOCAL keeps the bundle's symbols from being used for libraries loaded later.
    void* library = dlopen (sharedObject().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    for (const char* entry : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (dlsym (library, entry), nullptr) << entry;
    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "ZEM Labs");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16); // Unicode

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // queryInterface adds a reference of its own, so factory2 is released separately from factory.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    ASSERT_NE (factory2, nullptr);
    ASSERT_EQ (factory2->countClasses(), 2);

    struct Expected { const char* category; std::array<unsigned char, 16> id; };
    // The order counts: entry i is compared with the factory's class i. The two ids share the
    // first word and the last eight bytes and differ in the second word.
    const Expected expected[] {
        { "Audio Module Class", classId (0xABCDEF01, 0x9182FAEB) },
        { "Component Controller Class", classId (0xABCDEF01, 0x1234ABCD) },
    };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        // Starts zeroed, so a field the factory left unset reads as empty and fails its
        // comparison.
        Steinberg::PClassInfo2 c {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        EXPECT_STREQ (c.category, expected[i].category);
        // The id is 16 raw bytes without a terminator, so it is compared as memory and not as a
        // string.
        EXPECT_EQ (std::memcmp (c.cid, expected[i].id.data(), 16), 0);
        // The value the VST3 SDK names kManyInstances: a host may create any number of instances.
        EXPECT_EQ (c.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (c.name, "ZEM Tovens");
        EXPECT_EQ (c.classFlags, 2u); // simple mode supported
        EXPECT_STREQ (c.subCategories, "Instrument|Synth");
        EXPECT_STREQ (c.vendor, "ZEM Labs");
        EXPECT_STREQ (c.version, "1.0.0");
        EXPECT_STREQ (c.sdkVersion, "VST 3.7.2"); // the SDK inside JUCE 7.0.5
    }
    // Both references go before dlclose, because the code of release lives in the library being
    // unloaded.
    factory2->release();
    factory->release();
    dlclose (library);
}

// Creates the component through the bundle's factory as a host does and asks its unit interface
// for the program list.
TEST (PluginFactory, TheProgramListNamesItsOneProgram)
{
    // As a validator reads it: the component's unit information.
    void* library = dlopen (sharedObject().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    auto* factory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"))();
    ASSERT_NE (factory, nullptr);

    const auto cid = classId (0xABCDEF01, 0x9182FAEB);
    Steinberg::Vst::IComponent* component = nullptr;
    // The parameter has a string type, but the factory reads the 16 id bytes behind the pointer.
    ASSERT_EQ (factory->createInstance (reinterpret_cast<Steinberg::FIDString> (cid.data()), Steinberg::Vst::IComponent_iid,
                                        reinterpret_cast<void**> (&component)),
               Steinberg::kResultOk);
    ASSERT_NE (component, nullptr);
    // Initialised with no host context, so the component has to manage without one.
    ASSERT_EQ (component->initialize (nullptr), Steinberg::kResultOk);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units)), Steinberg::kResultOk);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    ASSERT_EQ (list.programCount, 1);
    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    std::u16string text;
    // A String128 holds 128 UTF-16 units. The bound ends the copy even if no terminator is found.
    for (int i = 0; i < 128 && name[i] != 0; ++i)
        text += static_cast<char16_t> (name[i]);
    EXPECT_EQ (text, u"Default");

    // Taken down in reverse: the unit interface first, then terminate to match initialize, then
    // the last references, and the library at the end.
    units->release();
    component->terminate();
    component->release();
    factory->release();
    dlclose (library);
}
