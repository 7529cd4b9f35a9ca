// The program's resources read back from a built executable with the system's own readers
// (version API, FindResource, LookupIconIdFromDirectoryEx). Wine runs programs without looking at
// their manifest, so only this test notices a missing or wrong one.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vc {
namespace {

// This test program links the same resource object as the shell program.
HMODULE program() { return GetModuleHandleW(nullptr); }

// Binary mode matters on Windows, where text mode would turn CR LF into LF and break the byte
// comparisons. A file that can't be opened gives an empty vector, not an error, so callers have to
// notice that themselves.
std::vector<unsigned char> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies a resource out of the running program and returns an empty vector if it isn't found.
// FindResourceExW takes the type before the name, the reverse of FindResourceW. The locked pointer
// refers to the loaded module, so there is nothing to unlock or free.
std::vector<unsigned char> resource_bytes(LPCWSTR type, LPCWSTR name, WORD language) {
  HRSRC found = FindResourceExW(program(), type, name, language);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(program(), found);
  const auto* data = static_cast<const unsigned char*>(LockResource(loaded));
  return {data, data + SizeofResource(program(), found)};
}

// The version functions read from a file rather than a module handle, hence the detour through the
// program's own path. An empty result stands for either a missing resource or a failed read.
std::vector<unsigned char> version_block() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(program(), path, MAX_PATH);
  DWORD ignored = 0;
  // The size is 0 when there is no version information, which leaves the block empty and skips the
  // read below.
  std::vector<unsigned char> block(GetFileVersionInfoSizeW(path, &ignored));
  if (block.empty() || !GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data())) {
    return {};
  }
  return block;
}

TEST(ProgramResourcesTest, FixedVersionInformation) {
  auto block = version_block();
  ASSERT_FALSE(block.empty()) << "no version resource";
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  // The root query yields the fixed part. The pointer received refers into the block, so the block
  // must outlive each use of it.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
  ASSERT_EQ(size, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each half packs two 16-bit numbers, the first in the high word. Version 0.1 is therefore
  // 0x00000001, and 1.2 would be 0x00010002.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);  // 0.1
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, 0x40004u);
  EXPECT_EQ(fixed->dwFileType, 1u);
  EXPECT_EQ(fixed->dwFileSubtype, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &size));
  // Four bytes are a single pair of language and code page, so exactly one translation is
  // declared.
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(translation[0], 0x0000);
  EXPECT_EQ(translation[1], 0x04B0);
}

struct StringCase {
  const char* name;
  const wchar_t* key;
  const wchar_t* expected;
};

const StringCase kStringCases[] = {
    {"company", L"CompanyName", L"ardmoth"},
    {"description", L"FileDescription", L"Vellumcove"},
    {"file_version", L"FileVersion", L"0.1.0"},
    {"product", L"ProductName", L"Vellumcove"},
    {"product_version", L"ProductVersion", L"0.1.0"},
};

class VersionStringTest : public ::testing::TestWithParam<StringCase> {};

