// Drag and drop: the drag container over data objects of the test's own
// (text, file lists, shortcuts, broken blocks), the drop target's answers
// and its routing into the view tree, the giving back of every medium, and
// the frame's registration of its window with OLE.
#include "vstgui/platform/oledrop.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "platform/module.h"
#include "vstgui/cframe.h"

namespace toolkit_test {
namespace {

using Bytes = std::vector<unsigned char>;

// Copies the string's UTF-16 units into a zero-filled buffer, so the extra unit of a terminated
// block is already zero. With 2-byte wchar_t on Windows, L"abc" gives 8 bytes when terminated and
// 6 when not.
Bytes wideText(const std::wstring& text, bool terminated = true) {
    const size_t units = text.size() + (terminated ? 1 : 0);
    Bytes bytes(units * sizeof(wchar_t), 0);
    std::memcpy(bytes.data(), text.c_str(), text.size() * sizeof(wchar_t));
    return bytes;
}

// A DROPFILES block of wide names, each ended by a zero, the list by one more.
Bytes fileList(const std::vector<std::wstring>& names) {
    // pFiles is the offset from the block's start to the first name, here right after the header.
    // fWide marks the names as wide, and the other fields stay zero.
    DROPFILES header = {};
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    Bytes bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    for (const std::wstring& name : names) {
        Bytes part = wideText(name);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    // The one extra zero unit that ends the list. For L"C:\\a.txt" the block is the 20-byte
    // header, 18 bytes of name with its zero, and these 2 bytes: 40 in all.
    bytes.insert(bytes.end(), sizeof(wchar_t), 0);
    return bytes;
}

// Owns one memory block handed out with GetData; the data object counts the
// blocks whose owner has not been released yet.
class MediumOwner : public IUnknown {
public:
    // Counting up here and down in the final Release lets a test read outstanding == 0 as proof
    // that every owner handed out got its last Release. The counter is a reference into the
    // TestData, so that object must outlive every owner it made.
    MediumOwner(HGLOBAL block, int& outstanding) : block(block), outstanding(outstanding) {
        ++outstanding;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // Only IUnknown is answered. The comma expression clears the out pointer before refusing.
        if (!IsEqualIID(iid, IID_IUnknown)) return *object = nullptr, E_NOINTERFACE;
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // The last Release frees the block, uncounts it and deletes the owner.
    ULONG STDMETHODCALLTYPE Release() override {
        if (--references) return references;
        GlobalFree(block);
        --outstanding;
        delete this;
        return 0;
    }

private:
    // Private, so owners can only be destroyed through Release.
    virtual ~MediumOwner() = default;
    ULONG references = 1;
    HGLOBAL block;
    int& outstanding;
};

// A data object offering a text block, a file-list block, both or none.
class TestData : public IDataObject {
public:
    // The returned object holds one reference, which belongs to the caller. Each test gives it
    // back with Release, often checking for 0 to show that no other holder is left.
    static TestData* withText(const std::wstring& text) {
        TestData* data = new TestData;
        data->text = wideText(text);
        return data;
    }
    static TestData* withFiles(const std::vector<std::wstring>& names) {
        TestData* data = new TestData;
        data->files = fileList(names);
        return data;
    }

    // Blocks in the form GetData hands out: UTF-16 text, or a DROPFILES list.
    Bytes text, files;           // empty: not offered
    // -1 never fails. With 1, the first successful GetData answers, and every later one returns
    // E_FAIL until answers is reset.
    int failAfter = -1;          // GetData fails once this many answers were given
    // When false, pUnkForRelease is null, so whoever releases the medium must free the block
    // itself. Such blocks are never counted in outstanding.
    bool ownersRelease = true;   // hand the blocks out with an owner, else to be freed
    int outstanding = 0;         // owned blocks not given back
    // Successful GetData calls so far, compared against failAfter.
    int answers = 0;
    // Public so a test can see how many holders remain without changing the count.
    ULONG references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDataObject))
            return *object = nullptr, E_NOINTERFACE;
        AddRef();
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        if (--references) return references;
        delete this;
        return 0;
    }
    // The checks run in order: arguments, then format, then the forced failure. A format that is
    // not offered therefore reports DV_E_FORMATETC even after failAfter is reached. Each
    // successful call allocates a fresh copy, so every read yields its own medium that must be
    // given back.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) return E_INVALIDARG;
        const Bytes* block = offered(*format);
        if (!block) return DV_E_FORMATETC;
        if (failAfter >= 0 && answers >= failAfter) return E_FAIL;
        HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, block->size());
        if (!handle) return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(handle), block->data(), block->size());
        GlobalUnlock(handle);
        ++answers;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = handle;
        // The owner takes over freeing the block, so the receiver's release of the medium goes
        // through MediumOwner::Release.
        medium->pUnkForRelease = ownersRelease ? new MediumOwner(handle, outstanding) : nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // Uses the same rule as GetData but ignores failAfter. Asking whether a format exists never
    // fails on purpose.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format && offered(*format) ? S_OK : DV_E_FORMATETC;
    }
    // Clears the target-device pointer of the output before declining.
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    virtual ~TestData() = default;
    // A request must allow HGLOBAL among its media and ask for the content aspect. An empty block
    // counts as not offered. Text is matched only for CF_UNICODETEXT and the list only for
    // CF_HDROP, so which of the two a container reads depends on the format it asks for.
    const Bytes* offered(const FORMATETC& format) const {
        if (!(format.tymed & TYMED_HGLOBAL) || format.dwAspect != DVASPECT_CONTENT) return nullptr;
        if (format.cfFormat == CF_UNICODETEXT && !text.empty()) return &text;
        if (format.cfFormat == CF_HDROP && !files.empty()) return &files;
        return nullptr;
    }
};

