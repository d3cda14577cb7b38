// The frame window as an OLE drop target: the system's drag notifications
// become the view tree's drag operations, and the frame registers and
// revokes the target with its window. OLE calls in on the thread that
// registered the window, the GUI thread; with editors on several GUI
// threads each thread has its own drag, and nothing here is shared
// between threads.
#include <new>

#include "vstgui/cframe.h"
#include "vstgui/platform/oledrop.h"

namespace VSTGUI {

namespace {
// The drag in progress on this GUI thread and the target that runs it: a
// drag entering an editor on another thread must not end this one's.
thread_local WinDragContainer* dragInProgress = nullptr;
thread_local const CDropTarget* dragOwner = nullptr;

// Keeps the target alive through a call whose view handlers may close the
// editor and so revoke the registration.
class Hold {
public:
    explicit Hold(IUnknown* object) : object(object) { object->AddRef(); }
    ~Hold() { object->Release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    IUnknown* object;
};

void endAnyDrag() {
    WinDragContainer* drag = dragInProgress;
    dragInProgress = nullptr;
    dragOwner = nullptr;
    if (drag) drag->release();
}
}  // namespace

WinDragContainer* currentDrag() { return dragInProgress; }

DWORD narrowDropEffect(DWORD offered) {
    if (offered & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    if (offered & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
    if (offered & DROPEFFECT_LINK) return DROPEFFECT_LINK;
    return offered;
}

CDropTarget::CDropTarget(CFrame* frame) : frame(frame) {}

CDropTarget::~CDropTarget() { endDrag(); }

bool CDropTarget::runsDrag() const { return dragInProgress && dragOwner == this; }

void CDropTarget::endDrag() {
    if (runsDrag()) endAnyDrag();
}

void CDropTarget::forgetFrame() {
    // Called by the frame while its views still stand: the view under a
    // drag hears that it ended.
    try {
        tellFrame(&CView::handleDragLeave, nullptr);
    } catch (...) {
    }
    endDrag();
    frame = nullptr;
}

HRESULT STDMETHODCALLTYPE CDropTarget::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IDropTarget) || IsEqualIID(iid, IID_IUnknown)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CDropTarget::AddRef() { return static_cast<ULONG>(++references); }

ULONG STDMETHODCALLTYPE CDropTarget::Release() {
    LONG left = --references;
    if (left <= 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(left);
}

// The four notifications let no exception out: a view's handler that
// throws ends the drag here and the source is told nothing was dropped.

HRESULT CDropTarget::failed(DWORD* effect) {
    endDrag();
    if (effect) *effect = DROPEFFECT_NONE;
    return E_UNEXPECTED;
}

bool CDropTarget::tellFrame(DropHandler handler, DWORD* effect) {
    // A refused drag stays refused while it moves, and one whose frame went
    // reaches nobody.
    if (!runsDrag() || !frame) {
        if (effect) *effect = DROPEFFECT_NONE;
        return false;
    }
    CPosition where;
    frame->getMouseLocation(where);
    (frame->*handler)(dragInProgress, where);
    if (effect) *effect = narrowDropEffect(*effect);
    return true;
}

HRESULT STDMETHODCALLTYPE CDropTarget::DragEnter(IDataObject* data, DWORD, POINTL,
                                                 DWORD* effect) {
    if (!effect) return E_INVALIDARG;
    Hold hold(this);
    try {
        // A drag that entered and never left ends here instead of leaking.
        endAnyDrag();
        if (data && frame) {
            dragInProgress = new WinDragContainer(data);
            dragOwner = this;
        }
        tellFrame(&CView::handleDragEnter, effect);
        return S_OK;
    } catch (...) {
        return failed(effect);
    }
}

HRESULT STDMETHODCALLTYPE CDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
    if (!effect) return E_INVALIDARG;
    Hold hold(this);
    try {
        tellFrame(&CView::handleDragMove, effect);
        return S_OK;
    } catch (...) {
        return failed(effect);
    }
}

HRESULT STDMETHODCALLTYPE CDropTarget::DragLeave() {
    Hold hold(this);
    try {
        tellFrame(&CView::handleDragLeave, nullptr);
        endDrag();
        return S_OK;
    } catch (...) {
        return failed(nullptr);
    }
}

HRESULT STDMETHODCALLTYPE CDropTarget::Drop(IDataObject*, DWORD, POINTL, DWORD* effect) {
    Hold hold(this);
    try {
        bool taken = false;
        if (runsDrag() && frame) {
            CPosition where;
            frame->getMouseLocation(where);
            taken = frame->handleDrop(dragInProgress, where);
        }
        // The source acts on the answer (a move deletes the original), so
        // a drop that no view took reports that nothing happened.
        if (effect) *effect = taken ? narrowDropEffect(*effect) : DROPEFFECT_NONE;
        endDrag();
        return S_OK;
    } catch (...) {
        return failed(effect);
    }
}

bool CFrame::enableDropTarget(bool active) {
    if (!active && !dropActive) return true;
    if (!window) return false;
    if (dropTarget) {
        dropTarget->forgetFrame();
        RevokeDragDrop(window);
        dropTarget->Release();
        dropTarget = nullptr;
    }
    dropActive = false;
    if (active) {
        // OLE drag and drop needs OLE on this thread; a host thread in
        // the multithreaded apartment cannot have it, and the frame then
        // takes no drops.
        if (!ole.initialised()) return false;
        CDropTarget* target = new (std::nothrow) CDropTarget(this);
        if (!target) return false;
        target->AddRef();
        if (RegisterDragDrop(window, target) != S_OK) {
            target->forgetFrame();
            target->Release();
            return false;
        }
        dropTarget = target;
    }
    dropActive = active;
    return true;
}

bool CFrame::dropTargetEnabled() const { return dropActive; }

}  // namespace VSTGUI
