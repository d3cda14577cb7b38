// The OLE side of drag and drop: the drop target the frame registers for
// its window and the drag container that presents a data object to the
// views. Included by the toolkit's own sources and its tests only.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <string>

#include "vstgui/cdragcontainer.h"
#include "vstgui/vstguitypes.h"

namespace VSTGUI {

class CFrame;
class CView;

// Dropped text (CF_UNICODETEXT) or files (CF_HDROP, shortcuts resolved to
// their targets) as UTF-8 items. Holds a reference on the data object, so a
// view that keeps the container past the drop still reads valid data. Every
// medium the data object hands out is given back before a call returns.
class WinDragContainer : public CDragContainer {
public:
    explicit WinDragContainer(IDataObject* data);
    ~WinDragContainer() override;

    const char* firstItem(int32_t& size, int32_t& type) override;
    const char* nextItem(int32_t& size, int32_t& type) override;
    // The index is not used: all items of a drag have one type.
    int32_t itemType(int32_t index) override;
    int32_t itemCount() override;

private:
    const char* keepItem(std::string text, int32_t& size);

    IDataObject* data;
    int32_t count = 0;
    int32_t iterator = 0;
    std::string item;
};

// The drag in progress over any frame of the process, from DragEnter to
// DragLeave or Drop; null otherwise. OLE runs one drag at a time.
WinDragContainer* currentDrag();

// OLE's view of a frame window. Created by the frame, which holds one
// reference while the registration lasts; OLE (and a drag source in the
// middle of a drag) may hold more and outlive the frame, so the frame
// detaches it before it goes and the target then does nothing.
// OLE calls it on the thread that registered it: the GUI thread.
class CDropTarget : public IDropTarget {
public:
    explicit CDropTarget(CFrame* frame);

    // The frame is going: ends a drag this target runs (its view hears it
    // leave) and forgets the frame.
    void forgetFrame();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                        DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                   DWORD* effect) override;

protected:
    virtual ~CDropTarget();

private:
    typedef void (CView::*DropHandler)(CDragContainer*, const CPosition&);

    bool runsDrag() const;
    void endDrag();
    // Passes the drag at the frame's pointer to one of the frame's drag
    // handlers and narrows the effect; refuses it when this target runs no
    // drag or has no frame.
    bool tellFrame(DropHandler handler, DWORD* effect);
    HRESULT failed(DWORD* effect);

    LONG references = 0;
    CFrame* frame;
};

// The one effect a drop offers: copy before move before link.
DWORD narrowDropEffect(DWORD offered);

}  // namespace VSTGUI
