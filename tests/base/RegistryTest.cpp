/*
 * Checks reading, writing, saving and restoring of registry values against the exact bytes stored,
 * including data that breaks the usual rules for terminators. The fixture writes raw data through
 * the Windows API, bypassing the code under test, so a reading error cannot be hidden by a
 * matching writing error. The readers and writers are then tested against each other, and finally
 * a value is saved, overwritten and restored, with its type and bytes compared before and after.
 * All tests work below one key, which is reset around each of them.
 */
#include "base/Registry.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace PlvTestSupport;

namespace {

// Lies below the program's key, so the resets in SetUp and TearDown cover it too.
const std::wstring Key = L"Software\\TAVIK\\Pilvandor\\RegistryTest";

class RegistryTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }

    // Stores raw bytes of a type, as another program or an old version might have left them.
    static void Store(const wchar_t* name, DWORD type, const void* data, size_t bytes)
    {
        // Stores exactly the given number of bytes and adds no terminator, which is what makes the
        // malformed cases possible. A missing key is created on the way.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Key.c_str(), name, type, data, (DWORD)bytes), ERROR_SUCCESS);
    }
    // The length comes from the string object, so embedded NULs are stored and a terminator is
    // stored only if the case contains one.
    static void StoreUnits(const wchar_t* name, DWORD type, const std::wstring& units)
    {
        Store(name, type, units.data(), units.size() * sizeof(wchar_t));
    }
};

// One stored value and what reading it must give. For a refused type the expected text is empty.
struct StringCase {
    const char* what;
    DWORD type;
    std::wstring stored; // exact UTF-16 units of the data
    bool ok;
    std::wstring text;
};

TEST_F(RegistryTest, ReadStringTable)
{
    // Data with NULs inside is built with an explicit length, because a plain literal would end at
    // the first one: L"ab\0cd\0" with 6 keeps all six units. Reading such a value stops at the
    // first NUL and gives "ab", while missing terminators or no data at all are still accepted.
    const StringCase cases[] = {
        {"plain text", REG_SZ, std::wstring(L"Hello\0", 6), true, L"Hello"},
        {"zero bytes", REG_SZ, L"", true, L""},
        {"no terminator", REG_SZ, L"abc", true, L"abc"},
        {"embedded NUL cuts", REG_SZ, std::wstring(L"ab\0cd\0", 6), true, L"ab"},
        {"multi-string is another type", REG_MULTI_SZ, std::wstring(L"a\0\0", 3), false, L""},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.what);
        StoreUnits(L"Value", c.type, c.stored);
        // A marker left in the output shows whether the reader overwrites it. It must do so even
        // when it fails, so a caller never goes on with an old text.
        std::wstring text = L"stale";
        EXPECT_EQ(PlvRegistry::ReadString(Key, L"Value", text), c.ok);
        EXPECT_EQ(text, c.text);
    }
    std::wstring text = L"stale";
    EXPECT_FALSE(PlvRegistry::ReadString(Key, L"Missing", text));
    EXPECT_EQ(text, L"");
    DWORD number = 5;
    Store(L"Number", REG_DWORD, &number, sizeof(number));
    EXPECT_FALSE(PlvRegistry::ReadString(Key, L"Number", text));
}

struct ListCase {
    const char* what;
    DWORD type;
    std::wstring stored;
    bool ok;
    std::vector<std::wstring> items;
};

