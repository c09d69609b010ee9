#pragma once

#include "HostedPlugin.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace host
{
// The bundle's shared object opened by hand, as a host's scanner opens it,
// before any JUCE hosting code is involved: entered, its factory taken, and on
// close the factory released and the module left again.
class RawModule
{
public:
    ~RawModule() { close(); }

    // False, with the reason, when the module does not open or has no factory.
    bool open (juce::String& error)
    {
        const auto binary = bundleBinary();

        if (! binary.existsAsFile() || ! library.open (binary.getFullPathName()))
        {
            error = "cannot open " + binary.getFullPathName();
            return false;
        }

        auto* moduleEntry = reinterpret_cast<bool (*) (void*)> (library.getFunction ("ModuleEntry"));
        moduleExit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit"));
        auto* getFactory = reinterpret_cast<Steinberg::IPluginFactory* (PLUGIN_API*) ()> (library.getFunction ("GetPluginFactory"));

        if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
        {
            error = "ModuleEntry, ModuleExit or GetPluginFactory is not exported";
            return false;
        }

        if (! moduleEntry (library.getNativeHandle()))
        {
            error = "ModuleEntry failed";
            return false;
        }

        entered = true;
        factory = getFactory();

        if (factory == nullptr)
            error = "GetPluginFactory gave no factory";

        return factory != nullptr;
    }

    // Everything made through the factory must be released before this.
    void close()
    {
        if (factory != nullptr)
            factory->release();

        factory = nullptr;

        if (entered)
            moduleExit();

        entered = false;
        library.close();
    }

    Steinberg::IPluginFactory* factory = nullptr;

private:
    juce::DynamicLibrary library;
    bool (*moduleExit)() = nullptr;
    bool entered = false;
};
} // namespace host
