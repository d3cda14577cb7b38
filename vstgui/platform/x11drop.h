// Drops from other programs on a frame window under X11 (the XDND
// protocol, versions 3 to 5): the dragged data, file URIs or text, as the
// portable drag container, and the target that turns the source's client
// messages into the view tree's drag operations. Included only by the X11
// back end's sources and its tests; GUI thread, on the frame's own display
// connection.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "vstgui/cdragcontainer.h"
#include "vstgui/vstguitypes.h"

namespace VSTGUI {

class CFrame;

// The data of one drag: the files of a text/uri-list (local paths,
// percent-decoding undone) or one text. Other URIs in a list are left out,
// as the system's file drags on Windows carry only files.
class X11DragContainer : public CDragContainer {
public:
    enum Kind { kFiles, kText };
    X11DragContainer(Kind kind, const std::string& data);

    const char* firstItem(int32_t& size, int32_t& type) override;
    const char* nextItem(int32_t& size, int32_t& type) override;
    // The index is not used: all items of a drag have one type.
    int32_t itemType(int32_t index) override;
    int32_t itemCount() override;

    // The local path a file URI names; empty for anything else.
    static std::string pathOfUri(const std::string& uri);

private:
    Kind kind;
    std::vector<std::string> items;
    size_t next = 0;
};

class X11DropTarget {
public:
    X11DropTarget(CFrame* frame, Display* display, Window window);
    // A drag still over the window ends for the views without a drop.
    ~X11DropTarget();

    // Announces the window as a drop target, or withdraws it.
    void enable(bool active);
    // Takes the event when it belongs to a drag; false for any other.
    bool handle(XEvent& event);

    X11DropTarget(const X11DropTarget&) = delete;
    X11DropTarget& operator=(const X11DropTarget&) = delete;

private:
    void enter(const XClientMessageEvent& message);
    void position(const XClientMessageEvent& message);
    void drop(const XClientMessageEvent& message);
    void leave();
    void received(const XSelectionEvent& selection);
    void requestData(Time time);
    void deliverDrop();
    void sendStatus();
    void sendFinished(bool accepted);
    void reset();

    CFrame* frame;
    Display* display;
    Window window;
    bool enabled = false;

    Atom aware, enterMessage, positionMessage, statusMessage, leaveMessage, dropMessage,
        finishedMessage, selection, typeList, actionCopy, uriList, utf8String, textUtf8,
        textPlain, property;

    Window source = 0;
    long version = 0;
    Atom chosen = None;
    bool requested = false;
    bool dropPending = false;
    bool viewsTold = false;
    CPosition where;
    X11DragContainer* data = nullptr;
};

}  // namespace VSTGUI
