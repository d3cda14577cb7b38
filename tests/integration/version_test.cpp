// The version resource of the built DLL, read back the way Explorer reads
// it.
//   version_tests PATH/TO/output.dll EXPECTED_VERSION [gtest flags]
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Both strings are set by main from the command line before any test runs.
std::string pluginPath;
std::string expectedVersion;

class VersionResource : public ::testing::Test {
protected:
    // The whole version block is read into data; `GetFileVersionInfoSizeA` gives the size the
    // block needs. An ASSERT failing here ends the test before its body runs.
    void SetUp() override {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeA(pluginPath.c_str(), &ignored);
        ASSERT_GT(size, 0u) << pluginPath << " has no version resource";
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(pluginPath.c_str(), 0, size, data.data()));
    }

    // A text of the language and code page the resource lists first.
    std::string text(const char* name) {
        struct Translation {
            WORD language, codePage;
        }* translations = nullptr;
        UINT length = 0;
        // The translation list must hold at least one language and code-page pair, or there is no
        // string table to look in.
        if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                            reinterpret_cast<void**>(&translations), &length) ||
            length < sizeof(Translation))
            return "(no translation)";
        char path[128];
        // The path is the string name under the first pair, as 4 + 4 hex digits. For example,
        // language 0x0409 with code page 0x04b0 gives "\StringFileInfo\040904b0\ProductName".
        snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translations[0].language,
                 translations[0].codePage, name);
        char* value = nullptr;
        if (!VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&value), &length) ||
            !value)
            return "(missing)";
        // The copy stops at the first terminator or at the length returned, whichever comes first,
        // so it never reads past what the query reported.
        return std::string(value, strnlen(value, length));
    }

    std::vector<char> data;
};

TEST_F(VersionResource, NamesTheProductItsVendorAndVersion) {
    EXPECT_EQ(text("ProductName"), "Velmarch");
    EXPECT_EQ(text("CompanyName"), "HALVORIK");
    EXPECT_EQ(text("ProductVersion"), expectedVersion);
    EXPECT_EQ(text("FileVersion"), expectedVersion);
    EXPECT_EQ(text("OriginalFilename"), "output.dll");
    // `rfind` at position 0 tests only the start, so any text may follow the description's opening
    // words.
    EXPECT_EQ(text("FileDescription").rfind("Velmarch VST 2.4 effect", 0), 0u);
}

TEST_F(VersionResource, FixedPartAgreesWithTheTexts) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    // The fixed part must carry its signature and mark the file as a DLL.
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    char version[64];
    snprintf(version, sizeof version, "%u.%u.%u.%u",
             static_cast<unsigned>(HIWORD(fixed->dwProductVersionMS)),
             static_cast<unsigned>(LOWORD(fixed->dwProductVersionMS)),
             static_cast<unsigned>(HIWORD(fixed->dwProductVersionLS)),
             static_cast<unsigned>(LOWORD(fixed->dwProductVersionLS)));
    EXPECT_EQ(version, expectedVersion);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // `InitGoogleTest` has already taken out its own flags, so the DLL path and the version must
    // be left as argv[1] and argv[2]. If they are not, the program exits with code 2 before
    // running anything.
    if (argc < 3) {
        fprintf(stderr, "usage: version_tests PATH/TO/output.dll VERSION\n");
        return 2;
    }
    pluginPath = argv[1];
    expectedVersion = argv[2];
    return RUN_ALL_TESTS();
}
