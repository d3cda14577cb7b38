// What a view sees of a drag in progress: the dragged data as a list of
// UTF-8 items (file paths or text). Portable; the platform supplies the
// container. GUI thread, during the drag.
#pragma once

#include <cstdint>

#include "vstgui/cbaseobject.h"

namespace VSTGUI {

enum : int32_t {
    kDragFile = 0,
    kDragText = 1,
    kDragUnicodeText = 2,
    kDragNone = -1,
    kDragError = -2,
};

class CDragContainer : public CBaseObject {
public:
    // The returned text belongs to the container and stays valid until the
    // next read or the container's destruction; size is its length in bytes
    // without the terminating zero. Null when there is no further item.
    virtual const char* firstItem(int32_t& size, int32_t& type) = 0;
    virtual const char* nextItem(int32_t& size, int32_t& type) = 0;
    virtual int32_t itemType(int32_t index) = 0;
    virtual int32_t itemCount() = 0;
};

}  // namespace VSTGUI
