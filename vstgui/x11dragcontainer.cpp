// Drops under X11: the drag container over the data a source hands over,
// and the XDND target of a frame window. The data can only be asked for
// once the source names a time (its first position message); the views
// hear of the drag when the data has arrived, so every view that sees the
// drag sees its items. GUI thread.
#include <X11/Xatom.h>

#include <cstring>

#include "vstgui/cframe.h"
#include "vstgui/platform/x11drop.h"

namespace VSTGUI {

namespace {

// The protocol versions this target speaks; a source of an older one is
// ignored.
constexpr long kXdndVersion = 5;
constexpr long kOldestXdndVersion = 3;
// Larger drops are cut here (in 32-bit units of the property).
constexpr long kLargestDrop = 1L << 22;

// Gives the value of one hex digit in either case, or -1, which makes pathOfUri keep a malformed
// escape as literal text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// --- The container ---

std::string X11DragContainer::pathOfUri(const std::string& uri) {
    const char* scheme = "file://";
    if (uri.compare(0, std::strlen(scheme), scheme) != 0) return std::string();
    std::string rest = uri.substr(std::strlen(scheme));
    // An authority before the path: only this machine's.
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') return std::string();
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // An escape needs two more characters (i + 2 < size) and two hex digits; otherwise the '%'
        // is kept as is, so "/100%" stays "/100%".
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
            hexValue(rest[i + 2]) >= 0) {
            char c = static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            // A zero inside a path would cut it short for every reader.
            if (c == '\0') return std::string();
            path += c;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

// A text drop becomes one item; a file drop is parsed as a URI list with one URI a line.
X11DragContainer::X11DragContainer(Kind kind, const std::string& data) : kind(kind) {
    if (kind == kText) {
        // Up to the first zero, as text ends there for every reader.
        items.push_back(data.substr(0, data.find('\0')));
        return;
    }
    // Lines are split on LF and a trailing CR is dropped, so CRLF lists parse the same; empty
    // lines and lines starting with '#' are skipped.
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string path = pathOfUri(line);
        if (!path.empty()) items.push_back(path);
    }
}

int32_t X11DragContainer::itemCount() { return static_cast<int32_t>(items.size()); }

// Every item of one container has the kind given when it was made.
int32_t X11DragContainer::itemType(int32_t) { return kind == kText ? kDragText : kDragFile; }

const char* X11DragContainer::firstItem(int32_t& size, int32_t& type) {
    next = 0;
    return nextItem(size, type);
}

// Returns pointers into items, which stay valid while the container lives; the size is clamped to
// INT32_MAX.
const char* X11DragContainer::nextItem(int32_t& size, int32_t& type) {
    size = 0;
    type = kDragNone;
    if (next >= items.size()) return nullptr;
    const std::string& item = items[next++];
    type = kind == kText ? kDragUnicodeText : kDragFile;
    size = item.size() > size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(item.size());
    return item.c_str();
}

// --- The target ---

X11DropTarget::X11DropTarget(CFrame* frame, Display* display, Window window)
    : frame(frame), display(display), window(window) {
    // Each atom is interned once here; passing False makes XInternAtom create any name that does
    // not exist yet.
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    aware = atom("XdndAware");
    enterMessage = atom("XdndEnter");
    positionMessage = atom("XdndPosition");
    statusMessage = atom("XdndStatus");
    leaveMessage = atom("XdndLeave");
    dropMessage = atom("XdndDrop");
    finishedMessage = atom("XdndFinished");
    selection = atom("XdndSelection");
    typeList = atom("XdndTypeList");
    actionCopy = atom("XdndActionCopy");
    uriList = atom("text/uri-list");
    utf8String = atom("UTF8_STRING");
    textUtf8 = atom("text/plain;charset=utf-8");
    textPlain = atom("text/plain");
    // The property on this window that the selection owner writes the converted data into.
    property = atom("VELMARCH_DROP");
}

X11DropTarget::~X11DropTarget() { reset(); }

// Advertises the supported version through the XdndAware property on the window; turning off also
// abandons any drag in progress.
void X11DropTarget::enable(bool active) {
    if (active == enabled) return;
    enabled = active;
    if (active) {
        long v = kXdndVersion;
        XChangeProperty(display, window, aware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&v), 1);
    } else {
        XDeleteProperty(display, window, aware);
        reset();
    }
}

// Returns to the idle state. Views that were told of the drag hear it leave, the container is
// released, and a source of 0 makes later position and drop messages be ignored.
void X11DropTarget::reset() {
    if (viewsTold && data && frame) {
        viewsTold = false;
        frame->handleDragLeave(data, where);
    }
    viewsTold = false;
    if (data) data->release();
    data = nullptr;
    source = 0;
    chosen = None;
    requested = dropPending = false;
}

// Routes selection replies for the drop selection to received and XDND client messages to their
// handlers, returning false for events not meant for this target. Enter messages are ignored while
// disabled, so no source is set then.
bool X11DropTarget::handle(XEvent& event) {
    if (event.type == SelectionNotify && event.xselection.requestor == window &&
        event.xselection.selection == selection) {
        received(event.xselection);
        return true;
    }
    if (event.type != ClientMessage || event.xclient.window != window) return false;
    const XClientMessageEvent& m = event.xclient;
    if (m.message_type == enterMessage) {
        if (enabled) enter(m);
    } else if (m.message_type == positionMessage) {
        position(m);
    } else if (m.message_type == dropMessage) {
        drop(m);
    } else if (m.message_type == leaveMessage) {
        // Only a leave from the current source ends the drag.
        if (static_cast<Window>(m.data.l[0]) == source) reset();
    } else {
        return false;
    }
    return true;
}

// Starts a new drag and drops any old one. The version is the top byte of data.l[1]; bit 0 of
// data.l[1] says more than three types are offered, and those are then read from the source's type
// list property, else from data.l[2] to data.l[4].
void X11DropTarget::enter(const XClientMessageEvent& m) {
    reset();
    version = static_cast<unsigned long>(m.data.l[1]) >> 24;
    // A source that is too old leaves source at 0, so its later messages are ignored.
    if (version < kOldestXdndVersion) return;
    source = static_cast<Window>(m.data.l[0]);
    std::vector<Atom> offered;
    if (m.data.l[1] & 1) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* list = nullptr;
        // Reads at most 1024 atoms and accepts the list only in 32-bit format.
        if (XGetWindowProperty(display, source, typeList, 0, 1024, False, XA_ATOM, &type, &format,
                               &count, &after, &list) == Success &&
            list && format == 32) {
            auto* atoms = reinterpret_cast<Atom*>(list);
            offered.assign(atoms, atoms + count);
        }
        if (list) XFree(list);
    } else {
        for (int i = 2; i <= 4; ++i)
            if (m.data.l[i]) offered.push_back(static_cast<Atom>(m.data.l[i]));
    }
    // Picks by preference: URI list, then the UTF-8 text types, then plain text. With no match
    // chosen stays None and the drag is refused.
    for (Atom wanted : {uriList, textUtf8, utf8String, textPlain}) {
        for (Atom a : offered)
            if (a == wanted) {
                chosen = wanted;
                return;
            }
    }
}