// One item as firstItem and nextItem give it: its text, the size they report and its type.
struct Item {
    std::string text;
    int32_t size;
    int32_t type;
};

// Every item of the container, from the first to the null that ends them,
// with the type that null came with.
std::vector<Item> readAll(CDragContainer* drag, int32_t* endType = nullptr) {
    std::vector<Item> items;
    // Start values that no read should leave in place, so a size or type that was never written
    // shows up in the checks.
    int32_t size = -7, type = -7;
    // Stops at the first null. The type reported with that null is kept for endType.
    for (const char* text = drag->firstItem(size, type); text; text = drag->nextItem(size, type))
        items.push_back({text, size, type});
    if (endType) *endType = type;
    return items;
}

// The first call, with length -1, returns the byte count including the terminator: L"ab" gives 3,
// so out gets 2 chars. An empty string gives 1, out stays empty, and the second call is skipped.
std::string utf8(const std::wstring& wide) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    return out;
}

// OLE running on the test's thread, as on a host's GUI thread.
class OleSession : public GdiplusSession {
protected:
    // OLE is set up after the GDI+ session and torn down before it, in reverse order. A failed
    // OleInitialize stops the test before it reaches any drag code.
    void SetUp() override {
        GdiplusSession::SetUp();
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    }
    void TearDown() override {
        OleUninitialize();
        GdiplusSession::TearDown();
    }
};

using DragContainerTest = OleSession;

// Expects each file as a UTF-8 path whose size is its byte length and whose type is kDragFile,
// followed by a null typed kDragNone. A second full read shows that firstItem starts over, and
// after release every medium and the container's data reference are back.
TEST_F(DragContainerTest, FilesComeBackAsUtf8PathsOfTypeFileThenNull) {
    const std::wstring names[] = {L"C:\\drop\\first.wav", L"C:\\drop\\Gr\u00fc\u00dfe \u65e5\u672c.txt",
                                  L"Z:\\tmp\\third"};
    TestData* data = TestData::withFiles({names[0], names[1], names[2]});
    WinDragContainer* drag = new WinDragContainer(data);
    EXPECT_EQ(drag->itemCount(), 3);
    EXPECT_EQ(drag->itemType(0), kDragFile);

    int32_t endType = 0;
    std::vector<Item> items = readAll(drag, &endType);
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].text, utf8(names[i]));
        EXPECT_EQ(items[i].size, int32_t(items[i].text.size()));
        EXPECT_EQ(items[i].type, kDragFile);
    }
    // Pins the exact UTF-8 bytes of the second name, independent of the utf8 helper.
    EXPECT_EQ(items[1].text, "C:\\drop\\Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac.txt");
    EXPECT_EQ(endType, kDragNone);
    // firstItem starts over.
    EXPECT_EQ(readAll(drag).size(), 3u);

    drag->release();
    EXPECT_EQ(data->outstanding, 0);
    // Only the creator's reference is left, so this Release reaches 0.
    EXPECT_EQ(data->Release(), 0u);  // the container gave its reference back
}

