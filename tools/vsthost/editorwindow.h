// The host's side of a plug-in editor: a top-level window of the host's own
// that the editor opens into, the message loop with effEditIdle at a host
// rate, the plug-in's child windows, and captures of their pixels (savable
// as PNG). One thread: the one that creates the window runs everything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"
#include "screen.h"
#include "session.h"

namespace vsthost {

// Saves a capture as a PNG file through the system's image encoders.
bool savePng(const Capture& capture, const std::string& path);

class EditorWindow {
public:
    EditorWindow() = default;
    ~EditorWindow();

    // A visible top-level window whose client area is the given size.
    bool create(int clientWidth, int clientHeight, const char* title);
    void destroy();
    void* handle() const { return window; }

    // effEditGetRect, then effEditOpen into the window; answers what
    // effEditOpen answered. The rectangle read is kept in editorRect.
    intptr_t open(Host& host);
    intptr_t close(Host& host);
    // Pumps messages for the given time, sending effEditIdle at idleRate
    // calls a second (none when the rate is 0). Answers the idles sent.
    int run(Host& host, int milliseconds, int idleRate = 30);
    // Dispatches the messages already waiting, without idling.
    void pump();

    // The plug-in's windows directly inside ours.
    std::vector<void*> children() const;
    // The first such window's client area as it shows on screen.
    bool capture(Capture& out) const;
    static bool captureWindow(void* window, Capture& out);

    int16_t editorRect[4] = {0, 0, 0, 0};  // top, left, bottom, right

    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

private:
    void* window = nullptr;
};

// A session's editor in a window of the host's own (session.h): the window
// is made at open and gone after close. GUI thread only.
class WindowSessionEditor final : public SessionEditor {
public:
    bool open(Host& host, std::string* error) override;
    void idle(Host& host) override;
    bool capture(Capture& out, std::string* error) override;
    bool savePng(const Capture& shown, const std::string& path, std::string* error) override;
    void close(Host& host) override;

private:
    EditorWindow window;
};

// The editor mode of the command-line host: opens the plug-in's editor in a
// window of its own, idles it at 30 calls a second for the given time while
// the effect is resumed, optionally saves what it shows as PNG, and closes.
// Answers the process exit code.
int showEditor(EntryProc entry, double seconds, const char* pngPath);

}  // namespace vsthost
