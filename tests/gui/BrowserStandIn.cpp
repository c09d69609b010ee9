#include "BrowserStandIn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
juce::File& logFile()
{
    static juce::File file;
    return file;
}

// Installed once JUCE is up and before the first test, so no test can click a link before it.
struct Installer
{
    Installer()
    {
        const auto name = "harkmere-browser-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                          + juce::String (juce::Random().nextInt (1 << 30));
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        dir.createDirectory();

        logFile() = dir.getChildFile ("openings.log");

        // JUCE falls back to these when xdg-open fails; they record too, so
        // nothing real can start from PATH.
        for (auto* opener : { "xdg-open", "firefox", "mozilla", "google-chrome", "chromium-browser", "opera", "konqueror" })
        {
            auto script = dir.getChildFile (opener);
            // Plain "\n" line ends: a "\r" after the interpreter would make it unrunnable.
            // Plain "\n" line ends: a "\r" after the interpreter would make it unrunnable.
            script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + logFile().getFullPathName() + "'\n", false, false, "\n");
            script.setExecutePermission (true);
        }

        const auto* oldPath = std::getenv ("PATH");
        const auto path = dir.getFullPathName() + ":" + juce::String (oldPath != nullptr ? oldPath : "/usr/bin:/bin");
        setenv ("PATH", path.toRawUTF8(), 1);
    }

    ~Installer() { dir.deleteRecursively(); }

    juce::File dir;
};

class StandInEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { installer = std::make_unique<Installer>(); }
    void TearDown() override { installer.reset(); }

private:
    std::unique_ptr<Installer> installer;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment (new StandInEnvironment);
} // namespace

namespace BrowserStandIn
{
void clear()
{
    logFile().deleteFile();
}

juce::StringArray waitForOpenings (int atLeast, int timeoutMs)
{
    const auto read = []
    {
        juce::StringArray lines;
        lines.addLines (logFile().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    };

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (read().size() < atLeast && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    juce::Thread::sleep (200);
    return read();
}
} // namespace BrowserStandIn
