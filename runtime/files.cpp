// File records and the effect's saved state.
#include <cstdio>
#include <cstring>

#include "kelvrix.h"
#include "shell/floatrange.h"

namespace {

constexpr float kStateMarker = -1000.0f;

// The state travels as little-endian IEEE singles on every build, so a
// state saved by one build loads in any other.
void putSingle(unsigned char* to, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) to[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float getSingle(const unsigned char* from) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(from[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

namespace {

// Reads the variable only while writing and stores it only when a value was
// read, so a slider another thread counts in is not written back by a save.
template <typename Variable>
void moveValue(CKelvrixFileRecord& record, Variable& variable) {
    if (record.position < 0) return;
    size_t k = static_cast<size_t>(record.position);
    if (record.mode == CKelvrixFileRecord::kWriting) {
        if (record.values.size() < k + 1) record.values.resize(k + 1, 0.0f);
        // Beyond the float range the value saturates; in range the bytes are
        // those of a plain conversion.
        record.values[k] = saturatedFloat(static_cast<double>(variable));
        record.position += 1;
    } else if (record.mode == CKelvrixFileRecord::kReading) {
        if (k < record.values.size()) {
            variable = static_cast<double>(record.values[k]);
            record.position += 1;
        }
    }
}

}  // namespace

void CKelvrixFiles::fileVar(CKelvrixFileRecord& record, double& variable) {
    moveValue(record, variable);
}

void CKelvrixFiles::fileVar(CKelvrixFileRecord& record, Relaxed<double>& variable) {
    moveValue(record, variable);
}

void CKelvrixFiles::resetRecord(CKelvrixFileRecord& record) {
    if (record.mode == CKelvrixFileRecord::kWriting && !record.fileName.empty()) {
        // A file that cannot be opened is skipped: there is no one to tell.
        if (std::FILE* file = std::fopen(moduleRelativePath(record.fileName).c_str(), "wb")) {
            for (float value : record.values) std::fputc(toInt(value) & 0xFF, file);
            std::fclose(file);
        }
    }
    record.fileName.clear();
    record.position = 0;
    record.values.clear();
}

// Named write records are written out before the records go.
CKelvrixFiles::~CKelvrixFiles() {
    for (CKelvrixFileRecord& record : files) {
        resetRecord(record);
        record.mode = CKelvrixFileRecord::kIdle;
    }
}

namespace {

// Marks a save or restore as running for its scope, under the state lock.
class StateScope {
public:
    StateScope(std::recursive_mutex& mutex, bool& busy) : lock(mutex), busy(busy) {
        nested = busy;
        busy = true;
    }
    ~StateScope() {
        if (!nested) busy = false;
    }
    bool isNested() const { return nested; }

    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;

private:
    std::lock_guard<std::recursive_mutex> lock;
    bool& busy;
    bool nested;
};

}  // namespace

int32_t TKelvrix::saveState(void** out) {
    StateScope scope(stateMutex, stateBusy);
    if (scope.isNested()) return 0;
    CKelvrixFileRecord& state = files[0];
    resetRecord(state);
    state.mode = CKelvrixFileRecord::kWriting;
    double marker = kStateMarker;
    fileVar(state, marker);
    doSerialize();
    if (state.values.size() <= 1 || !out) return 0;
    const size_t size = state.values.size() * 4;
    std::vector<unsigned char>& last = stateChunks[lastChunk];
    bool same = last.size() == size;
    for (size_t i = 0; same && i < state.values.size(); ++i) {
        unsigned char bytes[4];
        putSingle(bytes, state.values[i]);
        same = std::memcmp(bytes, &last[4 * i], 4) == 0;
    }
    if (!same) {
        lastChunk ^= 1;
        std::vector<unsigned char>& next = stateChunks[lastChunk];
        next.resize(size);
        for (size_t i = 0; i < state.values.size(); ++i) putSingle(&next[4 * i], state.values[i]);
    }
    *out = stateChunks[lastChunk].data();
    return static_cast<int32_t>(size);
}

// Only the bytes given are read: a null pointer or a length below 4 gives
// no values, and 1 to 3 trailing bytes are ignored.
int32_t TKelvrix::loadState(const void* bytes, int32_t length) {
    StateScope scope(stateMutex, stateBusy);
    if (scope.isNested()) return 0;
    CKelvrixFileRecord& state = files[0];
    resetRecord(state);
    state.mode = CKelvrixFileRecord::kReading;
    size_t count = (bytes && length > 0) ? static_cast<size_t>(length) / 4 : 0;
    const auto* from = static_cast<const unsigned char*>(bytes);
    state.values.resize(count);
    for (size_t i = 0; i < count; ++i) state.values[i] = getSingle(from + 4 * i);
    if (count == 0) return length;
    double first = 0.0;
    fileVar(state, first);
    if (first != static_cast<double>(kStateMarker)) return length;
    initOnce();
    doSerialize();
    doSlider();
    return length;
}
