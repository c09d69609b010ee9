// The bundle's exported factory, read through the raw VST3 interfaces exactly
// as a host's scanner sees it, before any JUCE hosting code is involved.

#include "RawModule.h"

// The SDK headers are included with -Wshadow switched off, and the closing macro turns it back on
// for the test code below.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

using namespace Steinberg;

namespace
{
using Cid = std::array<unsigned char, 16>;
using host::componentCid;
using host::controllerCid;

// What JUCE 8.0.6 reports. A literal: the SDK headers' own string is the one
// the bundle was built with, so comparing against it could never fail.
constexpr const char* frameworkSdkVersion = "VST 3.7.12";

// Copies an SDK id into an array that compares by value; comparing two TUIDs with == would compare
// their addresses.
Cid toCid (const TUID tuid)
{
    Cid c {};
    // The size comes from the destination, because a TUID parameter decays to a pointer and its
    // sizeof would be that of the pointer.
    std::memcpy (c.data(), tuid, c.size());
    return c;
}

// A fixed-width VST3 string field: it must be terminated inside its width and
// zero after the terminator, or a host copying the whole field picks up junk.
template <typename Char, size_t N>
std::basic_string<Char> field (const Char (&chars)[N])
{
    // The search is bounded by the array's own width N, deduced from the argument, so it stops at
    // the end of the field even when no terminator is there.
    const auto* end = std::find (chars, chars + N, Char {});

    if (end == chars + N)
    {
        // A function that returns a value cannot use the ASSERT macros, so this records the
        // failure and goes on. The empty result then also fails the caller's comparison, unless
        // the caller expects an empty field.
        ADD_FAILURE() << "field of width " << N << " is not terminated";
        return {};
    }

    EXPECT_TRUE (std::all_of (end, chars + N, [] (Char c) { return c == Char {}; }))
        << "field of width " << N << " has bytes after its terminator";

    return { chars, end };
}

// Turns each char into one UTF-16 unit, which is right for ASCII only; a multi-byte UTF-8
// character would come out as several wrong units.
std::u16string widened (const std::string& ascii)
{
    return { ascii.begin(), ascii.end() };
}

class Vst3Factory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (module.open (error)) << error;
        factory = module.factory;

        ASSERT_EQ (factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);
        ASSERT_EQ (factory->queryInterface (IPluginFactory3_iid, reinterpret_cast<void**> (&factory3)), kResultOk);
    }

    void TearDown() override
    {
        for (FUnknown* f : { static_cast<FUnknown*> (factory3), static_cast<FUnknown*> (factory2) })
            if (f != nullptr)
                f->release();

        module.close();
    }

    host::RawModule module;
    IPluginFactory* factory = nullptr;
    IPluginFactory2* factory2 = nullptr;
    IPluginFactory3* factory3 = nullptr;
};

TEST_F (Vst3Factory, ReportsVendorBareWebAddressAndNoEmail)
{
    PFactoryInfo info;
    std::memset (static_cast<void*> (&info), 0x55, sizeof (info)); // so a field left unwritten shows
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_EQ (field (info.vendor), "Velloran Audio");
    EXPECT_EQ (field (info.url), HARKMERE_WEBSITE);
    EXPECT_EQ (field (info.url).find_first_of (":/"), std::string::npos) << "not a bare host name";
    EXPECT_EQ (field (info.email), "");
    // Compared as a whole rather than masked, so an additional flag fails as much as a missing
    // one.
    EXPECT_EQ (info.flags, 0x10);
}

// One exported class as the factory should list it; the index is part of the expectation, so
// swapping the two classes fails.
struct ClassCase
{
    int index;
    const char* category;
    Cid cid;
};

// GoogleTest finds this overload by the argument's type and prints its text for a failing case
// instead of the raw bytes.
void PrintTo (const ClassCase& c, std::ostream* os)
{
    *os << "class " << c.index << " (" << c.category << ")";
}

// Joins the loaded factory with a parameter, so every case opens the module afresh.
class Vst3FactoryClasses : public Vst3Factory,
                           public ::testing::WithParamInterface<ClassCase> {};

