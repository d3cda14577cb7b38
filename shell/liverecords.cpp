#include "liverecords.h"

#include <atomic>
#include <mutex>

#include "audioeffect.h"

namespace live_records {
namespace {

// More live instances than any host loads; a full table refuses the next
// instance rather than growing under the lock-free lookups.
constexpr int32_t kCapacity = 4096;

struct Slot {
    std::atomic<AEffect*> record{nullptr};  // null: free or closed
    std::atomic<AudioEffect*> object{nullptr};
    std::atomic<AudioEffect*> closed{nullptr};  // set by close, deleted by the last hold
    std::atomic<int32_t> calls{0};              // holds, including stray ones
};

// Constant-initialised: valid before any constructor of the library runs
// and never destroyed while a host may still call.
Slot slots[kCapacity];
std::atomic<int32_t> slotsInUse{0};  // lookups scan slots below this
std::mutex changes;

void release(Slot& slot) {
    if (slot.calls.fetch_sub(1) != 1) return;
    // The last hold has ended: if the record was closed, its object goes now.
    if (AudioEffect* object = slot.closed.exchange(nullptr)) delete object;
}

}  // namespace

bool add(AEffect* record, AudioEffect* object) {
    if (!record || !object) return false;
    std::lock_guard<std::mutex> lock(changes);
    for (int32_t i = 0; i < kCapacity; ++i) {
        Slot& slot = slots[i];
        if (slot.record.load() || slot.closed.load()) continue;
        slot.object.store(object);
        if (i >= slotsInUse.load()) slotsInUse.store(i + 1);
        slot.record.store(record);
        return true;
    }
    return false;
}

void remove(AEffect* record) {
    if (!record) return;
    std::lock_guard<std::mutex> lock(changes);
    const int32_t used = slotsInUse.load();
    for (int32_t i = 0; i < used; ++i) {
        AEffect* expected = record;
        if (slots[i].record.compare_exchange_strong(expected, nullptr)) {
            slots[i].object.store(nullptr);
            return;
        }
    }
}

AudioEffect* find(AEffect* record) {
    if (!record) return nullptr;
    const int32_t used = slotsInUse.load();
    for (int32_t i = 0; i < used; ++i)
        if (slots[i].record.load() == record) return slots[i].object.load();
    return nullptr;
}

Hold::Hold(AEffect* record) : record(record) {
    if (!record) return;
    const int32_t used = slotsInUse.load();
    for (int32_t i = 0; i < used; ++i) {
        Slot& s = slots[i];
        if (s.record.load() != record) continue;
        // Counted in before the second look: a close that clears the record
        // after this increment sees the hold and leaves the delete to it;
        // one that cleared it before is seen here. Both are sequentially
        // consistent, so one of the two always sees the other.
        s.calls.fetch_add(1);
        AudioEffect* object = s.record.load() == record ? s.object.load() : nullptr;
        if (!object) {
            release(s);
            return;
        }
        slot = &s;
        held = object;
        return;
    }
}

Hold::~Hold() {
    if (slot) release(*static_cast<Slot*>(slot));
}

bool Hold::close() {
    if (!slot) return false;
    Slot& s = *static_cast<Slot*>(slot);
    // Under the lock, so that no new record takes the slot between the
    // record's clearing and the object's parking.
    std::lock_guard<std::mutex> lock(changes);
    AEffect* expected = record;
    if (!s.record.compare_exchange_strong(expected, nullptr)) return false;
    s.object.store(nullptr);
    s.closed.store(held);
    return true;
}

}  // namespace live_records
