// Gain values a host sends that are no number or lie outside 0..1, through the
// raw VST3 interfaces of the bundle: once to the edit controller, once with the
// parameter changes of process(). JUCE's own hosting sends a value both ways at
// once, so here a small host of our own drives one path at a time.

#include "RawModule.h"
#include "StateReading.h"
#include "helpers/ClientChunk.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

using namespace Steinberg;

namespace
{
using host::componentCid;
using host::controllerCid;

constexpr float knownDb = -7.5f;
constexpr double unreadable = std::numeric_limits<double>::quiet_NaN();

double normalised (float db)
{
    return (double) (db - state::minDb) / (double) (state::maxDb - state::minDb);
}

// The host's objects live on its stack for the length of a call: the plug-in may
// ask for their interface, but never owns them.
tresult answer (FUnknown* self, const TUID asked, const TUID own, void** obj)
{
    if (FUnknownPrivate::iidEqual (asked, own) || FUnknownPrivate::iidEqual (asked, FUnknown_iid))
    {
        *obj = self;
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

class BlockStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override { return answer (this, asked, IBStream_iid, obj); }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (int32) juce::jmin ((size_t) juce::jmax (0, numBytes), data.getSize() - position);
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) n);
        position += (size_t) n;

        if (numBytesRead != nullptr)
            *numBytesRead = n;

        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;

        data.removeSection (position, data.getSize() - position);
        data.append (buffer, (size_t) numBytes);
        position = data.getSize();

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekCur ? (int64) position : mode == kIBSeekEnd ? (int64) data.getSize() : 0;
        position = (size_t) juce::jlimit ((int64) 0, (int64) data.getSize(), base + pos);

        if (result != nullptr)
            *result = (int64) position;

        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = (int64) position;

        return kResultOk;
    }

    juce::MemoryBlock data;
    size_t position = 0;
};

// One parameter's value for a whole block, as the host's parameter changes carry it.
class OneValueQueue final : public Vst::IParamValueQueue
{
public:
    OneValueQueue (Vst::ParamID idIn, Vst::ParamValue valueIn) : id (idIn), value (valueIn) {}

    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override { return answer (this, asked, Vst::IParamValueQueue_iid, obj); }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kResultFalse;

        sampleOffset = 0;
        v = value;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    Vst::ParamID id;
    Vst::ParamValue value;
};

class OneChange final : public Vst::IParameterChanges
{
public:
    OneChange (Vst::ParamID id, Vst::ParamValue value) : queue (id, value) {}

    tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override { return answer (this, asked, Vst::IParameterChanges_iid, obj); }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getParameterCount() override { return 1; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 ? &queue : nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

private:
    OneValueQueue queue;
};

//==============================================================================
// The bundle loaded by hand: its component and controller created, initialised
// without a host context and connected both ways, as a host connects them.
class RawHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (module.open (error)) << error;
        factory = module.factory;