// Asks the source once per drag for the data in the chosen type; the reply arrives later as a
// SelectionNotify handled by received. time is the source's own timestamp from its position or
// drop message.
void X11DropTarget::requestData(Time time) {
    if (requested || chosen == None) return;
    requested = true;
    XConvertSelection(display, selection, chosen, property, window, time);
    XFlush(display);
}

// data.l[2] packs root coordinates, x in the high 16 bits and y in the low 16: 0x00640032 gives x
// 100 and y 50. They are then translated into this window's coordinates.
void X11DropTarget::position(const XClientMessageEvent& m) {
    if (static_cast<Window>(m.data.l[0]) != source || !source) return;
    int rootX = static_cast<int>((static_cast<unsigned long>(m.data.l[2]) >> 16) & 0xFFFF);
    int rootY = static_cast<int>(static_cast<unsigned long>(m.data.l[2]) & 0xFFFF);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, DefaultRootWindow(display), window, rootX, rootY, &x, &y,
                          &child);
    where = CPosition(x, y);
    // The first position message asks for the data; views hear of the drag only once it has
    // arrived, either here or in received.
    requestData(static_cast<Time>(m.data.l[3]));
    if (data && frame) {
        if (!viewsTold) {
            viewsTold = true;
            frame->handleDragEnter(data, where);
        } else {
            frame->handleDragMove(data, where);
        }
    }
    // Every position message gets a status reply, which accepts only while a type is chosen.
    sendStatus();
}