TEST_F(RegistryTest, ReadMultiStringTable)
{
    // Items are split at each NUL, and a last item without one still counts, so 8 units of "a",
    // "bb", "ccc" give the same list as the complete 10. An empty item is the end mark: in "a",
    // NUL, NUL, "c" the second NUL stops the reading and "c" is never reached.
    const ListCase cases[] = {
        {"three items", REG_MULTI_SZ, std::wstring(L"a\0bb\0ccc\0\0", 10), true, {L"a", L"bb", L"ccc"}},
        {"without final double NUL", REG_MULTI_SZ, std::wstring(L"a\0bb\0ccc", 8), true, {L"a", L"bb", L"ccc"}},
        {"without any terminator", REG_MULTI_SZ, L"one", true, {L"one"}},
        {"only the final NUL", REG_MULTI_SZ, std::wstring(L"\0", 1), true, {}},
        {"no data", REG_MULTI_SZ, L"", true, {}},
        {"an empty item ends the list", REG_MULTI_SZ, std::wstring(L"a\0\0c\0\0", 6), true, {L"a"}},
        {"plain text is another type", REG_SZ, std::wstring(L"a\0", 2), false, {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        StoreUnits(L"List", c.type, c.stored);
        std::vector<std::wstring> items = {L"stale"};
        EXPECT_EQ(PlvRegistry::ReadMultiString(Key, L"List", items), c.ok);
        EXPECT_EQ(items, c.items);
    }
    std::vector<std::wstring> items = {L"stale"};
    EXPECT_FALSE(PlvRegistry::ReadMultiString(Key, L"Missing", items));
    EXPECT_TRUE(items.empty());
}

// Tabs, spaces and characters outside ASCII are ordinary text inside an item. The empty list has
// to come back as a success with no items, which is different from a missing value.
TEST_F(RegistryTest, WriteMultiStringRoundTrips)
{
    const std::vector<std::wstring> lists[] = {
        {},
        {L"only"},
        {L"1\tcalendar\tleft", L"2\tweather\tright"},
        {L"C:\\Program Files\\\u00e9diteur.lnk", L"\u65e5\u672c\u8a9e", L"a b"},
    };
    for (const auto& list : lists) {
        ASSERT_TRUE(PlvRegistry::WriteMultiString(Key, L"List", list));
        std::vector<std::wstring> back = {L"stale"};
        EXPECT_TRUE(PlvRegistry::ReadMultiString(Key, L"List", back));
        EXPECT_EQ(back, list);
    }
    // An empty list is stored as one terminating NUL: two bytes.
    ASSERT_TRUE(PlvRegistry::WriteMultiString(Key, L"Empty", {}));
    DWORD bytes = 0;
    // Passing no buffer asks only for the size of the data.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, Key.c_str(), L"Empty", RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(bytes, 2u);
}

// After the reset none of the three levels below the program's key exists, so one write has to
// create the whole path.
TEST_F(RegistryTest, WriteCreatesMissingKeys)
{
    std::wstring deep = Key + L"\\Widgets\\7";
    ASSERT_TRUE(PlvRegistry::WriteMultiString(deep, L"Countdowns", {L"tea\t180"}));
    std::vector<std::wstring> back;
    EXPECT_TRUE(PlvRegistry::ReadMultiString(deep, L"Countdowns", back));
    EXPECT_EQ(back, std::vector<std::wstring>{L"tea\t180"});
}

// Such items could not be read back: "x", "", "z" would end after "x", and an item with a NUL
// inside would turn into two. The whole list is refused before anything is stored, so a failed
// write costs the user no data.
TEST_F(RegistryTest, AListWithAnEmptyItemIsRefusedAndTheStoredListKept)
{
    ASSERT_TRUE(PlvRegistry::WriteMultiString(Key, L"List", {L"a", L"b", L"c"}));
    EXPECT_FALSE(PlvRegistry::WriteMultiString(Key, L"List", {L"x", L"", L"z"}));
    EXPECT_FALSE(PlvRegistry::WriteMultiString(Key, L"List", {std::wstring(L"x\0y", 3)}));
    std::vector<std::wstring> back;
    EXPECT_TRUE(PlvRegistry::ReadMultiString(Key, L"List", back));
    EXPECT_EQ(back, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // A refused list never creates the value either.
    EXPECT_FALSE(PlvRegistry::WriteMultiString(Key, L"Fresh", {L""}));
    EXPECT_FALSE(PlvRegistry::ReadMultiString(Key, L"Fresh", back));
}

TEST_F(RegistryTest, ALongListReadsWhole)
{
    std::vector<std::wstring> list;
    // Each item takes at least 60 units with its NUL, so the value exceeds 360,000 bytes and a
    // reader with a fixed small buffer would fail or cut it.
    for (int i = 0; i < 3000; i++)
        list.push_back(L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Item " + std::to_wstring(i));
    ASSERT_TRUE(PlvRegistry::WriteMultiString(Key, L"Big", list));
    std::vector<std::wstring> back;
    EXPECT_TRUE(PlvRegistry::ReadMultiString(Key, L"Big", back));
    EXPECT_EQ(back, list);
}

// The raw bytes and type of a value, or nothing when it is absent.
std::pair<DWORD, std::string> RawOf(const std::wstring& key, const wchar_t* name)
{
    HKEY opened = nullptr;
    // A missing key and a missing value give the same answer, so the comparison does not care
    // whether restoring an absence leaves an empty key behind.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return {REG_NONE, "<absent>"};
    char data[512] = {};
    // The size goes in as the buffer's capacity and comes back as the number of bytes read. Data
    // longer than 512 bytes makes the query fail and would be reported as absent, so the cases
    // must stay below that.
    DWORD type = REG_NONE, bytes = sizeof(data);
    LSTATUS status = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS)
        return {REG_NONE, "<absent>"};
    return {type, std::string(data, bytes)};
}

TEST_F(RegistryTest, ASavedValueIsPutBackByteForByte)
{
    struct Case {
        const char* what;
        DWORD type;
        std::string bytes; // null type: the value is absent
    };
    // These are bytes, not UTF-16 units: the first list is "a", NUL, "b" in 6 bytes. The binary
    // case has three bytes, which is no whole number of units, so it survives only if the data is
    // treated as raw bytes throughout.
    const Case cases[] = {
        // No terminators at all: a string read would add them.
        {"list without terminators", REG_MULTI_SZ, std::string("a\0\0\0b\0", 6)},
        {"list with an empty item inside", REG_MULTI_SZ, std::string("a\0\0\0\0\0b\0\0\0\0\0", 12)},
        {"text", REG_SZ, std::string("x\0\0\0", 4)},
        {"binary", REG_BINARY, std::string("\x01\x00\xff", 3)},
        {"empty binary", REG_BINARY, std::string()},
        {"absent", REG_NONE, std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProgramKey();
        if (c.type != REG_NONE)
            Store(L"Value", c.type, c.bytes.data(), c.bytes.size());
        std::pair<DWORD, std::string> before = RawOf(Key, L"Value");
        PlvRegistry::SavedValue saved;
        ASSERT_TRUE(PlvRegistry::SaveValue(Key, L"Value", saved));
        EXPECT_EQ(saved.present, c.type != REG_NONE);
        // The replacement is a list whatever the type was before, so restoring has to bring back
        // the type as well as the data. In the absent case this write creates the value, and
        // restoring must delete it again.
        ASSERT_TRUE(PlvRegistry::WriteMultiString(Key, L"Value", {L"replaced"}));
        ASSERT_TRUE(PlvRegistry::RestoreValue(Key, L"Value", saved));
        EXPECT_EQ(RawOf(Key, L"Value"), before);
    }
    // Nothing to delete, not even the key: restoring an absence still succeeds.
    ResetProgramKey();
    PlvRegistry::SavedValue absent;
    ASSERT_TRUE(PlvRegistry::SaveValue(Key, L"Value", absent));
    EXPECT_FALSE(absent.present);
    EXPECT_TRUE(PlvRegistry::RestoreValue(Key, L"Value", absent));
}

} // namespace