// The block name is the translation pair written as hexadecimal digits: language 0000 followed by
// code page 04b0. If the pair changes, this query has to change with it.
TEST_P(VersionStringTest, LanguageNeutralUnicodeBlockHoldsTheIdentity) {
  auto block = version_block();
  ASSERT_FALSE(block.empty()) << "no version resource";
  std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + GetParam().key;
  wchar_t* value = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &size))
      << "no " << GetParam().name << " in block 000004b0";
  EXPECT_EQ(std::wstring(value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionStringTest, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramResourcesTest, ManifestAsksForCommonControlsSixAndPerMonitorDpi) {
  auto bytes = resource_bytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  ASSERT_FALSE(bytes.empty()) << "no manifest (type 24, identifier 1)";
  // Equality with the source file shows that the manifest was embedded unaltered. The substring
  // checks below guard the content itself, since an edit to the source file would change both
  // sides of this comparison.
  EXPECT_EQ(bytes, read_file(VC_MANIFEST_FILE));
  std::string manifest(bytes.begin(), bytes.end());
  EXPECT_THAT(manifest, ::testing::HasSubstr(
                            R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"));
  EXPECT_THAT(manifest, ::testing::HasSubstr(R"(processorArchitecture="*")"));
  EXPECT_THAT(manifest, ::testing::HasSubstr(R"(publicKeyToken="6595b64144ccf1df" language="*")"));
  EXPECT_THAT(manifest, ::testing::HasSubstr(">PerMonitorV2, PerMonitor</dpiAwareness>"));
  EXPECT_THAT(manifest, ::testing::HasSubstr(">true/pm</dpiAware>"));
}

#pragma pack(push, 2)
// Packing to 2 bytes removes the tail padding: the fields take 14 bytes, but the DWORD's 4-byte
// alignment would round the size up to 16 and shift each entry after the first.
struct GroupIconEntry {  // GRPICONDIRENTRY: an icon file's entry with the image's resource id
  BYTE width, height, colour_count, reserved;
  WORD planes, bits_per_pixel;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14);

// The fields already fall on their natural boundaries and add up to 16 bytes, so no packing is
// needed. Where the group entry has an id, this one has the image's offset from the start of the
// file.
struct IconFileEntry {  // ICONDIRENTRY of the .ico file
  BYTE width, height, colour_count, reserved;
  WORD planes, bits_per_pixel;
  DWORD bytes, offset;
};
static_assert(sizeof(IconFileEntry) == 16);

constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Walks the group resource and the icon file in parallel, then follows each id to its own icon
// resource and compares that with the bytes the file entry points to.
TEST(ProgramResourcesTest, IconGroupCarriesEveryImageOfTheIconFile) {
  auto group = resource_bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(32512), kUsEnglish);
  ASSERT_GE(group.size(), 6u) << "no icon group 32512 in language 1033";
  WORD header[3];
  std::memcpy(header, group.data(), sizeof header);
  EXPECT_EQ(header[0], 0);  // reserved
  EXPECT_EQ(header[1], 1);  // icon
  auto icon_file = read_file(VC_ICON_FILE);
  ASSERT_GE(icon_file.size(), 6u);
  WORD file_count;
  // The count is the third WORD of the file's header, at byte 4, just as header[2] is in the
  // group.
  std::memcpy(&file_count, icon_file.data() + 4, 2);
  ASSERT_EQ(header[2], file_count);
  ASSERT_EQ(header[2], 6);
  // A 6-byte header and six 14-byte entries make 90 bytes. Checking this first keeps the copies
  // from the group in the loop within its buffer.
  ASSERT_EQ(group.size(), 6 + 6 * sizeof(GroupIconEntry));

  for (WORD i = 0; i < header[2]; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    GroupIconEntry entry;
    // The strides differ: the second entry starts at byte 20 in the group (6 + 14) but at byte 22
    // in the file (6 + 16). Copying avoids reading a struct through a pointer that may be
    // misaligned.
    std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
    IconFileEntry file_entry;
    std::memcpy(&file_entry, icon_file.data() + 6 + i * sizeof file_entry, sizeof file_entry);
    EXPECT_EQ(entry.id, i + 1);  // images 1 to 6, in the file's order
    EXPECT_EQ(entry.width, file_entry.width);
    EXPECT_EQ(entry.height, file_entry.height);
    EXPECT_EQ(entry.colour_count, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bits_per_pixel, 32);
    EXPECT_EQ(entry.bytes, file_entry.bytes);
    // The image is the file's PNG, byte for byte.
    auto image = resource_bytes(RT_ICON, MAKEINTRESOURCEW(entry.id), kUsEnglish);
    std::vector<unsigned char> expected(icon_file.begin() + file_entry.offset,
                                        icon_file.begin() + file_entry.offset + file_entry.bytes);
    EXPECT_EQ(image, expected);
    // Stops before the signature comparison would read past the end of a short or missing image.
    ASSERT_GE(image.size(), 8u);
    EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  }
  // The first entry is 32 x 32; the 256 x 256 one records 0 in its one-byte fields.
  GroupIconEntry first, last;
  std::memcpy(&first, group.data() + 6, sizeof first);
  std::memcpy(&last, group.data() + 6 + 5 * sizeof last, sizeof last);
  EXPECT_EQ(first.width, 32);
  EXPECT_EQ(first.height, 32);
  EXPECT_EQ(last.width, 0);
  EXPECT_EQ(last.height, 0);
}

// The lookup returns the resource id of the chosen image, not its position or size. The ids
// expected here thus depend on the file's order: 32 x 32 first, 16 x 16 second and 256 x 256
// sixth.
TEST(ProgramResourcesTest, SystemPicksTheImageOfEachAskedSize) {
  auto group = resource_bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(32512), kUsEnglish);
  ASSERT_FALSE(group.empty());
  auto* directory = reinterpret_cast<PBYTE>(group.data());
  EXPECT_EQ(LookupIconIdFromDirectoryEx(directory, TRUE, 32, 32, LR_DEFAULTCOLOR), 1);
  EXPECT_EQ(LookupIconIdFromDirectoryEx(directory, TRUE, 16, 16, LR_DEFAULTCOLOR), 2);
  EXPECT_EQ(LookupIconIdFromDirectoryEx(directory, TRUE, 256, 256, LR_DEFAULTCOLOR), 6);
  // LoadIcon through the group as the shell does for the program file.
  HICON icon = static_cast<HICON>(
      LoadImageW(program(), MAKEINTRESOURCEW(32512), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  // GetIconInfo creates new bitmaps for the colour and the mask, which the caller owns. Both are
  // deleted below, separately from the icon, which was loaded without LR_SHARED and so needs
  // DestroyIcon.
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP colour{};
  GetObjectW(info.hbmColor, sizeof colour, &colour);
  EXPECT_EQ(colour.bmWidth, 32);
  EXPECT_EQ(colour.bmHeight, 32);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

}  // namespace
}  // namespace vc
