// The toolkit's reference-counted base. Portable: the shell keeps font
// descriptions through it without knowing the drawing platform.
#pragma once

#include <atomic>
#include <cstdint>

namespace VSTGUI {

typedef const char* CMessage;

// The toolkit's messages. Each is one object in the program, so a receiver
// compares the pointer it is given with these, never the characters.
inline constexpr char kMsgNewFocusView[] = "kMsgNewFocusView";
inline constexpr char kMsgOldFocusView[] = "kMsgOldFocusView";
inline constexpr char kMsgCheckIfViewContainer[] = "kMsgCheckIfViewContainer";

class CBaseObject {
public:
    CBaseObject() = default;
    virtual ~CBaseObject() = default;

    virtual void retain() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the object when the last reference goes.
    virtual void release() {
        if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete this;
    }
    int32_t getNbReference() const { return referenceCount.load(std::memory_order_relaxed); }

    // Messages are shared constant texts compared by identity, not content.
    virtual int32_t handleMessage(CBaseObject* sender, CMessage message) {
        (void)sender, (void)message;
        return 0;
    }

    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

private:
    // Atomic: the shared fonts are held by the contexts of editors running
    // on different GUI threads.
    std::atomic<int32_t> referenceCount{1};
};

// Holds a reference for a scope: across a call into an object that may
// drop every other reference to it (a view taking itself out of the tree
// in its own handler), so that the caller may still use it afterwards.
class CHeldReference {
public:
    explicit CHeldReference(CBaseObject* object) : object(object) { object->retain(); }
    ~CHeldReference() { object->release(); }
    CHeldReference(const CHeldReference&) = delete;
    CHeldReference& operator=(const CHeldReference&) = delete;

private:
    CBaseObject* object;
};

}  // namespace VSTGUI