// Each case offers a file list beside the text. itemType reports kDragText, while the item itself
// comes back typed kDragUnicodeText.
TEST_F(DragContainerTest, TextIsOneUnicodeItemReadWithinItsBlock) {
    struct Case {
        const char* name;
        Bytes block;
        std::string expected;
    } cases[] = {
        {"terminated", wideText(L"Velmarch \u00e9t\u00e9"), "Velmarch \xc3\xa9t\xc3\xa9"},
        // A block without a terminating zero ends at its size.
        {"unterminated", wideText(L"abc", false), "abc"},
        {"empty", wideText(L""), ""},
    };
    for (Case& c : cases) {
        TestData* data = new TestData;
        data->text = c.block;
        data->files = fileList({L"C:\\ignored.txt"});  // text wins over files
        WinDragContainer* drag = new WinDragContainer(data);
        EXPECT_EQ(drag->itemCount(), 1) << c.name;
        EXPECT_EQ(drag->itemType(0), kDragText) << c.name;
        int32_t endType = 0;
        std::vector<Item> items = readAll(drag, &endType);
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].text, c.expected) << c.name;
        EXPECT_EQ(items[0].size, int32_t(c.expected.size())) << c.name;
        EXPECT_EQ(items[0].type, kDragUnicodeText) << c.name;
        EXPECT_EQ(endType, kDragNone) << c.name;
        drag->release();
        EXPECT_EQ(data->outstanding, 0) << c.name;
        data->Release();
    }
}

// Every case must yield no items and release every medium it fetched. A null data object reports
// kDragError, while a data object that is present but unusable reports kDragNone on its first
// item.
TEST_F(DragContainerTest, MissingBrokenOrVanishingDataGivesNoItems) {
    int32_t size = 5, type = 5;
    WinDragContainer* none = new WinDragContainer(nullptr);
    EXPECT_EQ(none->itemCount(), 0);
    EXPECT_EQ(none->itemType(0), kDragError);
    EXPECT_EQ(none->firstItem(size, type), nullptr);
    EXPECT_EQ(type, kDragError);
    none->release();

    // A file list whose last name runs to the block's end without a zero.
    Bytes unterminated = fileList({L"C:\\a.txt"});
    // Removes the last two wide units, the list's ending zero and the name's own zero, so the name
    // runs to the block's end.
    unterminated.resize(unterminated.size() - 2 * sizeof(wchar_t));
    Bytes offsetPastEnd = fileList({L"C:\\a.txt"});
    // The low byte of pFiles becomes 0xF0 (240) while the whole block is 40 bytes, so the names'
    // offset lies past its end.
    offsetPastEnd[0] = 0xF0;  // pFiles
    struct Case {
        const char* name;
        Bytes files;
        int failAfter;
        int32_t count;
    } cases[] = {
        {"nothing offered", {}, -1, 0},
        {"list without its end", unterminated, -1, 0},
        {"list offset past the block", offsetPastEnd, -1, 0},
        {"block shorter than its header", Bytes(8, 0), -1, 0},
        // Counted at construction, then GetData fails.
        {"data gone after counting", fileList({L"C:\\a", L"C:\\b", L"C:\\c"}), 1, 3},
    };
    // Even with no usable items, itemType(0) is expected to say kDragFile, because the list format
    // was offered. firstItem must still return null with size 0 and type kDragNone.
    for (Case& c : cases) {
        TestData* data = new TestData;
        data->files = c.files;
        data->failAfter = c.failAfter;
        WinDragContainer* drag = new WinDragContainer(data);
        EXPECT_EQ(drag->itemCount(), c.count) << c.name;
        EXPECT_EQ(drag->itemType(0), kDragFile) << c.name;
        type = 5;
        EXPECT_EQ(drag->firstItem(size, type), nullptr) << c.name;
        EXPECT_EQ(type, kDragNone) << c.name;
        EXPECT_EQ(size, 0) << c.name;
        drag->release();
        EXPECT_EQ(data->outstanding, 0) << c.name;
        data->Release();
    }
}

// Lengths just past MAX_PATH (260) and on both sides of 2048, so a fixed-size buffer of any of
// those sizes would cut the name. The names are ASCII, so the UTF-8 byte count equals the length.
TEST_F(DragContainerTest, NamesLongerThanAnyPathBufferComeBackWhole) {
    for (size_t length : {size_t(MAX_PATH + 40), size_t(2047), size_t(2048), size_t(5000)}) {
        std::wstring name = L"C:\\" + std::wstring(length - 3, L'n');
        TestData* data = TestData::withFiles({name, L"C:\\short"});
        WinDragContainer* drag = new WinDragContainer(data);
        std::vector<Item> items = readAll(drag);
        ASSERT_EQ(items.size(), 2u) << length;
        EXPECT_EQ(items[0].text, utf8(name)) << length;
        EXPECT_EQ(items[0].size, int32_t(length)) << length;
        EXPECT_EQ(items[1].text, "C:\\short") << length;
        drag->release();
        data->Release();
    }
}

