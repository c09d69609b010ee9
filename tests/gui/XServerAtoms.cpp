// A bare X server such as Xvfb runs no window manager, so the window-manager
// atoms below do not exist yet. JUCE looks them up without creating them, then
// makes X requests with atom 0, and the X library aborts the run. Creating them
// before JUCE connects lets the GUI tests put windows on such a display.
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace
{
struct AtomsForBareXServers
{
    AtomsForBareXServers()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);

        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        // Kept open for the whole run: the server forgets its atoms when its last client leaves.
        display = openDisplay (nullptr);
        if (display == nullptr)
            return;

        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE",
                            "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);
    }

    void* library = nullptr;
    void* display = nullptr;
};

const AtomsForBareXServers atomsForBareXServers;
} // namespace