// A drop before the data has arrived is remembered in dropPending and finished by received; a drop
// with no usable type is refused at once.
void X11DropTarget::drop(const XClientMessageEvent& m) {
    if (static_cast<Window>(m.data.l[0]) != source || !source) return;
    if (chosen == None) {
        sendFinished(false);
        reset();
        return;
    }
    dropPending = true;
    if (data)
        deliverDrop();
    else
        requestData(static_cast<Time>(m.data.l[2]));
}

// Views that never heard of the drag get an enter first. viewsTold is cleared before handleDrop so
// the reset below does not also send a leave.
void X11DropTarget::deliverDrop() {
    bool taken = false;
    if (frame && data) {
        if (!viewsTold) frame->handleDragEnter(data, where);
        viewsTold = false;
        taken = frame->handleDrop(data, where);
    }
    (void)taken;
    // The data was taken over whatever the views made of it, as on
    // Windows, where the drop's effect is what the source offered.
    sendFinished(true);
    reset();
}

// Ignores replies when there is no drag, no request or data already present. The property is read
// and deleted in one call, up to kLargestDrop 32-bit units, that is 16 MiB, and only 8-bit data is
// accepted.
void X11DropTarget::received(const XSelectionEvent& s) {
    if (!source || !requested || data) return;
    std::string bytes;
    bool ok = s.property == property;
    if (ok) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        ok = XGetWindowProperty(display, window, property, 0, kLargestDrop, True, AnyPropertyType,
                                &type, &format, &count, &after, &value) == Success &&
             value && format == 8;
        // All count bytes are kept, zeros included; the container cuts text at its first zero.
        if (ok) bytes.assign(reinterpret_cast<char*>(value), count);
        if (value) XFree(value);
    }
    if (!ok) {
        // Nothing to drop: a drop waiting for it fails, a drag stays refused.
        chosen = None;
        if (dropPending) {
            sendFinished(false);
            reset();
        }
        return;
    }
    // A URI list gives file items; every text type gives one text item.
    data = new X11DragContainer(chosen == uriList ? X11DragContainer::kFiles
                                                  : X11DragContainer::kText,
                                bytes);
    if (dropPending) {
        deliverDrop();
        return;
    }
    // Without a pending drop the views hear enter now, so the next position message sends them a
    // move.
    if (frame) {
        viewsTold = true;
        frame->handleDragEnter(data, where);
    }
}

// Sent to the source window: data.l[0] names this window and data.l[4] the accepted action.
void X11DropTarget::sendStatus() {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.window = source;
    e.xclient.message_type = statusMessage;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(window);
    // Accepted, and positions wanted everywhere (an empty rectangle).
    e.xclient.data.l[1] = chosen != None ? 1 : 0;
    e.xclient.data.l[4] = chosen != None ? static_cast<long>(actionCopy) : 0;
    XSendEvent(display, source, False, NoEventMask, &e);
    XFlush(display);
}

// Without a source nothing is sent. Bit 0 of data.l[1] says the drop was accepted, and data.l[2]
// names the action performed.
void X11DropTarget::sendFinished(bool accepted) {
    if (!source) return;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.window = source;
    e.xclient.message_type = finishedMessage;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(window);
    e.xclient.data.l[1] = accepted ? 1 : 0;
    e.xclient.data.l[2] = accepted ? static_cast<long>(actionCopy) : 0;
    XSendEvent(display, source, False, NoEventMask, &e);
    XFlush(display);
}

}  // namespace VSTGUI