// Shortcuts and plain files in a temporary folder whose name has a dot.
class ShortcutTest : public DragContainerTest {
protected:
    // The process id keeps concurrent runs in separate folders. CreateDirectoryW fails if the
    // folder already exists, which stops the test in SetUp. Because the folder's name has dots,
    // the file named lnk has a dot in its path but none in its own name.
    void SetUp() override {
        DragContainerTest::SetUp();
        wchar_t temp[MAX_PATH] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        folder = std::wstring(temp) + L"velmarch.dnd." + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        target = make(L"long target name.wav", "RIFF");
    }
    // Every made file is deleted first, because RemoveDirectoryW only removes an empty folder.
    void TearDown() override {
        for (const std::wstring& file : made) DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
        DragContainerTest::TearDown();
    }
    // CREATE_ALWAYS overwrites an existing file. The path is recorded even when creation failed,
    // so TearDown tries to delete it either way.
    std::wstring make(const std::wstring& name, const std::string& content) {
        std::wstring path = folder + L"\\" + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr);
        CloseHandle(file);
        made.push_back(path);
        return path;
    }
    // Creates a shell link through COM, which works here because OleInitialize has set up this
    // thread. When the link cannot be created, the path is returned without anything saved or
    // recorded.
    std::wstring shortcutTo(const std::wstring& to, const std::wstring& name) {
        std::wstring path = folder + L"\\" + name;
        IShellLinkW* link = nullptr;
        IPersistFile* file = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)),
                  S_OK);
        if (!link) return path;
        link->SetPath(to.c_str());
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            EXPECT_EQ(file->Save(path.c_str(), TRUE), S_OK);
            file->Release();
        }
        link->Release();
        made.push_back(path);
        return path;
    }
    // The file a path names, whether given in short or long form.
    static std::wstring longPath(const std::string& path) {
        wchar_t wide[MAX_PATH] = {}, buffer[MAX_PATH] = {};
        MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide, MAX_PATH);
        GetLongPathNameW(wide, buffer, MAX_PATH);
        return buffer;
    }
    // Runs a full drag container over a file list and returns its items, checking that every owned
    // medium came back before the data object is released.
    std::vector<Item> drop(const std::vector<std::wstring>& names) {
        TestData* data = TestData::withFiles(names);
        WinDragContainer* drag = new WinDragContainer(data);
        std::vector<Item> items = readAll(drag);
        drag->release();
        EXPECT_EQ(data->outstanding, 0);
        data->Release();
        return items;
    }
    std::wstring folder, target;
    std::vector<std::wstring> made;
};

TEST_F(ShortcutTest, ShortcutsResolveToTheirTargetsShortPath) {
    std::wstring link = shortcutTo(target, L"to the target.LNK");
    std::vector<Item> items = drop({link});
    ASSERT_EQ(items.size(), 1u);
    // The short form is asked for; some systems answer with the long one.
    EXPECT_EQ(longPath(items[0].text), longPath(utf8(target)));
    // Guards against the comparison above passing with two empty strings.
    EXPECT_NE(longPath(utf8(target)), L"");
    EXPECT_EQ(items[0].size, int32_t(items[0].text.size()));
    EXPECT_EQ(items[0].type, kDragFile);
}

// Names that contain lnk elsewhere, a .lnk file that is not a shortcut, and a file named only lnk
// must all come back exactly as given.
TEST_F(ShortcutTest, OtherFilesAndBrokenShortcutsComeBackUnchanged) {
    std::wstring continued = make(L"notes.lnk.txt", "plain text");
    std::wstring broken = make(L"broken.lnk", "not a shortcut");
    std::wstring noDot = make(L"lnk", "no extension");
    std::vector<Item> items = drop({continued, broken, noDot});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, utf8(continued));
    EXPECT_EQ(items[1].text, utf8(broken));
    EXPECT_EQ(items[2].text, utf8(noDot));
}

// A frame without a window whose pointer the test moves.
class PointerFrame : public CFrame {
public:
    // Has no parent window. getMouseLocation reports the pointer field, which the tests set before
    // each OLE call.
    explicit PointerFrame(const CRectangle& size) : CFrame(size, nullptr, nullptr) {}
    bool getMouseLocation(CPosition& where) const override {
        where = pointer;
        return true;
    }
    CPosition pointer;
};

