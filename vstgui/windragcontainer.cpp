// The dragged data as items: text or file paths read from an OLE data
// object. Data objects come from other programs, so every block they hand
// out is read only within its size. GUI thread, during a drag or while a
// view keeps the container.
#include "vstgui/platform/oledrop.h"

#include <shellapi.h>
#include <shlobj.h>

#include <climits>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

namespace VSTGUI {

namespace {

// A name buffer of this many characters is always enough for a shortcut's
// target; longer dropped names get a buffer of their own length.
constexpr UINT kNameBuffer = 2048;

// One answer of GetData, given back to the data object (or freed) when it
// goes out of scope, whatever the caller did with it.
class Medium {
public:
    Medium(IDataObject* data, CLIPFORMAT format) {
        std::memset(&medium, 0, sizeof medium);
        FORMATETC request = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        held = data && SUCCEEDED(data->GetData(&request, &medium));
    }
    ~Medium() {
        if (held) ReleaseStgMedium(&medium);
    }
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;

    // Null unless the data object answered with a memory block, whatever
    // it claimed to have done.
    HGLOBAL handle() const {
        return held && medium.tymed == TYMED_HGLOBAL ? medium.hGlobal : nullptr;
    }

private:
    STGMEDIUM medium;
    bool held = false;
};

// Locks a memory block for the scope.
class Locked {
public:
    explicit Locked(HGLOBAL handle) : handle(handle), bytes(GlobalLock(handle)) {}
    ~Locked() {
        if (bytes) GlobalUnlock(handle);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    const unsigned char* data() const { return static_cast<const unsigned char*>(bytes); }
    SIZE_T size() const { return bytes ? GlobalSize(handle) : 0; }

private:
    HGLOBAL handle;
    void* bytes;
};

std::string utf8(const wchar_t* text, size_t length) {
    if (length == 0 || length > size_t(INT_MAX)) return std::string();
    const int wide = static_cast<int>(length);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text, wide, &out[0], bytes, nullptr, nullptr) != bytes)
        return std::string();
    return out;
}

// The text of a CF_UNICODETEXT block up to its first zero or its end: a
// block without a terminator is read no further than its size.
bool textOf(HGLOBAL handle, std::string& text) {
    Locked block(handle);
    if (!block.data() || block.size() == 0) return false;
    const size_t units = block.size() / sizeof(wchar_t);
    std::vector<wchar_t> wide(units);
    if (units) std::memcpy(wide.data(), block.data(), units * sizeof(wchar_t));
    text = utf8(wide.data(), wcsnlen(wide.data(), units));
    return true;
}

// DragQueryFileW reads a DROPFILES list up to its empty last name, trusting
// it to be there. The block comes from another program, so check first that
// the list ends inside it.
bool wellFormedFileList(HGLOBAL handle) {
    Locked block(handle);
    const SIZE_T size = block.size();
    if (!block.data() || size < sizeof(DROPFILES)) return false;
    DROPFILES header;
    std::memcpy(&header, block.data(), sizeof header);
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size) return false;
    const SIZE_T unit = header.fWide ? sizeof(wchar_t) : 1;
    bool atNameStart = true;
    for (SIZE_T at = header.pFiles; at + unit <= size; at += unit) {
        unsigned value = 0;
        std::memcpy(&value, block.data() + at, unit);
        if (value == 0 && atNameStart) return true;
        atNameStart = value == 0;
    }
    return false;
}

UINT fileCount(HGLOBAL handle) {
    if (!handle || !wellFormedFileList(handle)) return 0;
    return DragQueryFileW(static_cast<HDROP>(handle), 0xFFFFFFFF, nullptr, 0);
}

// The name of the file at the index, however long; empty past the end.
std::wstring fileName(HGLOBAL handle, UINT index) {
    HDROP drop = static_cast<HDROP>(handle);
    UINT length = DragQueryFileW(drop, index, nullptr, 0);
    if (length == 0) return std::wstring();
    std::vector<wchar_t> name(length + 1 > kNameBuffer ? length + 1 : kNameBuffer, L'\0');
    UINT copied = DragQueryFileW(drop, index, name.data(), static_cast<UINT>(name.size()));
    return std::wstring(name.data(), copied < name.size() ? copied : name.size() - 1);
}

// Compared after the name's last dot, so "a.lnk.txt" is not a shortcut.
bool isShortcut(const std::wstring& name) {
    size_t dot = name.rfind(L'.');
    return dot != std::wstring::npos && _wcsicmp(name.c_str() + dot + 1, L"lnk") == 0;
}

template <class T>
void releaseInterface(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// The short path of a shortcut's target, or the shortcut's own path when it
// cannot be loaded or resolved or names no file.
std::wstring shortcutTarget(const std::wstring& shortcut) {
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    std::wstring result = shortcut;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IShellLinkW, reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)) &&
        // No interface, any match, at most 500 ms of searching.
        SUCCEEDED(link->Resolve(nullptr, MAKELONG(SLR_NO_UI | SLR_ANY_MATCH, 500)))) {
        std::vector<wchar_t> target(kNameBuffer, L'\0');
        if (link->GetPath(target.data(), static_cast<int>(target.size()), nullptr,
                          SLGP_SHORTPATH) == S_OK) {
            target.back() = L'\0';
            if (target[0]) result = target.data();
        }
    }
    releaseInterface(file);
    releaseInterface(link);
    return result;
}

}  // namespace

WinDragContainer::WinDragContainer(IDataObject* data) : data(data) {
    if (!data) return;
    data->AddRef();
    if (Medium(data, CF_UNICODETEXT).handle()) {
        count = 1;
    } else {
        Medium files(data, CF_HDROP);
        count = static_cast<int32_t>(fileCount(files.handle()));
    }
}

WinDragContainer::~WinDragContainer() {
    if (data) data->Release();
}

int32_t WinDragContainer::itemCount() { return count; }

int32_t WinDragContainer::itemType(int32_t) {
    if (!data) return kDragError;
    if (Medium(data, CF_UNICODETEXT).handle()) return kDragText;
    return kDragFile;
}

const char* WinDragContainer::firstItem(int32_t& size, int32_t& type) {
    iterator = 0;
    return nextItem(size, type);
}

const char* WinDragContainer::keepItem(std::string text, int32_t& size) {
    item = std::move(text);
    size = item.size() > size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(item.size());
    return item.c_str();
}

const char* WinDragContainer::nextItem(int32_t& size, int32_t& type) {
    if (!data) {
        type = kDragError;
        return nullptr;
    }
    item.clear();
    item.shrink_to_fit();
    size = 0;
    type = kDragNone;

    {
        Medium text(data, CF_UNICODETEXT);
        if (HGLOBAL handle = text.handle()) {
            // Text is one item: only the first read gives it.
            if (iterator++ != 0) return nullptr;
            std::string converted;
            if (!textOf(handle, converted)) return nullptr;
            type = kDragUnicodeText;
            return keepItem(std::move(converted), size);
        }
    }

    Medium files(data, CF_HDROP);
    HGLOBAL handle = files.handle();
    if (!handle || !wellFormedFileList(handle) || iterator < 0) return nullptr;
    std::wstring name = fileName(handle, static_cast<UINT>(iterator++));
    if (name.empty()) return nullptr;
    if (isShortcut(name)) name = shortcutTarget(name);
    type = kDragFile;
    return keepItem(utf8(name.data(), name.size()), size);
}

}  // namespace VSTGUI