        TUID cid;
        std::memcpy (cid, componentCid.data(), sizeof (cid));
        ASSERT_EQ (factory->createInstance (cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component)), kResultOk);
        std::memcpy (cid, controllerCid.data(), sizeof (cid));
        ASSERT_EQ (factory->createInstance (cid, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)), kResultOk);

        ASSERT_EQ (component->initialize (nullptr), kResultOk);
        componentInitialised = true;
        ASSERT_EQ (controller->initialize (nullptr), kResultOk);
        controllerInitialised = true;

        ASSERT_EQ (component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint)), kResultOk);
        ASSERT_EQ (controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint)), kResultOk);
        ASSERT_EQ (componentPoint->connect (controllerPoint), kResultOk);
        ASSERT_EQ (controllerPoint->connect (componentPoint), kResultOk);
        connected = true;

        ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)), kResultOk);

        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};

            if (controller->getParameterInfo (i, info) == kResultOk
                && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == "Gain")
                gainId = info.id;
        }

        ASSERT_TRUE (gainId.has_value()) << "the controller lists no \"Gain\"";
    }

    void TearDown() override
    {
        if (processing)
            processor->setProcessing (false);

        if (active)
            component->setActive (false);

        if (connected)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        if (controllerInitialised)
            controller->terminate();

        if (componentInitialised)
            component->terminate();

        for (FUnknown* f : { static_cast<FUnknown*> (processor), static_cast<FUnknown*> (controllerPoint),
                             static_cast<FUnknown*> (componentPoint), static_cast<FUnknown*> (controller),
                             static_cast<FUnknown*> (component) })
            if (f != nullptr)
                f->release();

        module.close();
    }

    // The level in the component's next saved block, read by the plug-in's rules.
    std::optional<double> savedDb()
    {
        BlockStream stream;

        if (component->getState (&stream) != kResultOk)
            return {};

        const auto* bytes = static_cast<const std::uint8_t*> (stream.data.getData());
        const auto split = clientchunk::splitAsClient (bytes, stream.data.getSize());
        const auto reading = state::read (bytes, split.pluginBytes, "HarkmereParameters");

        if (! split.readsPrivateData() || ! reading.accepted)
            return {};

        return reading.gainValue;
    }

    void startProcessing()
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
        ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (component->activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
        ASSERT_EQ (component->activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
        ASSERT_EQ (component->setActive (true), kResultOk);
        active = true;
        ASSERT_EQ (processor->setProcessing (true), kResultOk);
        processing = true;
    }

    // One stereo block of silence carrying a gain value from the host.
    tresult processWithGain (Vst::ParamValue value)
    {
        std::array<std::array<float, blockSize>, 4> samples {};
        std::array<float*, 2> in { samples[0].data(), samples[1].data() }, out { samples[2].data(), samples[3].data() };
        Vst::AudioBusBuffers inBus {}, outBus {};
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = in.data();
        outBus.channelBuffers32 = out.data();

        OneChange changes (*gainId, value);
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &changes;
        return processor->process (data);
    }

    static constexpr int32 blockSize = 64;

    host::RawModule module;
    bool componentInitialised = false, controllerInitialised = false, connected = false;
    bool active = false, processing = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    std::optional<Vst::ParamID> gainId;
};

struct ValueCase
{
    const char* name;
    double value;
    std::optional<float> db; // where the gain must end up; nothing: where it was
};

void PrintTo (const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

const ValueCase valueCases[] {
    { "NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
    { "PlusInfinity", std::numeric_limits<double>::infinity(), state::maxDb },
    { "MinusInfinity", -std::numeric_limits<double>::infinity(), state::minDb },
    { "MinusOne", -1.0, state::minDb },
    { "Two", 2.0, state::maxDb },
};

class HostGainValues : public RawHost,
                       public ::testing::WithParamInterface<ValueCase> {};

TEST_P (HostGainValues, SentToTheControllerAreIgnoredIfNoNumberElseClamped)
{
    const auto& c = GetParam();
    const auto expectedDb = c.db.value_or (knownDb);

    ASSERT_EQ (controller->setParamNormalized (*gainId, normalised (knownDb)), kResultOk);
    ASSERT_DOUBLE_EQ (controller->getParamNormalized (*gainId), normalised (knownDb));
    ASSERT_NEAR (savedDb().value_or (unreadable), knownDb, 1.0e-4);

    controller->setParamNormalized (*gainId, c.value);

    EXPECT_NEAR (controller->getParamNormalized (*gainId), normalised (expectedDb), 1.0e-9);
    EXPECT_NEAR (savedDb().value_or (unreadable), expectedDb, 1.0e-4);
}

TEST_P (HostGainValues, SentWithProcessAreIgnoredIfNoNumberElseClamped)
{
    const auto& c = GetParam();
    const auto expectedDb = c.db.value_or (knownDb);

    startProcessing();
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_EQ (processWithGain (normalised (knownDb)), kResultTrue);
    ASSERT_NEAR (savedDb().value_or (unreadable), knownDb, 1.0e-4);

    EXPECT_EQ (processWithGain (c.value), kResultTrue);
    EXPECT_NEAR (savedDb().value_or (unreadable), expectedDb, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (, HostGainValues, ::testing::ValuesIn (valueCases), [] (const auto& p) { return std::string (p.param.name); });
} // namespace