TEST_P (Vst3FactoryClasses, DescribeThePlugInInEveryForm)
{
    const auto& expected = GetParam();
    ASSERT_GT (factory->countClasses(), expected.index);

    PClassInfo basic;
    ASSERT_EQ (factory->getClassInfo (expected.index, &basic), kResultOk);
    EXPECT_EQ (toCid (basic.cid), expected.cid);
    EXPECT_EQ (field (basic.category), expected.category);
    EXPECT_EQ (field (basic.name), "Harkmere");
    EXPECT_EQ (basic.cardinality, 0x7FFFFFFF);

    PClassInfo2 info2;
    ASSERT_EQ (factory2->getClassInfo2 (expected.index, &info2), kResultOk);
    EXPECT_EQ (toCid (info2.cid), expected.cid);
    EXPECT_EQ (field (info2.category), expected.category);
    EXPECT_EQ (field (info2.name), "Harkmere");
    EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
    EXPECT_EQ (info2.classFlags, 0u);
    EXPECT_EQ (field (info2.subCategories), "Fx|Tools");
    EXPECT_EQ (field (info2.vendor), "Velloran Audio");
    EXPECT_EQ (field (info2.version), "1.0.0");
    EXPECT_EQ (field (info2.sdkVersion), frameworkSdkVersion);

    PClassInfoW infoW;
    ASSERT_EQ (factory3->getClassInfoUnicode (expected.index, &infoW), kResultOk);
    EXPECT_EQ (toCid (infoW.cid), expected.cid);
    EXPECT_EQ (field (infoW.category), expected.category);
    EXPECT_EQ (field (infoW.name), widened ("Harkmere"));
    EXPECT_EQ (infoW.cardinality, 0x7FFFFFFF);
    EXPECT_EQ (infoW.classFlags, 0u);
    EXPECT_EQ (field (infoW.subCategories), "Fx|Tools");
    EXPECT_EQ (field (infoW.vendor), widened ("Velloran Audio"));
    EXPECT_EQ (field (infoW.version), widened ("1.0.0"));
    EXPECT_EQ (field (infoW.sdkVersion), widened (frameworkSdkVersion));
}

// The prefix is empty, so the cases run under the suite's own name and end in /Component or
// /Controller.
INSTANTIATE_TEST_SUITE_P (, Vst3FactoryClasses,
                          ::testing::Values (ClassCase { 0, "Audio Module Class", componentCid },
                                             ClassCase { 1, "Component Controller Class", controllerCid }),
                          [] (const auto& p) { return p.param.index == 0 ? "Component" : "Controller"; });

TEST_F (Vst3Factory, ListsOnlyTheFrameworksCompatibilityClassBesideThePlugIn)
{
    // JUCE 8 adds one class of its own after the two; nothing else may appear.
    ASSERT_EQ (factory->countClasses(), 3);

    // Index 2 is the last of the three classes, after the component at 0 and the controller at 1.
    PClassInfo2 extra;
    ASSERT_EQ (factory2->getClassInfo2 (2, &extra), kResultOk);
    EXPECT_EQ (field (extra.category), "Plugin Compatibility Class");
    EXPECT_NE (toCid (extra.cid), componentCid);
    EXPECT_NE (toCid (extra.cid), controllerCid);
}

TEST_F (Vst3Factory, ComponentNamesTheControllerAndUnknownIdsCreateNothing)
{
    // createInstance takes the id as plain chars, so the unsigned bytes are copied into a TUID
    // first.
    TUID cid;
    std::memcpy (cid, componentCid.data(), sizeof (cid));

    Vst::IComponent* component = nullptr;
    ASSERT_EQ (factory->createInstance (cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component)), kResultOk);
    ASSERT_NE (component, nullptr);

    TUID named {};
    EXPECT_EQ (component->getControllerClassId (named), kResultTrue);
    EXPECT_EQ (toCid (named), controllerCid);
    // createInstance handed over a reference, which has to be given back while the module is still
    // loaded, so before TearDown.
    component->release();

    TUID unknown;
    std::memcpy (unknown, componentCid.data(), sizeof (unknown));
    // Flipping the lowest bit turns the last byte from 0x6C into 0x6D, an id one bit away from a
    // real one. A factory that compared only part of the id would still create the component.
    unknown[15] ^= 0x01;

    void* obj = &named; // must come back cleared
    EXPECT_NE (factory->createInstance (unknown, Vst::IComponent_iid, &obj), kResultOk);
    EXPECT_EQ (obj, nullptr);
}
} // namespace
