// The editor modes over the host's window (editorwindow.h), the same on
// every system: the command-line host's --editor and the session's editor.
#include <cstdio>

#include "editorwindow.h"

namespace vsthost {

// Status is 0 only when effEditOpen answered 1 and, if a PNG path was given, the capture was also
// saved; any missing effect, editor or size ends early with 1.
int showEditor(EntryProc entry, double seconds, const char* pngPath) {
    Host host;
    AEffect* e = host.instantiate(entry);
    if (!e) {
        std::printf("entry point returned no effect\n");
        return 1;
    }
    host.dispatch(effOpen);
    if (!(e->flags & effFlagsHasEditor)) {
        std::printf("the plug-in has no editor\n");
        return 1;
    }
    EditorWindow window;
    ERect* rect = nullptr;
    // The plug-in answers effEditGetRect by writing a pointer to its own rectangle through ptr;
    // when it writes none, rect stays null and both sizes come out 0, which the next check
    // refuses.
    host.dispatch(effEditGetRect, 0, 0, &rect);
    int width = rect ? rect->right - rect->left : 0, height = rect ? rect->bottom - rect->top : 0;
    if (width <= 0 || height <= 0 || !window.create(width, height, "vsthost editor")) {
        std::printf("no editor window (size %d x %d)\n", width, height);
        return 1;
    }
    intptr_t opened = window.open(host);
    std::printf("editor: %d x %d, effEditOpen %ld, %zu child window(s)\n", width, height,
                static_cast<long>(opened), window.children().size());
    host.dispatch(effMainsChanged, 0, 1);
    // The run length goes in whole milliseconds: 2.5 seconds becomes 2500.
    int idles = window.run(host, static_cast<int>(seconds * 1000.0), 30);
    std::printf("effEditIdle calls: %d\n", idles);
    int status = opened == 1 ? 0 : 1;
    if (pngPath) {
        Capture capture;
        if (window.capture(capture) && savePng(capture, pngPath)) {
            std::printf("captured %d x %d into %s\n", capture.width, capture.height, pngPath);
        } else {
            std::printf("no capture saved\n");
            status = 1;
        }
    }
    // Suspends before tearing down, so the editor and the effect close on a plug-in no longer
    // resumed.
    host.dispatch(effMainsChanged, 0, 0);
    window.close(host);
    std::printf("effClose: %ld\n", static_cast<long>(host.close()));
    std::fflush(stdout);
    return status;
}

bool WindowSessionEditor::open(Host& host, std::string* error) {
    AEffect* e = host.effect;
    if (!e || !(e->flags & effFlagsHasEditor)) {
        if (error) *error = "the plug-in announces no editor";
        return false;
    }
    ERect* rect = nullptr;
    host.dispatch(effEditGetRect, 0, 0, &rect);
    int width = rect ? rect->right - rect->left : 0;
    int height = rect ? rect->bottom - rect->top : 0;
    // Unlike showEditor, a missing or empty rectangle does not refuse the editor; both sides fall
    // back to 340.
    if (width <= 0 || height <= 0) width = height = 340;
    if (!window.create(width, height, "Velmarch session")) {
        if (error) *error = "no window for the editor";
        return false;
    }
    // A refused open destroys the window just made, so a failure leaves no window for close to
    // handle.
    if (window.open(host) == 0) {
        window.destroy();
        if (error) *error = "effEditOpen answered 0";
        return false;
    }
    return true;
}

void WindowSessionEditor::idle(Host& host) {
    // Lets the plug-in redraw first, then delivers the window's pending messages.
    host.dispatch(effEditIdle);
    window.pump();
}

bool WindowSessionEditor::capture(Capture& out, std::string* error) {
    if (!window.capture(out)) {
        if (error) *error = "the editor's window could not be captured";
        return false;
    }
    return true;
}

bool WindowSessionEditor::savePng(const Capture& shown, const std::string& path,
                                  std::string* error) {
    if (!vsthost::savePng(shown, path)) {
        if (error) *error = "the image could not be written to " + path;
        return false;
    }
    return true;
}

void WindowSessionEditor::close(Host& host) {
    // Tells the editor to close before the native window goes, so the plug-in never sees its
    // parent vanish first.
    window.close(host);
    window.destroy();
}

}  // namespace vsthost