// Logs the drag calls it gets and, when it takes drops, reads the items.
class DropView : public CView {
public:
    DropView(const CRectangle& size, const char* name, std::string& log)
        : CView(size), name(name), log(log) {}
    void handleDragEnter(CDragContainer* drag, const CPosition& where) override {
        note("enter", drag, where);
    }
    void handleDragMove(CDragContainer* drag, const CPosition& where) override {
        note("move", drag, where);
    }
    void handleDragLeave(CDragContainer* drag, const CPosition& where) override {
        note("leave", drag, where);
    }
    // Records the drop, then declines it if takes is false. Otherwise it reads the count, type and
    // items while the drop is still under way. With keep set it retains the container, so it can
    // still be read after the drop.
    bool handleDrop(CDragContainer* drag, const CPosition& where) override {
        note("drop", drag, where);
        if (!takes) return false;
        count = drag->itemCount();
        type = drag->itemType(0);
        items = readAll(drag);
        if (keep) {
            drag->retain();
            kept = drag;
        }
        return true;
    }
    void note(const char* what, CDragContainer* drag, const CPosition& where) {
        log += std::string(name) + "." + what + " ";
        // Flags any call whose container differs from the thread's current drag.
        if (drag != currentDrag()) log += "(not the current drag) ";
        last = where;
    }
    const char* name;
    std::string& log;
    bool takes = true, keep = false;
    CDragContainer* kept = nullptr;
    int32_t count = -1, type = -9;
    std::vector<Item> items;
    CPosition last;
};

// The frame is 200 by 100, with left covering x 0 to 100 and right covering x 110 to 200. A point
// at x 105 lies between them.
class DropTargetTest : public OleSession {
protected:
    void SetUp() override {
        OleSession::SetUp();
        frame = new PointerFrame(CRectangle(0, 0, 200, 100));
        left = new DropView(CRectangle(0, 0, 100, 100), "left", log);
        right = new DropView(CRectangle(110, 0, 200, 100), "right", log);
        frame->appendChild(left);
        frame->appendChild(right);
        target = new CDropTarget(frame);
        // Stands for the single holder. TearDown expects its Release to reach 0 after forgetFrame
        // has cut the target loose from the frame.
        target->AddRef();  // as OLE's registration would
    }
    void TearDown() override {
        EXPECT_EQ(currentDrag(), nullptr);
        target->forgetFrame();
        EXPECT_EQ(target->Release(), 0u);
        frame->release();
        OleSession::TearDown();
    }
    // OLE's point is always 9999,9999, outside every view, so any position a view sees must come
    // from the frame's pointer. effect goes in as the offered set and comes back as the target's
    // answer.
    DWORD enter(IDataObject* data, DWORD offered, const CPosition& at) {
        frame->pointer = at;
        DWORD effect = offered;
        EXPECT_EQ(target->DragEnter(data, 0, POINTL{9999, 9999}, &effect), S_OK);
        return effect;
    }
    DWORD over(DWORD offered, const CPosition& at) {
        frame->pointer = at;
        DWORD effect = offered;
        EXPECT_EQ(target->DragOver(0, POINTL{9999, 9999}, &effect), S_OK);
        return effect;
    }
    DWORD drop(IDataObject* data, DWORD offered, const CPosition& at) {
        frame->pointer = at;
        DWORD effect = offered;
        EXPECT_EQ(target->Drop(data, 0, POINTL{9999, 9999}, &effect), S_OK);
        return effect;
    }
    std::string log;
    PointerFrame* frame = nullptr;
    DropView* left = nullptr;
    DropView* right = nullptr;
    CDropTarget* target = nullptr;
};

