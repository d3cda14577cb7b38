// The records this library has handed to hosts and not yet closed, kept
// apart from the records themselves: a host that calls through a record
// after closing it holds a pointer into freed memory, so nothing about the
// record itself (its magic, its object field) can say whether it is still
// live. Every entry function looks its record up here first.
//
// Lookups never lock, so the audio entries may use them: a lookup scans a
// fixed table of slots with atomic loads and counts itself into the slot it
// found with one atomic increment. Only adding a record (construction),
// closing one and removing one (destruction) take the table's lock, and
// those run on the host's control thread.
//
// A close takes the record out of the table at once, so no call that starts
// later reaches the object; the object itself is deleted when the last call
// already inside it returns, normally the close itself. A host that closes
// while another of its threads is still inside a call (a contract breach)
// thus gets the object ended on that thread once the call returns, rather
// than a freed object under a running call.
#pragma once

#include <cstdint>

#include "vst24.h"

class AudioEffect;

namespace live_records {

// Control thread, from the effect's construction. False when the table is
// full; the record then answers no entry.
bool add(AEffect* record, AudioEffect* object);
// From the effect's destruction: takes out a record that was never closed
// (an effect deleted by its owner rather than by effClose).
void remove(AEffect* record);
// The object behind a live record, or null; takes no hold on it.
AudioEffect* find(AEffect* record);

// One entry's hold on a live record: while it exists the object is not
// deleted. Any thread; never locks or allocates.
class Hold {
public:
    explicit Hold(AEffect* record);
    ~Hold();
    // Null when the record is not live.
    AudioEffect* object() const { return held; }
    // effClose: takes the record out of the table so that no later call
    // reaches the object, which is deleted when the last hold on it ends.
    // False when another close took it first. Control thread; locks.
    bool close();

    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    AEffect* record;
    void* slot = nullptr;
    AudioEffect* held = nullptr;
};

}  // namespace live_records
