// A small plug-in written straight against the record, for testing the
// torture suite itself. It passes audio through, keeps two parameters and a
// chunk, and has an editor that puts a child window into the host's window.
// TORTURE_FIXTURE_FAULT makes it commit one of the mistakes the suite exists
// to catch: "text" (a parameter name longer than its buffer), "block" (a
// sample written past the block), "state" (a restore that drops a parameter)
// or "crash" (a second effOpen dereferences null).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "shell/vst24.h"

#ifdef _WIN32
#include <windows.h>
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

enum class Fault { none, text, block, state, crash };

Fault fault = Fault::none;

Fault faultFromEnvironment() {
    const char* name = std::getenv("TORTURE_FIXTURE_FAULT");
    if (!name) return Fault::none;
    for (auto f : {std::make_pair("text", Fault::text), std::make_pair("block", Fault::block),
                   std::make_pair("state", Fault::state), std::make_pair("crash", Fault::crash)})
        if (std::strcmp(name, f.first) == 0) return f.second;
    return Fault::none;
}

struct Fixture {
    AEffect record;
    float parameters[2] = {0.25f, 0.75f};
    unsigned char chunk[8] = {};
    int opens = 0;
    ERect rect = {0, 0, 120, 200};
    void* child = nullptr;
};

Fixture* fixtureOf(AEffect* e) {
    return e && e->magic == kEffectMagic ? static_cast<Fixture*>(e->object) : nullptr;
}

void copyText(void* ptr, const char* text, size_t capacity) {
    char* out = static_cast<char*>(ptr);
    size_t n = std::strlen(text);
    if (n > capacity) n = capacity;
    std::memcpy(out, text, n);
    out[n] = 0;
}

void openEditor(Fixture& f, void* parent) {
#ifdef _WIN32
    if (f.child) DestroyWindow(static_cast<HWND>(f.child));
    f.child = CreateWindowExA(0, "STATIC", "fixture", WS_CHILD | WS_VISIBLE, 0, 0, 200, 120,
                              static_cast<HWND>(parent), nullptr, nullptr, nullptr);
#else
    f.child = parent;
#endif
}

void closeEditor(Fixture& f) {
#ifdef _WIN32
    // The host may have destroyed its window, and ours with it.
    if (f.child && IsWindow(static_cast<HWND>(f.child))) DestroyWindow(static_cast<HWND>(f.child));
#endif
    f.child = nullptr;
}

intptr_t VST_CALL dispatch(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                           float) {
    Fixture* f = fixtureOf(e);
    if (!f) return 0;
    const bool validIndex = index >= 0 && index < 2;
    switch (opcode) {
        case effOpen:
            if (fault == Fault::crash && ++f->opens == 2) *static_cast<volatile int*>(nullptr) = 1;
            return 0;
        case effClose:
            closeEditor(*f);
            delete f;
            return 1;
        case effGetParamName:
            if (ptr && validIndex)
                copyText(ptr, index ? "Width" : "Gain", kVstMaxParamStrLen);
            if (fault == Fault::text && ptr && validIndex) std::strcpy(static_cast<char*>(ptr), "Gain level");
            return 0;
        case effGetParamLabel:
            if (ptr && validIndex) copyText(ptr, "%", kVstMaxParamStrLen);
            return 0;
        case effGetParamDisplay:
            if (ptr && validIndex)
                copyText(ptr, std::to_string(static_cast<int>(f->parameters[index] * 100)).c_str(),
                         kVstMaxParamStrLen);
            return 0;
        case effGetEffectName:
            if (ptr) copyText(ptr, "Fixture", kVstMaxEffectNameLen);
            return 1;
        case effGetChunk: {
            if (!ptr) return 0;
            std::memcpy(f->chunk, f->parameters, sizeof f->parameters);
            *static_cast<void**>(ptr) = f->chunk;
            return 8;
        }
        case effSetChunk:
            if (!ptr || value != 8) return 0;
            std::memcpy(f->parameters, ptr, sizeof f->parameters);
            if (fault == Fault::state) f->parameters[1] = 0.0f;
            for (float& p : f->parameters)
                if (!(p >= 0.0f && p <= 1.0f)) p = 0.0f;
            return 1;
        case effEditGetRect:
            if (!ptr) return 0;
            *static_cast<ERect**>(ptr) = &f->rect;
            return 1;
        case effEditOpen:
            openEditor(*f, ptr);
            return 1;
        case effEditClose:
            closeEditor(*f);
            return 0;
        default:
            return 0;
    }
}

template <typename T>
void passThrough(AEffect* e, T** inputs, T** outputs, int32_t frames) {
    if (!fixtureOf(e)) return;
    for (int k = 0; k < 2; ++k) {
        if (inputs[k] != outputs[k])
            std::memcpy(outputs[k], inputs[k], sizeof(T) * static_cast<size_t>(frames));
        if (fault == Fault::block) outputs[k][frames] = T(0);
    }
}

void VST_CALL processFloat(AEffect* e, float** in, float** out, int32_t frames) {
    passThrough(e, in, out, frames);
}

void VST_CALL processDouble(AEffect* e, double** in, double** out, int32_t frames) {
    passThrough(e, in, out, frames);
}

void VST_CALL setParameter(AEffect* e, int32_t index, float value) {
    Fixture* f = fixtureOf(e);
    if (f && index >= 0 && index < 2 && value >= 0.0f && value <= 1.0f)
        f->parameters[index] = value;
}

float VST_CALL getParameter(AEffect* e, int32_t index) {
    Fixture* f = fixtureOf(e);
    return f && index >= 0 && index < 2 ? f->parameters[index] : 0.0f;
}

}  // namespace

FIXTURE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    fault = faultFromEnvironment();
    Fixture* f = new (std::nothrow) Fixture;
    if (!f) return nullptr;
    std::memset(&f->record, 0, sizeof f->record);
    AEffect& r = f->record;
    r.magic = kEffectMagic;
    r.dispatcher = dispatch;
    r.setParameter = setParameter;
    r.getParameter = getParameter;
    r.numPrograms = 1;
    r.numParams = 2;
    r.numInputs = 2;
    r.numOutputs = 2;
    r.flags = effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks |
              effFlagsCanDoubleReplacing;
    r.ioRatio = 1.0f;
    r.object = f;
    r.uniqueID = vstFourCC('F', 'x', 't', 'r');
    r.version = 1;
    r.processReplacing = processFloat;
    r.processDoubleReplacing = processDouble;
    return &r;
}