// The three effects a source can offer for a drop; DROPEFFECT_SCROLL is not among them.
const DWORD kAllEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// Each successful QueryInterface adds a reference, so the two Releases go from 3 back down to 1. A
// refused interface clears the out pointer.
TEST_F(DropTargetTest, AnswersForTheDropTargetInterfaceOnly) {
    void* object = nullptr;
    EXPECT_EQ(target->QueryInterface(IID_IDropTarget, &object), S_OK);
    EXPECT_EQ(object, static_cast<IDropTarget*>(target));
    EXPECT_EQ(target->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(target->Release(), 2u);
    EXPECT_EQ(target->Release(), 1u);
    object = target;
    EXPECT_EQ(target->QueryInterface(IID_IDataObject, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(target->AddRef(), 2u);
    EXPECT_EQ(target->Release(), 1u);
}

// The target picks copy, then move, then link from what is offered, and DragOver answers the same
// as DragEnter. An offer with none of the three, such as scroll alone or none, comes back
// unchanged.
TEST_F(DropTargetTest, EffectsNarrowToCopyThenMoveThenLink) {
    struct Case {
        DWORD offered, expected;
    } cases[] = {
        {kAllEffects, DROPEFFECT_COPY},
        {DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_MOVE},
        {DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_SCROLL | DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_SCROLL, DROPEFFECT_SCROLL},
        {DROPEFFECT_NONE, DROPEFFECT_NONE},
    };
    TestData* data = TestData::withText(L"x");
    for (const Case& c : cases) {
        EXPECT_EQ(enter(data, c.offered, CPosition(5, 5)), c.expected) << c.offered;
        EXPECT_EQ(over(c.offered, CPosition(6, 6)), c.expected) << c.offered;
        EXPECT_EQ(target->DragLeave(), S_OK);
    }
    data->Release();
}

// A drag with no data object is refused at every step, and no view is told of it. Null effect
// pointers are rejected with E_INVALIDARG.
TEST_F(DropTargetTest, DragWithoutDataIsRefusedAndNoViewHearsOfIt) {
    EXPECT_EQ(enter(nullptr, kAllEffects, CPosition(5, 5)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(currentDrag(), nullptr);
    // Moving does not undo the refusal, and dropping does nothing.
    EXPECT_EQ(over(kAllEffects, CPosition(120, 5)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(drop(nullptr, kAllEffects, CPosition(120, 5)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(log, "");
    DWORD effect = 0;
    EXPECT_EQ(target->DragEnter(nullptr, 0, POINTL{0, 0}, nullptr), E_INVALIDARG);
    EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, nullptr), E_INVALIDARG);
    (void)effect;
}

// The drag enters at (10,20) over left, moves within left, then crosses to (150,30). The log shows
// left leaving before right enters, and right's drop followed by its leave.
TEST_F(DropTargetTest, DragsReachTheChildUnderThePointerAndLiveUntilTheDrop) {
    const std::vector<std::wstring> names = {L"C:\\one.wav", L"C:\\two.wav", L"C:\\three.wav"};
    TestData* data = TestData::withFiles(names);
    enter(data, kAllEffects, CPosition(10, 20));
    ASSERT_NE(currentDrag(), nullptr);
    EXPECT_EQ(currentDrag()->itemCount(), 3);
    EXPECT_EQ(left->last, CPosition(10, 20));  // the frame's pointer, not OLE's point
    over(kAllEffects, CPosition(20, 20));
    over(kAllEffects, CPosition(150, 30));
    EXPECT_EQ(right->last, CPosition(150, 30));
    EXPECT_EQ(drop(data, kAllEffects, CPosition(150, 30)), DWORD(DROPEFFECT_COPY));
    // Every view that heard enter also hears leave, the dropping view included, and the current
    // drag is gone afterwards.
    EXPECT_EQ(log, "left.enter left.move left.leave right.enter right.drop right.leave ");
    EXPECT_EQ(currentDrag(), nullptr);
    EXPECT_EQ(right->count, 3);
    EXPECT_EQ(right->type, kDragFile);
    ASSERT_EQ(right->items.size(), 3u);
    EXPECT_EQ(right->items[2].text, "C:\\three.wav");

    // Leaving ends the drag as well.
    log.clear();
    enter(data, DROPEFFECT_MOVE, CPosition(150, 30));
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(log, "right.enter right.leave ");
    EXPECT_EQ(currentDrag(), nullptr);

    // A drop that no view takes, or that lands beside every view, tells
    // the source nothing happened, so it deletes nothing after a move.
    right->takes = false;
    // With takes false, right declines. The next drop lands at x 105, in the gap between the
    // views. Both must answer DROPEFFECT_NONE.
    enter(data, DROPEFFECT_MOVE, CPosition(150, 30));
    EXPECT_EQ(drop(data, DROPEFFECT_MOVE, CPosition(150, 30)), DWORD(DROPEFFECT_NONE));
    enter(data, DROPEFFECT_MOVE, CPosition(150, 30));
    EXPECT_EQ(drop(data, DROPEFFECT_MOVE, CPosition(105, 30)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(currentDrag(), nullptr);
    EXPECT_EQ(data->outstanding, 0);
    EXPECT_EQ(data->Release(), 0u);
}

// The current drag is expected to be kept per thread. A drag entered and left on another thread
// must neither replace nor clear this thread's drag.
TEST_F(DropTargetTest, ADragOnAnotherGuiThreadLeavesThisThreadsDragAlone) {
    TestData* data = TestData::withFiles({L"C:\\one.wav"});
    enter(data, kAllEffects, CPosition(10, 20));
    CDragContainer* mine = currentDrag();
    ASSERT_NE(mine, nullptr);
    std::string otherLog;
    // Builds a complete frame and target on the worker thread and tears them down there, in the
    // same order as the fixture.
    std::thread([&] {
        PointerFrame* otherFrame = new PointerFrame(CRectangle(0, 0, 100, 100));
        DropView* view = new DropView(CRectangle(0, 0, 100, 100), "other", otherLog);
        otherFrame->appendChild(view);
        CDropTarget* otherTarget = new CDropTarget(otherFrame);
        otherTarget->AddRef();
        DWORD effect = kAllEffects;
        otherFrame->pointer = CPosition(5, 5);
        EXPECT_EQ(otherTarget->DragEnter(data, 0, POINTL{0, 0}, &effect), S_OK);
        EXPECT_NE(currentDrag(), nullptr);
        EXPECT_NE(currentDrag(), mine);
        EXPECT_EQ(otherTarget->DragLeave(), S_OK);
        EXPECT_EQ(currentDrag(), nullptr);
        otherTarget->forgetFrame();
        otherTarget->Release();
        otherFrame->release();
    }).join();
    EXPECT_EQ(otherLog, "other.enter other.leave ");
    EXPECT_EQ(currentDrag(), mine);
    over(kAllEffects, CPosition(150, 30));
    EXPECT_EQ(drop(data, kAllEffects, CPosition(150, 30)), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(log, "left.enter left.leave right.enter right.drop right.leave ");
    EXPECT_EQ(data->Release(), 0u);
}

// right retains the container during the drop. After the source releases its own reference,
// reading the container must still work.
TEST_F(DropTargetTest, ViewMayKeepTheDroppedItemsPastTheDrop) {
    TestData* data = TestData::withFiles({L"C:\\kept.wav"});
    right->keep = true;
    enter(data, DROPEFFECT_COPY, CPosition(150, 30));
    drop(data, DROPEFFECT_COPY, CPosition(150, 30));
    data->Release();  // the source is done with it
    ASSERT_NE(right->kept, nullptr);
    std::vector<Item> items = readAll(right->kept);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "C:\\kept.wav");
    // The one reference left is the kept container's, and releasing the container below brings it
    // to 0.
    EXPECT_EQ(data->references, 1u);
    right->kept->release();  // the last holder: gives the data object back
}

// i % 4 picks the source and i % 2 picks left (x 30) or right (x 150). Every fifth pass leaves
// instead of dropping. With failAfter cycling through 1 to 3 against a two-file list, fading
// sometimes fails partway through a read. The unowned source makes the container free blocks
// itself.
TEST_F(DropTargetTest, NoMediumIsLeftOverAThousandDrags) {
    TestData* text = TestData::withText(L"dropped text");
    TestData* files = TestData::withFiles({L"C:\\a.wav", L"C:\\b.wav", L"C:\\c.wav"});
    TestData* fading = TestData::withFiles({L"C:\\a.wav", L"C:\\b.wav"});
    TestData* unowned = TestData::withFiles({L"C:\\a.wav"});
    unowned->ownersRelease = false;  // blocks the container must free itself
    TestData* sources[] = {text, files, fading, unowned};
    int items = 0;
    for (int i = 0; i < 1000; ++i) {
        TestData* data = sources[i % 4];
        // Resetting each pass makes the failure point count from this drag's first read.
        fading->answers = 0;
        fading->failAfter = 1 + i % 3;
        const CPosition at = i % 2 ? CPosition(150, 30) : CPosition(30, 30);
        enter(data, kAllEffects, at);
        over(kAllEffects, CPosition(at.x + 1, at.y));
        if (i % 5 == 4) {
            target->DragLeave();
        } else {
            drop(data, kAllEffects, CPosition(at.x + 1, at.y));
            items += int(right->items.size() + left->items.size());
            right->items.clear();
            left->items.clear();
        }
    }
    // 800 drops over sources of one to three items must yield more than 1000 items, so most reads
    // have to succeed.
    EXPECT_GT(items, 1000);
    EXPECT_EQ(currentDrag(), nullptr);
    for (TestData* data : sources) {
        EXPECT_EQ(data->outstanding, 0);
        EXPECT_EQ(data->Release(), 0u);
    }
}

// Forgetting the frame during a drag is expected to end that drag: left hears its leave, and every
// later call answers DROPEFFECT_NONE without reaching a view.
TEST_F(DropTargetTest, TargetWhoseFrameWentDoesNothing) {
    TestData* data = TestData::withText(L"late");
    enter(data, kAllEffects, CPosition(10, 10));
    target->forgetFrame();  // the frame goes in the middle of the drag
    EXPECT_EQ(currentDrag(), nullptr);
    EXPECT_EQ(over(kAllEffects, CPosition(150, 10)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(drop(data, kAllEffects, CPosition(150, 10)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(enter(data, kAllEffects, CPosition(150, 10)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(log, "left.enter left.leave ");
    EXPECT_EQ(data->outstanding, 0);
    EXPECT_EQ(data->Release(), 0u);
}

// Frames in a host window of the test's own, registering it with OLE.
class DropRegistrationTest : public OleSession {
protected:
    // Points the platform module handle at this executable for the test and restores the saved one
    // in TearDown. host is a plain popup window that acts as the frame's parent.
    void SetUp() override {
        OleSession::SetUp();
        savedModule = platformModuleHandle();
        platformSetModuleHandle(GetModuleHandleW(nullptr));
        host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 340, 340, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(host, nullptr);
        // A target with no frame, used only to probe whether a window already has a registration.
        probe = new CDropTarget(nullptr);
        probe->AddRef();
    }
    void TearDown() override {
        if (host) DestroyWindow(host);
        EXPECT_EQ(probe->Release(), 0u);
        platformSetModuleHandle(savedModule);
        OleSession::TearDown();
    }
    // Whether OLE has a target for the window: registering another fails.
    bool registered(HWND window) {
        HRESULT result = RegisterDragDrop(window, probe);
        if (result == S_OK) RevokeDragDrop(window);
        EXPECT_TRUE(result == S_OK || result == DRAGDROP_E_ALREADYREGISTERED) << result;
        return result == DRAGDROP_E_ALREADYREGISTERED;
    }
    void* savedModule = nullptr;
    HWND host = nullptr;
    CDropTarget* probe = nullptr;
};

// The frame registers its window when created. Disabling revokes it, and the test's Release
// reaching 0 then shows that neither OLE nor the frame still holds the old target. Re-enabling
// registers a new target.
TEST_F(DropRegistrationTest, FrameRegistersItsWindowAndRevokesItBeforeItGoes) {
    CFrame* frame = new CFrame(CRectangle(0, 0, 340, 340), host, nullptr);
    HWND window = frame->getWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(frame->dropTargetEnabled());
    EXPECT_TRUE(registered(window));
    CDropTarget* target = frame->getDropTarget();
    ASSERT_NE(target, nullptr);
    target->AddRef();

    EXPECT_TRUE(frame->enableDropTarget(false));
    EXPECT_FALSE(frame->dropTargetEnabled());
    EXPECT_FALSE(registered(window));
    EXPECT_EQ(target->Release(), 0u);  // neither OLE nor the frame holds it

    EXPECT_TRUE(frame->enableDropTarget(true));
    EXPECT_TRUE(registered(window));
    target = frame->getDropTarget();
    target->AddRef();
    // The test's extra reference keeps the target alive past its frame.
    frame->release();
    // Outliving its frame, the target refuses drags and touches nothing.
    TestData* data = TestData::withText(L"x");
    DWORD effect = kAllEffects;
    EXPECT_EQ(target->DragEnter(data, 0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(currentDrag(), nullptr);
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(data->Release(), 0u);

    // With no parent there is no window, so drops cannot be enabled, while disabling still reports
    // success.
    CFrame* windowless = new CFrame(CRectangle(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_FALSE(windowless->dropTargetEnabled());
    EXPECT_FALSE(windowless->enableDropTarget(true));
    EXPECT_TRUE(windowless->enableDropTarget(false));
    windowless->release();
}

// Destroying the parent is expected to revoke the registration, leaving the test's reference as
// the last one.
TEST_F(DropRegistrationTest, HostDestroyingItsWindowRevokesTheTarget) {
    CFrame* frame = new CFrame(CRectangle(0, 0, 340, 340), host, nullptr);
    CDropTarget* target = frame->getDropTarget();
    ASSERT_NE(target, nullptr);
    target->AddRef();
    DestroyWindow(host);
    host = nullptr;
    EXPECT_FALSE(frame->dropTargetEnabled());
    EXPECT_EQ(target->Release(), 0u);
    frame->release();
}

// On a multithreaded-apartment thread, OleInitialize cannot succeed, so the frame is expected to
// make its window but take no drops, even when asked again.
TEST_F(DropRegistrationTest, FrameOnAThreadWithoutOleTakesNoDropsAndLeavesItsComAlone) {
    struct Outcome {
        bool windowMade = false, enabled = true, enableAgain = true;
        HRESULT afterwards = E_FAIL;
    } outcome;
    std::thread worker([&outcome] {
        // The multithreaded apartment cannot host OLE drag and drop.
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr,
                                      nullptr, nullptr, nullptr);
        CFrame* frame = new CFrame(CRectangle(0, 0, 50, 50), parent, nullptr);
        outcome.windowMade = frame->getWindow() != nullptr;
        outcome.enabled = frame->dropTargetEnabled();
        outcome.enableAgain = frame->enableDropTarget(true);
        frame->release();
        DestroyWindow(parent);
        // Still in the apartment the thread chose: answered S_FALSE.
        outcome.afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // S_FALSE also counts as success and must be balanced with its own CoUninitialize. The
        // next line then undoes the thread's first initialization.
        if (SUCCEEDED(outcome.afterwards)) CoUninitialize();
        CoUninitialize();
    });
    worker.join();
    EXPECT_TRUE(outcome.windowMade);
    EXPECT_FALSE(outcome.enabled);
    EXPECT_FALSE(outcome.enableAgain);
    EXPECT_EQ(outcome.afterwards, S_FALSE);
}

}  // namespace
}  // namespace toolkit_test
