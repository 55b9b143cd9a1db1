// The settings file: its text both ways with every escape and error, the scope, the file on
// disk, the scope collected from and written to the registry, the backup and the restore with
// its roll-back, and window places fitted onto the screens.
#include "appearance/file/SettingsFile.h"

#include "base/Files.h"
#include "base/Lang.h"
#include "base/Sync.h"
#include "base/Text.h"
#include "base/dialogs/Dialogs.h"
#include "widgets/WidgetList.h"

#include "FakeFileDialog.h"
#include "Support.h"
#include "tests/app/FakeDesktop.h"
#include "tests/appearance/file/IdleCopy.h"
#include "tests/appearance/SettingsValues.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using PlvSettingsFile::SettingValue;
using namespace PlvSettingsTest;

namespace {

const std::wstring Head = L"TAVIK Start Menu settings\r\nformat=1\r\n";
// An export's first lines and its last since the end is marked.
const std::wstring Marked = Head + L"[:marked end]\r\n";
// Shaped like a key line, so a reader that knows nothing of the marks takes it for a key without
// values.
const std::wstring End = L"[:end]\r\n";
// Spelled out here so that the raw helpers below reach the registry without the code under test.
// It must name the key that code reads, or the fixtures would store values Collect cannot see.
const std::wstring Program = L"Software\\TAVIK\\Pilvandor";

TEST(SettingsText, WritesTheSampleFile)
{
    // Appearance comes twice with Settings between. Format keeps the order it is given and starts
    // a key line whenever the key differs from the value before, so the text has [Appearance]
    // twice. The program key itself is the empty name, written as [].
    Values values = {Multi(L"", L"SearchHistory", {L"a", L"b"}), Sz(L"Appearance", L"Background", L"builtin:glass"),
                     Dword(L"Settings", L"ColumnLines", 1), Dword(L"Appearance", L"Zero", 0)};
    EXPECT_EQ(PlvSettingsFile::Format(values),
              Marked + L"[]\r\nSearchHistory=multi:a%00b\r\n[Appearance]\r\nBackground=sz:builtin:glass\r\n"
                       L"[Settings]\r\nColumnLines=dword:1\r\n[Appearance]\r\nZero=dword:0\r\n" + End);
    // No values still make a whole file: the two first lines, the mark and the end mark. Parse
    // accepts exactly this text, as the cut-off test below shows.
    EXPECT_EQ(PlvSettingsFile::Format({}), Marked + End);
}

TEST(SettingsText, EscapesReadBackIdentical)
{
    struct Case {
        SettingValue value;
        const wchar_t* line; // as written
        // Only read for REG_MULTI_SZ, as not each list survives the trip: an empty list and a list
        // of one empty item are written alike.
        Texts readList;      // for lists: what comes back
    };
    // What is escaped depends on the place. In a name the = must become %3D, because the first
    // plain = ends the name, and a [ only at the start, where it would make a key line; in data
    // both stay as they are. A % and the control characters are escaped in data. In a list %00
    // stands between items, so {"a", ""} is "a%00", while {} and {""} both give nothing after
    // "multi:" and come back as {}.
    const Case cases[] = {
        {Sz(L"Menu", L"a=b", L"x=y"), L"a%3Db=sz:x=y", {}},
        {Sz(L"Menu", L"[n", L"[t"), L"%5Bn=sz:[t", {}},
        {Sz(L"Menu", L"n[", L"tab\there\rcr\nlf 100%"), L"n[=sz:tab%09here%0Dcr%0Alf 100%25", {}},
        {Multi(L"Menu", L"L", {L"a", L""}), L"L=multi:a%00", {L"a", L""}},
        {Multi(L"Menu", L"L", {}), L"L=multi:", {}},
        {Multi(L"Menu", L"L", {L""}), L"L=multi:", {}},
        {Multi(L"Menu", L"L", {L"%", L"=[", L"b"}), L"L=multi:%25%00=[%00b", {L"%", L"=[", L"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.line));
        std::wstring text = PlvSettingsFile::Format({c.value});
        EXPECT_EQ(text, Marked + L"[Menu]\r\n" + c.line + L"\r\n" + End);
        Values back;
        Texts skipped;
        std::wstring error;
        ASSERT_TRUE(PlvSettingsFile::Parse(text, back, skipped, error)) << Printable(error);
        ASSERT_EQ(back.size(), 1u);
        // For a list the expectation is what the text can carry, not what went in; the other types
        // must come back as given.
        SettingValue expected = c.value;
        if (expected.type == REG_MULTI_SZ)
            expected.list = c.readList;
        EXPECT_EQ(Describe(back[0]), Describe(expected));
    }
    // Either case of hexadecimal digit, any character code up to 255.
    std::wstring text;
    // Each escape is one character code, not a UTF-8 byte: %C3 gives U+00C3 by itself and does not
    // start a two-byte sequence. The x after it is no part of the escape, as exactly two digits
    // are read.
    EXPECT_TRUE(PlvSettingsFile::Unescape(L"%41%e9%C3x", text));
    EXPECT_EQ(text, L"A\u00e9\u00c3x");
}

TEST(SettingsText, LineErrorsNameTheLineAndTheReason)
{
    const std::wstring prefix = L"Line 4 of the file cannot be read: ";
    const std::wstring dword = prefix + L"a dword is a number.";
    // One text covers a missing = or colon, a value before the first key line and a bad escape in
    // the name. A bad escape in the data has its own text, as there the line could be split.
    const std::wstring value = L"a value line is \"name=type:data\" under a [key].";
    const std::wstring keyLine = L"a key line is \"[key]\".";
    const std::wstring hex = prefix + L"a % must be followed by two hex digits.";
    struct Case {
        std::wstring body; // after the two first lines
        std::wstring error; // empty: read
    };
    // 4294967295 is the greatest 32-bit number and is read; one more is refused. Types are matched
    // in lower case only. A %00 is refused in a name and in sz data, since only a list can hold a
    // NUL, as its separator. Empty lines are passed over and give no error.
    const Case cases[] = {
        {L"[Settings]\r\nA=dword:", dword},
        {L"[Settings]\r\nA=dword:-1", dword},
        {L"[Settings]\r\nA=dword: 1", dword},
        {L"[Settings]\r\nA=dword:0x1", dword},
        // Beyond 32 bits is refused, not wrapped; beyond 64 bits too, without a crash.
        {L"[Settings]\r\nA=dword:4294967296", dword},
        {L"[Settings]\r\nA=dword:99999999999999999999999", dword},
        {L"[Settings]\r\nA=dword:4294967295", L""},
        {L"[Settings]\r\nA=DWORD:1", prefix + L"the type is dword, sz or multi."},
        {L"[Settings]\r\nA=text:1", prefix + L"the type is dword, sz or multi."},
        {L"A=dword:1", L"Line 3 of the file cannot be read: " + value},
        {L"[Settings]\r\nA dword 1", prefix + value},
        {L"[Settings]\r\nA=dword 1", prefix + value},
        {L"[Settings]\r\nA%00=dword:1", prefix + value},
        {L"[Settings]\r\nA%4=dword:1", prefix + value},
        {L"[Settings]\r\n[a[b]", prefix + keyLine},
        {L"[Settings]\r\n[ab", prefix + keyLine},
        {L"[Settings]\r\n[", prefix + keyLine},
        {L"[Settings]\r\nA=sz:%4", hex},
        {L"[Settings]\r\nA=sz:%zz", hex},
        {L"[Settings]\r\nA=sz:a%00b", hex},
        {L"[Settings]\r\nA=multi:%0", hex},
        {L"[Settings]\r\n\r\n\r\nA=dword:1\r\n", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.body));
        Values values;
        Texts skipped;
        // Starts filled so that a successful Parse must clear it: the read cases expect an empty
        // error.
        std::wstring error = L"stale";
        // The line end is added here because a last line without one is refused as cut off, which
        // would hide the error the case is about.
        bool read = PlvSettingsFile::Parse(Head + c.body + L"\r\n", values, skipped, error);
        EXPECT_EQ(read, c.error.empty());
        EXPECT_EQ(error, c.error);
    }
    Values values;
    Texts skipped;
    std::wstring error;
    ASSERT_TRUE(PlvSettingsFile::Parse(Head + L"[Settings]\r\nA=dword:4294967295\r\n", values, skipped, error));
    ASSERT_EQ(values.size(), 1u);
    // The number must come back whole; read through a signed 32-bit integer, the upper half of the
    // range would be lost.
    EXPECT_EQ(values[0].dword, 4294967295u);
}

TEST(SettingsText, OnlyItsOwnFirstLinesMakeASettingsFile)
{
    const std::wstring notOurs = L"This is not a TAVIK Start Menu settings file (its first lines are not PLV's).";
    struct Case {
        std::wstring text;
        bool read;
    };
    // The first line must match without a trailing space and the second in case and number; only
    // the kind of line end is free. A text that stops after the first line is refused with the
    // same message, not as a cut-off file.
    const Case cases[] = {
        {L"TAVIK Start Menu settings\r\nformat=1\r\n", true},
        {L"TAVIK Start Menu settings\nformat=1\n", true},
        {L"TAVIK Start Menu settings \r\nformat=1\r\n", false},
        {L"TAVIK Start Menu settings\r\nformat=2\r\n", false},
        {L"TAVIK Start Menu settings\r\nFormat=1\r\n", false},
        {L"TAVIK Start Menu settings", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.text));
        Values values;
        Texts skipped;
        std::wstring error;
        EXPECT_EQ(PlvSettingsFile::Parse(c.text, values, skipped, error), c.read);
        EXPECT_EQ(error, c.read ? L"" : notOurs);
        // Holds for the accepted cases too, since they consist of the two first lines alone.
        EXPECT_TRUE(values.empty());
    }
}

TEST(SettingsText, ValuesOutsideTheScopeAreSkippedAndLineEndsDoNotCount)
{
    // Three values are in scope and three are not. The lower-case programs\groups\3 is in, as keys
    // are compared without case, while 3a is out, because a group's key must be a number. The
    // second [] returns to the program key after other keys.
    const std::wstring body = L"[]\nTheme=sz:dark\nSearchMode=dword:2\n[programs\\groups\\3]\nName=sz:g\n"
                              L"[Programs\\Groups\\3a]\nName=sz:x\n[Dialogs]\nX=dword:5\n[]\nSearchHistory=multi:a\n";
    std::wstring crlf;
    // Only the body is built with \n, and this makes the \r\n form from it, so both texts hold the
    // same lines and must give the same values and skipped names.
    for (wchar_t c : body)
        crlf += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    for (const std::wstring& text : {Head + crlf, L"TAVIK Start Menu settings\nformat=1\n" + body}) {
        Values values;
        Texts skipped;
        std::wstring error;
        ASSERT_TRUE(PlvSettingsFile::Parse(text, values, skipped, error)) << Printable(error);
        // Each description reads key|name|type|number|text, then the list items in angle brackets.
        // The types are the registry's own numbers: 1 is REG_SZ, 4 REG_DWORD and 7 REG_MULTI_SZ.
        // The key keeps the spelling of the file.
        EXPECT_EQ(Describe(values), (std::vector<std::string>{"|SearchMode|4|2|", "programs\\groups\\3|Name|1|0|g",
                                                              "|SearchHistory|7|0||<a>"}));
        // A value outside the scope does not fail the file; Parse goes on and names it here by key
        // and name. A value of the program key has nothing before the backslash, as in "\Theme".
        EXPECT_EQ(skipped, (Texts{L"\\Theme", L"Programs\\Groups\\3a\\Name", L"Dialogs\\X"}));
    }
}

// A file cut off anywhere is refused. Files written before the end was marked keep their checks:
// cut anywhere but at a line end they are refused; cut at a line end they are a shorter file of
// whole lines, as the writer of then could have written it.
TEST(SettingsText, AFileCutOffIsRefusedWhereverItWasCut)
{
    // Four values under four different keys, hence four key lines and four value lines. The counts
    // of accepted cuts further down rest on this.
    const std::wstring whole = PlvSettingsFile::Format(
        {Multi(L"", L"SearchHistory", {L"a", L"b"}), Sz(L"Appearance", L"Background", L"builtin:glass"),
         Dword(L"Settings", L"ColumnLines", 1), Multi(L"LeftPanel", L"Rows", {L"file\tNotes\tC:\\n.txt"})});
    ASSERT_EQ(whole.rfind(Marked, 0), 0u);
    ASSERT_EQ(whole.substr(whole.size() - End.size()), End);
    // As the writer of before the marks wrote it.
    const std::wstring unmarked = Head + whole.substr(Marked.size(), whole.size() - Marked.size() - End.size());
    const std::wstring notOurs = L"This is not a TAVIK Start Menu settings file (its first lines are not PLV's).";
    for (const bool marked : {true, false}) {
        const std::wstring& full = marked ? whole : unmarked;
        size_t accepted = 0, refused = 0;
        // Tries each length of the text once, so that cuts between \r and \n, inside an escape and
        // inside the marks are covered as well.
        for (size_t length = 1; length <= full.size(); length++) {
            const std::wstring cut = full.substr(0, length);
            SCOPED_TRACE(Printable(cut));
            Values values;
            Texts skipped;
            std::wstring error;
            bool read = PlvSettingsFile::Parse(cut, values, skipped, error);
            bool atLineEnd = cut.back() == L'\n';
            // Cut before the mark, a file is one of before the marks and has no values.
            bool wholeLines = atLineEnd && length >= Head.size() && (!marked || length == Head.size());
            // Without marks, a cut at a line end from the end of Head on leaves a readable shorter
            // file. With marks only two lengths are read: the whole text, and Head alone, which
            // lacks the mark and so counts as an unmarked file without values.
            if (length == full.size() || wholeLines) {
                accepted++;
                EXPECT_TRUE(read) << Printable(error);
                if (length == full.size()) {
                    EXPECT_EQ(values.size(), 4u);
                }
                continue;
            }
            refused++;
            EXPECT_FALSE(read);
            size_t line = static_cast<size_t>(std::count(cut.begin(), cut.end(), L'\n')) + 1;
            if (line <= 2 && cut.find(L"format=1") == std::wstring::npos) {
                EXPECT_EQ(error, notOurs);
                continue;
            }
            EXPECT_EQ(error, L"Line " + std::to_wstring(line) +
                                 L" of the file cannot be read: its line end is missing: the file was cut off.");
        }
        // Unmarked: the format line and the four key and four value lines after it.
        EXPECT_EQ(accepted, marked ? 2u : 9u);
        // As each length was tried once, the two counts must add up to the length of the text;
        // this shows that no cut took neither branch.
        EXPECT_EQ(refused, full.size() - accepted);
    }
    // Lines after the end mark, an end mark alone in the middle, or the marked file without its
    // last line are cut or joined files; empty lines after the mark are not.
    const std::wstring body = whole.substr(Marked.size(), whole.size() - Marked.size() - End.size());
    struct Case {
        std::wstring text;
        bool read;
    };
    // The file of marks alone is read, so it is not the lack of values that refuses the others but
    // the place of the end mark or its absence.
    const Case cases[] = {
        {whole + L"\r\n\r\n", true},
        {whole + L"[Settings]\r\nColumnLines=dword:0\r\n", false},
        {Marked + End + body, false},
        {Marked + body, false},
        {Marked + End, true},
    };
    for (const Case& c : cases) {
        Values values;
        Texts skipped;
        std::wstring error;
        EXPECT_EQ(PlvSettingsFile::Parse(c.text, values, skipped, error), c.read) << Printable(c.text);
        if (!c.read) {
            // Only the tail of the message is looked for, because the line number in front differs
            // from case to case.
            EXPECT_NE(error.find(L"the file was cut off."), std::wstring::npos) << Printable(error);
        }
    }
    // The marks are key lines with no value under them: read by the rules of before the marks
    // (no mark at the start), the end line adds nothing and skips nothing.
    Values values;
    Texts skipped;
    std::wstring error;
    ASSERT_TRUE(PlvSettingsFile::Parse(Head + body + End, values, skipped, error)) << Printable(error);
    EXPECT_EQ(values.size(), 4u);
    EXPECT_TRUE(skipped.empty());

    // On disk as the restore reads it: the first 60 bytes of an export, and an export cut at its
    // last line end.
    TempFolder folder;
    const std::wstring path = folder.Path() + L"\\cut.plvset";
    // Built only to count bytes: the file on disk begins with the three bytes of the UTF-8 mark,
    // so lengths in the file are not lengths of the text.
    std::string utf8 = "\xEF\xBB\xBF" + PlvText::Utf8(whole);
    for (size_t length : {size_t(60), utf8.size() - PlvText::Utf8(End).size()}) {
        std::wstring text, error;
        ASSERT_TRUE(PlvSettingsFile::WriteUtf8File(whole, path, error));
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Moving the file pointer and then setting the end of the file there cuts the file at that
        // byte, as a copy that stopped would leave it.
        SetFilePointer(file, static_cast<LONG>(length), nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        CloseHandle(file);
        Values values;
        Texts skipped;
        // Reading succeeds, since the cut text is still good UTF-8; it is Parse that must refuse
        // it. A caller therefore needs both steps before it trusts the values.
        ASSERT_TRUE(PlvSettingsFile::ReadFile(path, text, error)) << Printable(error);
        EXPECT_FALSE(PlvSettingsFile::Parse(text, values, skipped, error));
        EXPECT_NE(error.find(L"the file was cut off."), std::wstring::npos) << Printable(error);
    }
}

TEST(SettingsText, FarFewerValuesThanNowAreNone)
{
    struct Case {
        size_t file, now;
        bool farFewer;
    };
    // The cases agree with file * 2 < now. For 342 values now, 170 in the file give 340 and are
    // far fewer, while 171 give 342 and are not. Exactly half, as 1 of 2, is not far fewer, and
    // with nothing stored now no file can be.
    const Case cases[] = {
        {0, 0, false}, {0, 1, true}, {0, 342, true}, {11, 342, true}, {170, 342, true},
        {171, 342, false}, {342, 342, false}, {400, 342, false}, {1, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvSettingsFile::FarFewer(c.file, c.now), c.farFewer) << c.file << " of " << c.now;
}

TEST(SettingsScope, KeysAndValues)
{
    struct Case {
        const wchar_t* key;
        const wchar_t* name;
        bool in;
    };
    // Keys are compared without case, but the value names allowed directly under the program key
    // must match in case: "searchmode" is out. Numbered keys need their full pattern, so
    // Groups\g12 is in while Groups\12 and Groups\g are not. Places itself is out, and so is a
    // trailing backslash with nothing after it, yet keys below it are in at more than one depth.
    const Case cases[] = {
        {L"", L"SearchMode", true},        {L"", L"SearchHistory", true},
        {L"", L"Theme", false},            {L"", L"searchmode", false},
        {L"Appearance", L"X", true},       {L"programs", L"X", true},
        {L"Tabs", L"X", true},             {L"Dialogs", L"X", false},
        {L"Schedule", L"X", false},        {L"Hotkeys", L"X", false},
        {L"Groups\\g12", L"X", true},      {L"Groups\\12", L"X", false},
        {L"Groups\\g", L"X", false},       {L"Programs\\Groups\\3", L"X", true},
        {L"Programs\\Groups\\3a", L"X", false}, {L"Programs\\Extra\\7", L"X", true},
        {L"Programs\\Arrangements\\1", L"X", true}, {L"Programs\\GroupOrder", L"X", true},
        {L"Widgets", L"X", true},          {L"Widgets\\w3", L"X", true},
        {L"Widgets\\x3", L"X", false},     {L"Places", L"X", false},
        {L"Places\\", L"X", false},        {L"Places\\a", L"X", true},
        {L"Places\\1920x1080\\Float", L"X", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(std::wstring(c.key) + L"\\" + c.name));
        EXPECT_EQ(PlvSettingsFile::InScope(c.key, c.name), c.in);
    }
}

// Gives each test its own temporary folder, and a way to put exact bytes there without the writer
// under test, which would add the UTF-8 mark and could not make a broken file.
class SettingsFileOnDisk : public testing::Test {
protected:
    TempFolder folder_;
    std::wstring Path(const wchar_t* name) { return folder_.Path() + L"\\" + name; }
    void Put(const std::wstring& path, const std::string& bytes)
    {
        // CREATE_ALWAYS empties an existing file, so the cases that share one path do not see the
        // bytes of the case before.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // ASSERT leaves only the function it stands in and needs it to return void; a failure here
        // ends Put while the calling test goes on.
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(file);
    }
};

TEST_F(SettingsFileOnDisk, ReadsWithAndWithoutTheMarkWithinItsSize)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool read;
        std::wstring text;
        const wchar_t* error; // %1 is the path
    };
    // 0x1000000 is 16777216 bytes, 16 MiB: the greatest size that is read. One byte more is
    // refused.
    std::string big(0x1000000, 'a');
    // The mark is taken off when present and not asked for. In "\xC3(" the first byte announces a
    // second one between 0x80 and 0xBF, which "(" is not, so the whole file is refused rather than
    // read with a replacement character.
    const Case cases[] = {
        {"with the mark", "\xEF\xBB\xBFTAVIK \xC3\xA9", true, L"TAVIK \u00e9", L""},
        {"without", "TAVIK \xC3\xA9", true, L"TAVIK \u00e9", L""},
        {"only the mark", "\xEF\xBB\xBF", true, L"", L""},
        {"empty", "", true, L"", L""},
        {"not UTF-8", "TAVIK \xC3(", false, L"", L"\"%1\" is not a UTF-8 text file."},
        {"16 MiB", big, true, std::wstring(0x1000000, L'a'), L""},
        {"a byte more", big + "a", false, L"", L"\"%1\" is too big to be a settings file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring path = Path(L"in.plvset");
        Put(path, c.bytes);
        // Starts filled so that a failed read must empty it; the failing cases expect an empty
        // text beside their error.
        std::wstring text = L"stale", error;
        EXPECT_EQ(PlvSettingsFile::ReadFile(path, text, error), c.read);
        // Compared outside EXPECT_EQ, which on a failure would print both texts, 16 million
        // characters each in the big case.
        EXPECT_TRUE(text == c.text) << "text of " << text.size() << " units";
        std::wstring expected = c.error;
        if (size_t at = expected.find(L"%1"); at != std::wstring::npos)
            expected.replace(at, 2, path);
        EXPECT_EQ(error, expected);
    }
    std::wstring text, error;
    EXPECT_FALSE(PlvSettingsFile::ReadFile(Path(L"missing.plvset"), text, error));
    EXPECT_EQ(error, L"\"" + Path(L"missing.plvset") + L"\" could not be opened.");
}

TEST_F(SettingsFileOnDisk, WritesWholeOrLeavesNothingBehind)
{
    std::wstring path = Path(L"out.plvset"), error;
    ASSERT_TRUE(PlvSettingsFile::WriteUtf8File(L"one \u00e9\r\n", path, error));
    // The writer puts the UTF-8 mark in front and leaves line ends as they are given.
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBFone \xC3\xA9\r\n");
    EXPECT_TRUE(error.empty());
    // Replaced by default; kept when replacing is not allowed.
    ASSERT_TRUE(PlvSettingsFile::WriteUtf8File(L"two", path, error));
    DWORD code = 0;
    // The false forbids replacing. The Windows error comes back through the last argument, so a
    // caller can tell a taken name from a failed write; which of the two codes arrives depends on
    // the call that noticed the file.
    EXPECT_FALSE(PlvSettingsFile::WriteUtf8File(L"three", path, error, false, &code));
    EXPECT_TRUE(code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) << code;
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBFtwo");
    // The text is written beside the target under its name with ".tmp" and then renamed. That name
    // must not stay behind after a refusal.
    EXPECT_FALSE(FileExists(path + L".tmp"));
    // A missing folder: nothing is written.
    std::wstring lost = Path(L"no such folder\\out.plvset");
    EXPECT_FALSE(PlvSettingsFile::WriteUtf8File(L"x", lost, error));
    EXPECT_EQ(error, L"\"" + lost + L"\" could not be written.");
    EXPECT_FALSE(FileExists(lost + L".tmp"));

    // The bytes reach the disk before the rename: a flush that fails (a full disk) leaves the
    // old file, for an export as for any settings file.
    PlvFiles::SetFlush([](HANDLE) -> BOOL {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    });
    EXPECT_FALSE(PlvSettingsFile::WriteUtf8File(L"four", path, error));
    EXPECT_EQ(error, L"\"" + path + L"\" could not be written.");
    // Export goes through the same writer, so the same failed flush stops it and the file of
    // before is kept.
    EXPECT_FALSE(PlvSettingsFile::Export(path, error));
    // Puts the real flush back. The checks above are EXPECTs and do not leave the test, so this
    // line is reached even when they fail; otherwise later writes in this process would go on
    // failing.
    PlvFiles::SetFlush(nullptr);
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBFtwo");
    EXPECT_FALSE(FileExists(path + L".tmp"));
}

// Stores any type with any number of bytes, even data that does not fit its type, which WriteValue
// could not produce. An empty key means the program key itself. RegSetKeyValueW makes the key when
// it is missing, so fixtures need no step for that.
void Raw(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, size_t bytes)
{
    std::wstring full = key[0] ? Program + L"\\" + key : Program;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, full.c_str(), name, type, data, static_cast<DWORD>(bytes)),
              ERROR_SUCCESS);
}
// Adds no NUL: the caller passes the closing NULs as part of the units, so a test can store text
// with too many of them or with none.
void RawText(const wchar_t* key, const wchar_t* name, DWORD type, const std::wstring& units)
{
    Raw(key, name, type, units.data(), units.size() * sizeof(wchar_t));
}
void Number(const wchar_t* key, const wchar_t* name, DWORD value)
{
    Raw(key, name, REG_DWORD, &value, 4);
}

// Each test starts and ends with the program key reset, so values stored by one do not show up in
// what the next collects.
class SettingsRegistry : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override
    {
        // Done here and not only in the tests, because an ASSERT may leave a test before it takes
        // its hook off, and the hook would then stop the writes of the next one.
        PlvSettingsFile::SetRefuseWrite(nullptr);
        ResetProgramKey();
    }
};

TEST_F(SettingsRegistry, CollectsOneKeyAsAFileCanHoldIt)
{
    // Eight characters, the NUL in the literal and the one that closes it: ten units in all. The
    // text must come back without either NUL, unexpanded, and as type 1, a plain string.
    RawText(L"Menu", L"Expand", REG_EXPAND_SZ, std::wstring(L"%TEMP%\\x\0", 10));
    RawText(L"Menu", L"Text", REG_SZ, std::wstring(L"t\0\0", 3));
    // A list ends at its first empty item, so of a, "", b only a is read.
    RawText(L"Menu", L"List", REG_MULTI_SZ, std::wstring(L"a\0\0b\0\0", 6));
    // The last item has no NUL after it at all; it is still read, and nothing beyond the stored
    // bytes may be.
    RawText(L"Menu", L"Unended", REG_MULTI_SZ, std::wstring(L"a\0b", 3));
    // Two bytes stored as REG_DWORD, which needs four. The value is not widened to a number but
    // treated like the binary one: not collected, and kept aside with its two bytes.
    WORD shortNumber = 7;
    Raw(L"Menu", L"Short", REG_DWORD, &shortNumber, 2);
    unsigned char binary[3] = {1, 2, 3};
    Raw(L"Menu", L"Binary", REG_BINARY, binary, 3);
    unsigned long long wide = 5;
    Raw(L"Menu", L"Wide", REG_QWORD, &wide, 8);
    // Read as unsigned, so a negative coordinate stored as a DWORD, here -1, becomes 4294967295 in
    // the file.
    Number(L"Menu", L"Left", 0xFFFFFFFF);
    Values values;
    PlvSettingsFile::CollectKey(L"Menu", values);
    std::vector<std::string> described = Describe(values);
    // Sorted before comparing, as the order in which the registry lists the values of a key is not
    // part of what is tested.
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, (std::vector<std::string>{"Menu|Expand|1|0|%TEMP%\\x", "Menu|Left|4|4294967295|",
                                                   "Menu|List|7|0||<a>", "Menu|Text|1|0|t",
                                                   "Menu|Unended|7|0||<a>|<b>"}));
    // What a file cannot hold is kept aside as stored.
    std::vector<PlvSettingsFile::RawValue> unfileable = PlvSettingsFile::CollectUnfileable();
    std::vector<std::wstring> names;
    // The number after the = is the size of the stored data in bytes: three of the binary value,
    // two of the short number and eight of the 64-bit one.
    for (const auto& value : unfileable)
        names.push_back(value.key + L"\\" + value.name + L"=" + std::to_wstring(value.data.size()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Texts{L"Menu\\Binary=3", L"Menu\\Short=2", L"Menu\\Wide=8"}));
    values.clear();
    // A key that is not there adds nothing and is no error.
    PlvSettingsFile::CollectKey(L"Missing", values);
    EXPECT_TRUE(values.empty());
}

// A fixture holding every kind of key of the scope and some outside it, each key with one value
// named after it so that the collection order reads from the names.
void StoreEveryKind()
{
    // Of the 22 values 15 are in scope. Left out are Theme, GX, PG5b, Z1, PlacesItself, D and S,
    // each next to an accepted one or under a key of its own, so that a scope rule that is too
    // wide shows up as an extra name.
    Number(L"", L"SearchMode", 1);
    Number(L"", L"Theme", 1);
    Number(L"Programs", L"P", 1);
    Number(L"Appearance", L"A", 1);
    Number(L"Tabs", L"T", 1);
    Number(L"Groups\\g2", L"G2", 1);
    Number(L"Groups\\x", L"GX", 1);
    Number(L"Programs\\Groups\\5", L"PG5", 1);
    Number(L"Programs\\Groups\\5b", L"PG5b", 1);
    Number(L"Programs\\Extra\\1", L"PE1", 1);
    Number(L"Programs\\Arrangements\\1", L"PA1", 1);
    Number(L"Programs\\GroupOrder", L"GO", 1);
    Number(L"Widgets", L"W", 1);
    Number(L"Widgets\\w1", L"W1", 1);
    Number(L"Widgets\\z1", L"Z1", 1);
    Number(L"Places", L"PlacesItself", 1);
    Number(L"Places\\L1", L"L1", 1);
    Number(L"Places\\L1\\Float", L"L1F", 1);
    Number(L"Places\\L1\\Float\\Deep", L"L1FD", 1);
    Number(L"Places\\L2\\Menu", L"L2M", 1);
    Number(L"Dialogs\\addgroup", L"D", 1);
    Number(L"Schedule", L"S", 1);
}

TEST_F(SettingsRegistry, CollectsTheScopeInItsOrder)
{
    StoreEveryKind();
    Texts names;
    for (const SettingValue& value : PlvSettingsFile::Collect())
        names.push_back(value.name);
    // Compared without sorting, as the order is the point. It is not the order of storing: P was
    // stored before A and T but comes after them. Under Places a key comes before the keys below
    // it, so L1 is followed by L1F and L1FD and only then by L2M.
    EXPECT_EQ(names, (Texts{L"SearchMode", L"A", L"T", L"P", L"G2", L"PG5", L"PE1", L"PA1", L"GO", L"W", L"W1", L"L1",
                            L"L1F", L"L1FD", L"L2M"}));
}

TEST_F(SettingsRegistry, WritesValuesAsTheFileHoldsThem)
{
    // Neither Menu nor Widgets\w3 exists yet, so writing has to make the keys, the nested one
    // included. The empty text and the empty list are written as values too, not passed over.
    const Values values = {Dword(L"", L"SearchMode", 2), Sz(L"Menu", L"Text", L""),
                           Multi(L"Widgets\\w3", L"List", {L"a", L"", L"b"}), Multi(L"Menu", L"Empty", {})};
    for (const SettingValue& value : values)
        ASSERT_TRUE(PlvSettingsFile::WriteValue(value));
    // An empty list is one NUL; an empty item stays in the data.
    wchar_t data[16] = {};
    DWORD bytes = sizeof(data);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, (Program + L"\\Menu").c_str(), L"Empty", RRF_RT_ANY | RRF_NOEXPAND,
                           nullptr, data, &bytes),
              ERROR_SUCCESS);
    // Two bytes are a single UTF-16 unit, the NUL.
    EXPECT_EQ(bytes, 2u);
    bytes = sizeof(data);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, (Program + L"\\Widgets\\w3").c_str(), L"List",
                           RRF_RT_ANY | RRF_NOEXPAND, nullptr, data, &bytes),
              ERROR_SUCCESS);
    // Dividing by 2 turns bytes into units: a, NUL, NUL, b, NUL, NUL. The empty item looks like
    // the end of the list, so CollectKey reads these same six units as just a, as the test above
    // shows.
    EXPECT_EQ(std::wstring(data, bytes / 2), std::wstring(L"a\0\0b\0\0", 6));
}

// The backups' folder under the user's local data, worked out here apart from the code under test.
// The path the system returns is released with CoTaskMemFree, which accepts null; when it cannot
// be had, the expectation fails and the result is empty.
std::wstring BackupFolder()
{
    PWSTR local = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)));
    std::wstring folder = local ? std::wstring(local) + L"\\TAVIK\\Pilvandor\\Backups" : std::wstring();
    CoTaskMemFree(local);
    return folder;
}

// Lists all .plvset files there, those that are not backups included, so a test can see that such
// a file was left alone. Sorted, because the order of the search depends on the file system. A
// missing folder gives an empty list, like an empty one.
Texts BackupFiles()
{
    Texts names;
    WIN32_FIND_DATAW found = {};
    HANDLE find = FindFirstFileW((BackupFolder() + L"\\*.plvset").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// Takes each .plvset file in the folder, not just those a test made, so that the counts in the
// tests below start from none.
void DeleteBackups()
{
    for (const std::wstring& name : BackupFiles())
        DeleteFileW((BackupFolder() + L"\\" + name).c_str());
}

// The stored type and bytes in one text, so that a single comparison notices a change in either.
// The result is "<absent>" for a missing key or value, and also for data of more than 256 bytes,
// which the query refuses; the 64 bytes of the fixture's colours fit.
std::string RawOf(const wchar_t* key, const wchar_t* name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (Program + L"\\" + key).c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return "<absent>";
    char data[256] = {};
    DWORD type = 0, bytes = sizeof(data);
    LSTATUS status = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? std::to_string(type) + ":" + std::string(data, bytes) : "<absent>";
}

// The backups' folder made; the time now (UTC), to name or date backups from.
ULARGE_INTEGER MakeBackupFolder()
{
    int made = SHCreateDirectoryExW(nullptr, BackupFolder().c_str(), nullptr);
    EXPECT_TRUE(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) << made;
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    // The low half comes first, as the union declares it. The number counts steps of 100
    // nanoseconds, so callers add 10000000 for a second.
    return {{now.dwLowDateTime, now.dwHighDateTime}};
}

// Starts each test from a known full scope: the values of StoreEveryKind and one binary value that
// no settings file can hold. file_ differs from that state in values changed, added and gone, so a
// restore that only adds, or only overwrites, cannot pass.
class SettingsRestore : public SettingsRegistry {
protected:
    void SetUp() override
    {
        // The base comes first, since it resets the program key and would wipe the values stored
        // below.
        SettingsRegistry::SetUp();
        DeleteBackups();
        StoreEveryKind();
        // 64 different bytes, from 1 up to 63 * 3 + 1 = 190, so that a shift, a cut or a wrong
        // byte in the value put back is noticed.
        std::string colours(64, '\0');
        for (size_t i = 0; i < colours.size(); i++)
            colours[i] = static_cast<char>(i * 3 + 1);
        Raw(L"Appearance", L"CustomColours", REG_BINARY, colours.data(), colours.size());
    }
    void TearDown() override
    {
        DeleteBackups();
        SettingsRegistry::TearDown();
    }
    // Within a key in name order: the order in which Wine lists a key's values.
    const Values file_ = {Dword(L"", L"SearchMode", 3), Dword(L"Appearance", L"A", 9),
                          Sz(L"Appearance", L"Background", L"builtin:glass"), Multi(L"Widgets\\w2", L"Kind", {L"clock"})};
};

TEST_F(SettingsRestore, ReplacesTheScopeAndKeepsWhatAFileCannotHold)
{
    // Taken before the restore, because afterwards the backup is the only place that still holds
    // this state.
    Values before = PlvSettingsFile::Collect();
    std::string colours = RawOf(L"Appearance", L"CustomColours");
    std::wstring backup, error;
    ASSERT_TRUE(PlvSettingsFile::Restore(file_, backup, error)) << Printable(error);
    EXPECT_TRUE(error.empty());
    // Collect gives exactly the file's values: what was in scope but not in the file, such as the
    // Tabs value, is gone.
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(file_));
    // The binary value lies under a key the restore replaces. It survives because it is kept aside
    // as stored and put back, which the kill at CustomColours further down interrupts.
    EXPECT_EQ(RawOf(L"Appearance", L"CustomColours"), colours);
    // Outside the scope: untouched.
    EXPECT_NE(RawOf(L"Dialogs\\addgroup", L"D"), "<absent>");
    EXPECT_NE(RawOf(L"Schedule", L"S"), "<absent>");
    // Theme shares the program key with SearchMode, which the restore replaces. Only the named
    // values of that key may be touched, so the key cannot simply be deleted as a whole.
    DWORD theme = 0, size = 4;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, Program.c_str(), L"Theme", RRF_RT_REG_DWORD, nullptr, &theme, &size),
              ERROR_SUCCESS);
    // The backup holds the state before.
    EXPECT_EQ(backup.rfind(BackupFolder() + L"\\PLV settings before restore ", 0), 0u) << Printable(backup);
    std::wstring text, readError;
    ASSERT_TRUE(PlvSettingsFile::ReadFile(backup, text, readError));
    // Compared as text, so the backup is shown to be an ordinary settings file that the user could
    // restore again.
    EXPECT_EQ(text, PlvSettingsFile::Format(before));
}

// A widget list that puts more widgets on one side than a pane can ever show is refused, counted as the
// menu reads the list (a line it skips shows nothing): by the check every way in makes, by the restore and
// by the merge, with that side's count and the bound, and nothing is written, not even a backup.
TEST_F(SettingsRestore, AWidgetListLongerThanAPaneCanShowIsRefusedWithNothingWritten)
{
    const size_t most = PlvWidgets::MostInPane;
    ASSERT_EQ(most, 1820u);
    // Makes count lines of id, kind and side with tabs between, the ids counting up from first.
    // Callers pass ranges that do not overlap, since a line with an id already used is not
    // counted.
    auto clocks = [](size_t first, size_t count, const wchar_t* side) {
        Texts lines;
        for (size_t i = first; i < first + count; i++)
            lines.push_back(L"w" + std::to_wstring(i) + L"\tclock\t" + side);
        return lines;
    };
    auto joined = [](Texts a, const Texts& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        Texts list;
        std::wstring error; // empty: taken
    };
    // The bound holds for each side by itself: 1820 left and 1820 right, 3640 in all, are taken.
    // Lines the menu skips do not count: W7 is w7 again, as ids are compared without case, and
    // "middle" is no side. So both lists of 1821 lines still put 1820 in the left panel.
    const Case cases[] = {
        {"as many as a pane shows, on each side", joined(clocks(0, most, L"left"), clocks(most, most, L"right")), L""},
        {"one more, whose id is there already", joined(clocks(0, most, L"left"), {L"W7\tcalc\tleft"}), L""},
        {"one more, on no side", joined(clocks(0, most, L"left"), {L"w9999\tclock\tmiddle"}), L""},
        {"one more on the left", clocks(0, most + 1, L"left"),
         L"The file puts 1821 widgets in the left panel, more than a panel can show (1820 at most)."},
        {"one more on the right", joined(clocks(0, 3, L"left"), clocks(3, most + 1, L"right")),
         L"The file puts 1821 widgets in the right panel, more than a panel can show (1820 at most)."},
        {"a hundred thousand", clocks(0, 100000, L"left"),
         L"The file puts 100000 widgets in the left panel, more than a panel can show (1820 at most)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Values file = {Dword(L"", L"SearchMode", 3), Multi(L"Widgets", L"List", c.list)};
        std::wstring error;
        EXPECT_EQ(PlvSettingsFile::WidgetsFit(file, error), c.error.empty());
        EXPECT_EQ(error, c.error);
        // The lists that fit are only checked, not restored; the rest of the loop is about
        // refusals.
        if (c.error.empty())
            continue;
        const std::vector<std::string> before = Describe(PlvSettingsFile::Collect());
        const Texts backups = BackupFiles();
        // Starts filled, as a refused restore must hand back an empty path and not one of an
        // earlier call.
        std::wstring backup = L"left over";
        error.clear();
        EXPECT_FALSE(PlvSettingsFile::Restore(file, backup, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(backup, L"");
        PlvWidgets::DropCaches();
        const PlvSettingsFile::SettingsMergePlan plan = PlvSettingsFile::Differences(file);
        error.clear();
        EXPECT_FALSE(PlvSettingsFile::Merge(plan, {}, backup, error));
        EXPECT_EQ(error, c.error) << "the file's widgets are all new here";
        EXPECT_EQ(Describe(PlvSettingsFile::Collect()), before) << "nothing written";
        EXPECT_EQ(BackupFiles(), backups) << "no backup either";
    }
}

TEST_F(SettingsRestore, AnExportRestoredAfterChangesExportsTheSameBytes)
{
    // The name holds a = and the text a tab, a %, a \r and a \n, so the round trip passes through
    // the escapes. The nine units include the literal's closing NUL and one more is added, so the
    // text is stored with two and must still be exported as one without.
    RawText(L"Menu", L"a=b", REG_SZ, std::wstring(L"\tx=[y%\r\n", 9) + L'\0');
    RawText(L"Groups\\g2", L"Items", REG_MULTI_SZ, std::wstring(L"one\0two\0\0", 9));
    TempFolder folder;
    std::wstring first = folder.Path() + L"\\first.plvset", second = folder.Path() + L"\\second.plvset", error;
    ASSERT_TRUE(PlvSettingsFile::Export(first, error)) << Printable(error);

    // One value changed, one added, one key added and one tree of keys deleted: the restore has to
    // undo each kind of change for the two exports to match.
    Number(L"Appearance", L"A", 99);
    Number(L"Tabs", L"New", 1);
    Number(L"Widgets\\w7", L"Kind", 1);
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, (Program + L"\\Places\\L2").c_str()), ERROR_SUCCESS);

    std::wstring text;
    Values values;
    Texts skipped;
    ASSERT_TRUE(PlvSettingsFile::ReadFile(first, text, error)) << Printable(error);
    ASSERT_TRUE(PlvSettingsFile::Parse(text, values, skipped, error)) << Printable(error);
    EXPECT_TRUE(skipped.empty());
    std::wstring backup;
    ASSERT_TRUE(PlvSettingsFile::Restore(values, backup, error)) << Printable(error);
    ASSERT_TRUE(PlvSettingsFile::Export(second, error)) << Printable(error);
    std::string before = ReadFileBytes(first);
    // Guards the comparison below, which two empty or nearly empty files would pass as well.
    EXPECT_GT(before.size(), 200u);
    EXPECT_EQ(ReadFileBytes(second), before);
}

// Answers true to refuse a write. Background is the third value of file_, so a restore is stopped
// with part of the file written and part not.
bool RefuseThird(const std::wstring& key, const std::wstring& name)
{
    return key == L"Appearance" && name == L"Background";
}

TEST_F(SettingsRestore, ARefusedValuePutsTheSettingsOfBeforeBack)
{
    Values before = PlvSettingsFile::Collect();
    std::string colours = RawOf(L"Appearance", L"CustomColours");
    PlvSettingsFile::SetRefuseWrite(RefuseThird);
    std::wstring backup, error;
    EXPECT_FALSE(PlvSettingsFile::Restore(file_, backup, error));
    // Taken off before the state is looked at. The roll-back has run by then, inside Restore,
    // while the hook was still set.
    PlvSettingsFile::SetRefuseWrite(nullptr);
    EXPECT_EQ(error, L"The registry refused a value (Appearance\\Background): the settings of before were put back.");
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));
    EXPECT_EQ(RawOf(L"Appearance", L"CustomColours"), colours);
    // Background did not exist before, so it must be missing again and not be left empty.
    EXPECT_EQ(RawOf(L"Appearance", L"Background"), "<absent>");
    // The path is given even though the restore failed: the backup was made before the first write
    // and stays.
    EXPECT_FALSE(backup.empty());
}

TEST_F(SettingsRestore, ABackupNeverReplacesAnother)
{
    // Every name of the coming minute is taken already.
    const ULARGE_INTEGER at = MakeBackupFolder();
    // The restore names its backup after the second it runs in, which the test cannot know
    // beforehand. With the names of 60 seconds taken, it meets one that exists whichever second it
    // is.
    for (int second = 0; second < 60; second++) {
        ULARGE_INTEGER then = at;
        // 10000000 steps of 100 nanoseconds are one second.
        then.QuadPart += static_cast<ULONGLONG>(second) * 10000000;
        FILETIME utc = {then.LowPart, then.HighPart}, local = {};
        SYSTEMTIME time = {};
        // The names carry local time, while the clock was read in UTC.
        FileTimeToLocalFileTime(&utc, &local);
        FileTimeToSystemTime(&local, &time);
        wchar_t name[128] = {};
        swprintf(name, 128, L"\\PLV settings before restore %04u-%02u-%02u %02u_%02u_%02u.plvset", time.wYear,
                 time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
        std::wstring path = BackupFolder() + name, writeError;
        ASSERT_TRUE(PlvSettingsFile::WriteUtf8File(L"taken", path, writeError));
    }
    Texts taken = BackupFiles();
    // 60 files mean 60 different names; a repeated one would have replaced a file and left a
    // second uncovered.
    ASSERT_EQ(taken.size(), 60u);
    std::wstring backup, error;
    ASSERT_TRUE(PlvSettingsFile::Restore(file_, backup, error)) << Printable(error);
    // A taken name gets a number in brackets before the extension, and counting starts at 2.
    EXPECT_NE(backup.find(L" (2).plvset"), std::wstring::npos) << Printable(backup);
    EXPECT_TRUE(FileExists(backup));
    // The older ones were pruned to the newest ten; those left still hold what they held.
    Texts after = BackupFiles();
    ASSERT_EQ(after.size(), PlvSettingsFile::BackupsKept);
    for (const std::wstring& name : after) {
        if (BackupFolder() + L"\\" + name == backup)
            continue;
        // Each file left must still hold its own text, which shows that the restore wrote over
        // none of them.
        EXPECT_EQ(ReadFileBytes(BackupFolder() + L"\\" + name), "\xEF\xBB\xBFtaken") << Printable(name);
    }
}

// Backups of a day each, from the oldest; the folder also holds files that are not backups.
TEST_F(SettingsRestore, OnlyTheNewestTenBackupsAreKept)
{
    const ULARGE_INTEGER at = MakeBackupFolder();
    // 24 * 3600 seconds times 10000000 steps, or 864000000000 for a day.
    const ULONGLONG day = 24ull * 3600 * 10000000;
    for (int age = 12; age >= 1; age--) {
        // The names run against the ages: the pruning goes by when a backup was written.
        wchar_t name[96] = {};
        // The age is also the day in the name: the oldest file, of 12 days, has the latest date,
        // 2020-01-12. Pruning by name would therefore keep the wrong ones.
        swprintf(name, 96, L"\\PLV settings before restore 2020-01-%02d 10_00_00.plvset", age);
        std::wstring path = BackupFolder() + name, writeError;
        ASSERT_TRUE(PlvSettingsFile::WriteUtf8File(L"old " + std::to_wstring(age), path, writeError));
        ULARGE_INTEGER then = at;
        then.QuadPart -= static_cast<ULONGLONG>(age) * day;
        FILETIME written = {then.LowPart, then.HighPart};
        HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Only the time of the last write is set; the null pointers leave the times of creation
        // and access alone. It comes after the text is written, as writing would set the time to
        // now.
        ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
        CloseHandle(file);
    }
    std::wstring mine = BackupFolder() + L"\\my own copy.plvset", error;
    ASSERT_TRUE(PlvSettingsFile::WriteUtf8File(L"mine", mine, error));

    std::wstring backup;
    ASSERT_TRUE(PlvSettingsFile::Restore(file_, backup, error)) << Printable(error);
    Texts expected;
    // Twelve old backups and the new one make 13, of which ten stay: the new one and the ages 1 to
    // 9. Ages 10, 11 and 12 go. The file with a name of its own is neither counted nor deleted, so
    // eleven files are expected.
    for (int age = 9; age >= 1; age--) {
        wchar_t name[96] = {};
        swprintf(name, 96, L"PLV settings before restore 2020-01-%02d 10_00_00.plvset", age);
        expected.push_back(name);
    }
    // Cuts off the folder and the backslash after it, as BackupFiles gives bare names.
    expected.push_back(backup.substr(BackupFolder().size() + 1));
    expected.push_back(L"my own copy.plvset");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(BackupFiles(), expected);
    DeleteFileW(mine.c_str());
}

// Stands for the process being killed: thrown from the registry's write seam, it leaves every
// later step of the restore or merge undone, as a kill between two writes does.
struct Killed {};
// The value to stop at, as key\name; one of the program key starts with the backslash, as in
// "\SearchMode". It stands outside KillBefore because the hook is a plain function and can carry
// nothing with it.
std::wstring killAt;
// Throws instead of answering true. A refusal would make Restore roll back by itself, while the
// exception skips that and leaves the half-done state and its record for RecoverUnfinished. For
// other values it answers false and the write goes on.
bool KillBefore(const std::wstring& key, const std::wstring& name)
{
    if (key + L"\\" + name == killAt)
        throw Killed{};
    return false;
}

const wchar_t RestoreCutOff[] = L"A restore of the settings was cut off before it ended. The settings from before it "
                                L"were put back from its backup \"%1\".";

TEST_F(SettingsRestore, ARestoreKilledBetweenItsWritesIsRolledBackAtTheNextStart)
{
    const Values before = PlvSettingsFile::Collect();
    const std::string colours = RawOf(L"Appearance", L"CustomColours");
    // Killed before the first value of the file, before a later one, and before the value a file
    // cannot hold is put back.
    for (const wchar_t* at : {L"\\SearchMode", L"Appearance\\Background", L"Appearance\\CustomColours"}) {
        SCOPED_TRACE(Printable(at));
        killAt = at;
        PlvSettingsFile::SetRefuseWrite(KillBefore);
        std::wstring backup, error;
        bool killed = false;
        try {
            (void)PlvSettingsFile::Restore(file_, backup, error);
        } catch (const Killed&) {
            // The backup's path was handed out before the first value was written, so it is known
            // here although Restore did not return.
            killed = true;
        }
        // Taken off before the recovery, so that nothing can stop the roll-back.
        PlvSettingsFile::SetRefuseWrite(nullptr);
        ASSERT_TRUE(killed);
        // Makes sure the kill left a changed state; without this the roll-back would be tested on
        // settings that need none.
        EXPECT_NE(Describe(PlvSettingsFile::Collect()), Describe(before)); // what the kill left

        std::wstring message;
        // True means there is something to tell, with the text in message. The loop needs the
        // roll-back to be complete, because the next kill starts from the state it leaves.
        ASSERT_TRUE(PlvSettingsFile::RecoverUnfinished(message));
        ASSERT_TRUE(FileExists(backup)) << Printable(backup);
        std::wstring expected = RestoreCutOff;
        expected.replace(expected.find(L"%1"), 2, backup);
        EXPECT_EQ(message, expected);
        EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));
        EXPECT_EQ(RawOf(L"Appearance", L"CustomColours"), colours);
        // Told once: the record is gone with the roll-back.
        EXPECT_FALSE(PlvSettingsFile::RecoverUnfinished(message));
        EXPECT_TRUE(message.empty());
        EXPECT_EQ(RawOf(L"RestoreUnderWay", L"Backup"), "<absent>");
    }
    // A restore that ended leaves no record, nor does one the registry refused.
    std::wstring backup, error, message;
    ASSERT_TRUE(PlvSettingsFile::Restore(file_, backup, error)) << Printable(error);
    EXPECT_FALSE(PlvSettingsFile::RecoverUnfinished(message));
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(file_));
}

// The restore of the fixture's file killed before its Background value: the settings it left.
Values KilledHalfWay(const Values& file, std::wstring& backup)
{
    // The third of file_'s four values, so the change stops part of the way through. The record
    // and the backup stay behind, and the callers go on from there.
    killAt = L"Appearance\\Background";
    PlvSettingsFile::SetRefuseWrite(KillBefore);
    std::wstring error;
    EXPECT_THROW((void)PlvSettingsFile::Restore(file, backup, error), Killed);
    PlvSettingsFile::SetRefuseWrite(nullptr);
    return PlvSettingsFile::Collect();
}

// Another copy of this program that made the record of the change under way; ended when the test
// says so, or at its end.
class OtherCopy {
public:
    bool MadeTheRecord()
    {
        // Without a process there is nothing to stamp; the caller asserts the result, so the test
        // stops here rather than going on with a wrong record.
        if (!copy_.Process())
            return false;
        // Replaces only who made the record; its backup path stays as the killed restore left it.
        // The NUL is added because RawText stores just the units it is given.
        RawText(L"RestoreUnderWay", L"Process", REG_SZ, PlvSettingsFile::ProcessStamp(copy_.Process()) + L'\0');
        return true;
    }
    void End() { (void)copy_.End(); } // a copy that never started has nothing to end

private:
    // Started when the object is made and held before its first instruction, so it counts as
    // running yet touches neither the settings nor the record.
    IdleCopy copy_;
};

TEST_F(SettingsRestore, ARecordOfAProcessStillRunningIsLeftAlone)
{
    const Values before = PlvSettingsFile::Collect();
    std::wstring backup, message;
    const Values left = KilledHalfWay(file_, backup);

    // Must come after the killed restore: MadeTheRecord only changes the maker of a record that
    // exists, and with a running maker in place the restore would be refused.
    OtherCopy other;
    ASSERT_TRUE(other.MadeTheRecord());
    EXPECT_FALSE(PlvSettingsFile::RecoverUnfinished(message));
    // A change still under way is no news for the user, so there is no text, and the half-done
    // settings stay for the process that is at work on them.
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(left));

    // Ended, it is a change cut off like any other.
    other.End();
    EXPECT_TRUE(PlvSettingsFile::RecoverUnfinished(message));
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));
}

// No change removes or writes over another's record: while the process that made it runs, a restore, a
// merge and a start of a change are refused with their own text, and the record and the settings stay.
// Once it has ended, the first to take the lock puts the settings of before back and says so, and its
// caller begins again.
TEST_F(SettingsRestore, AChangeNeverRemovesTheRecordOfAnother)
{
    const Values before = PlvSettingsFile::Collect();
    std::wstring backup;
    const Values left = KilledHalfWay(file_, backup);
    OtherCopy other;
    ASSERT_TRUE(other.MadeTheRecord());
    // Maker and backup path in one text, compared again after the refusals: a refused change may
    // alter neither.
    const std::string record = RawOf(L"RestoreUnderWay", L"Process") + RawOf(L"RestoreUnderWay", L"Backup");

    const std::wstring underWay = L"Another change of the TAVIK Start Menu settings is under way; nothing was "
                                  L"changed. Try again when it has ended.";
    std::wstring error, newBackup = L"x";
    EXPECT_FALSE(PlvSettingsFile::Restore(file_, newBackup, error));
    EXPECT_EQ(error, underWay);
    EXPECT_TRUE(newBackup.empty());
    error.clear();
    EXPECT_FALSE(PlvSettingsFile::Merge(PlvSettingsFile::Differences(file_), {}, newBackup, error));
    EXPECT_EQ(error, underWay);
    PlvSettingsFile::ChangeLock lock;
    // The 0 is the time to wait, so the refusal comes at once.
    EXPECT_FALSE(lock.Take(0, error));
    EXPECT_EQ(error, underWay);
    EXPECT_EQ(RawOf(L"RestoreUnderWay", L"Process") + RawOf(L"RestoreUnderWay", L"Backup"), record);
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(left));

    other.End();
    // Take fails even though the maker has ended. It rolled the settings back, so a change planned
    // on the state of before would now rest on stale values; the caller has to look again and take
    // the lock anew.
    EXPECT_FALSE(lock.Take(0, error));
    std::wstring expected = RestoreCutOff;
    expected.replace(expected.find(L"%1"), 2, backup);
    EXPECT_EQ(error, expected + L"\n\nNothing else was changed; try again.");
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));
    EXPECT_EQ(RawOf(L"RestoreUnderWay", L"Backup"), "<absent>");
    // The record went with the roll-back, so the same lock object can now be taken, and the
    // restore below runs within its hold.
    ASSERT_TRUE(lock.Take(0, error)) << Printable(error);
    ASSERT_TRUE(PlvSettingsFile::Restore(file_, newBackup, error)) << Printable(error);
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(file_));
}

// One change at a time: the thread that holds the lock takes it again for the restore it plans, while
// another thread is refused at once or waits for it; what the other thread would restore is refused
// with nothing changed.
TEST_F(SettingsRestore, OneChangeHoldsTheLockAtATime)
{
    const std::wstring underWay = L"Another change of the TAVIK Start Menu settings is under way; nothing was "
                                  L"changed. Try again when it has ended.";
    PlvSettingsFile::ChangeLock mine;
    std::wstring error;
    ASSERT_TRUE(mine.Take(0, error)) << Printable(error);
    const Values before = PlvSettingsFile::Collect();

    // Atomic because both threads use them without another order between them. The plain variables
    // below are written before the event is set and read after the wait for it.
    std::atomic<bool> refusedAtOnce{false}, released{false}, tookAfterRelease{false};
    std::wstring otherError, otherBackup = L"x";
    bool otherRestored = true;
    // A manual-reset event that starts unset: once the other thread has set it, it stays so.
    HANDLE tried = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PlvSync::Thread other([&] {
        otherRestored = PlvSettingsFile::Restore(file_, otherBackup, otherError);
        PlvSettingsFile::ChangeLock theirs;
        // A string of its own, hiding the outer one, so that the two threads do not write to the
        // same error.
        std::wstring error;
        refusedAtOnce = !theirs.Take(0, error) && error == underWay;
        SetEvent(tried);
        // Waits up to 30 seconds for the lock. The test of released then shows that the lock came
        // after this thread let go of it and not during its hold.
        tookAfterRelease = theirs.Take(30000, error) && released;
    });
    ASSERT_EQ(WaitForSingleObject(tried, 30000), WAIT_OBJECT_0);
    EXPECT_FALSE(otherRestored);
    EXPECT_EQ(otherError, underWay);
    EXPECT_TRUE(otherBackup.empty());
    EXPECT_TRUE(refusedAtOnce);
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));

    // This thread's own restore nests in its hold.
    std::wstring backup;
    ASSERT_TRUE(PlvSettingsFile::Restore(file_, backup, error)) << Printable(error);
    // Set before the release: in the other order the waiting thread could take the lock and still
    // read false.
    released = true;
    mine.Release();
    // Joined before tookAfterRelease is read, and before the locals the thread uses by reference
    // go away.
    other.join();
    CloseHandle(tried);
    EXPECT_TRUE(tookAfterRelease);
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(file_));
}

// A lock that is no file the program can open (a folder in its place) refuses every change until
// the user removes it: the refusal names it whole and says what to do, in the language in use.
TEST_F(SettingsRestore, ALockThatCannotBeOpenedIsNamedWithWhatToDo)
{
    // Removes the folder in its destructor, so that an ASSERT that leaves the test early does not
    // keep later changes locked out. Once the test has removed the folder itself, RemoveDirectoryW
    // finds none to remove and does nothing.
    struct FolderInItsPlace {
        std::wstring path = PlvSettingsFile::LocalDataFolder() + L"\\Settings.lock";
        ~FolderInItsPlace() { RemoveDirectoryW(path.c_str()); }
    } lock;
    // A folder cannot be made while a file has its name, so the lock file goes first. Its absence
    // is no error here.
    DeleteFileW(lock.path.c_str()); // the file an earlier change left, not held
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, lock.path.c_str(), nullptr), ERROR_SUCCESS) << Printable(lock.path);
    const Values before = PlvSettingsFile::Collect();
    const std::wstring quoted = L"\"" + lock.path + L"\"";
    // Windows error 5 is "access denied", which opening a folder as if it were a file gives. The
    // path stands twice in each text: once to say what failed and once in what to do about it.
    struct Case {
        const wchar_t* language;
        std::wstring said;
    } cases[] = {
        {L"en", L"The settings could not be locked for the change: the lock file " + quoted +
                    L" could not be opened or made (Windows error 5); nothing was changed. If no other change of "
                    L"the TAVIK Start Menu settings is under way, remove " + quoted + L" and try again."},
        {L"de", L"Die Einstellungen konnten für die Änderung nicht gesperrt werden: Die Sperrdatei " + quoted +
                    L" konnte nicht geöffnet oder erstellt werden (Windows-Fehler 5); es wurde nichts geändert. Wenn "
                    L"keine andere Änderung der Einstellungen von TAVIK Start Menu läuft, entfernen Sie " + quoted +
                    L" und versuchen Sie es erneut."},
    };
    // Kept so that the language can be put back after the loop. The checks in the loop are EXPECTs
    // and do not leave the test, so that line is reached.
    const int language = PlvLang::Current();
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.language));
        PlvLang::UseForTests(static_cast<unsigned>(PlvLang::IndexOfCode(c.language)));
        std::wstring error, backup = L"x";
        EXPECT_FALSE(PlvSettingsFile::Restore(file_, backup, error));
        EXPECT_EQ(error, c.said);
        EXPECT_TRUE(backup.empty());
        error.clear();
        EXPECT_FALSE(PlvSettingsFile::Merge(PlvSettingsFile::Differences(file_), {}, backup, error));
        EXPECT_EQ(error, c.said);
        PlvSettingsFile::ChangeLock taken; // the settings window's OK and the command line take it so
        EXPECT_FALSE(taken.Take(0, error));
        EXPECT_EQ(error, c.said);
    }
    PlvLang::UseForTests(static_cast<unsigned>(language));
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));

    ASSERT_TRUE(RemoveDirectoryW(lock.path.c_str()));
    std::wstring error, backup;
    // With the folder gone the same restore succeeds: the refusals left nothing behind that would
    // block it.
    EXPECT_TRUE(PlvSettingsFile::Restore(file_, backup, error)) << Printable(error);
}

TEST_F(SettingsRestore, AnUnreadableBackupIsToldAndTheRecordGoes)
{
    std::wstring backup, message;
    const Values left = KilledHalfWay(file_, backup);
    // The record still names this file, so the recovery finds a change cut off but no state to go
    // back to.
    ASSERT_TRUE(DeleteFileW(backup.c_str()));

    // True although nothing was put back, as there is still something to tell. The record is
    // dropped all the same; otherwise each start would report the same lost backup again.
    ASSERT_TRUE(PlvSettingsFile::RecoverUnfinished(message));
    EXPECT_EQ(message, L"A restore or merge of the settings was cut off before it ended, and its backup could not be "
                       L"read: \"" + backup + L"\" could not be opened.\n\nThe settings stay as it left them.");
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(left));
    EXPECT_FALSE(PlvSettingsFile::RecoverUnfinished(message));
}

TEST_F(SettingsRegistry, PlacesOnNoMonitorAreFittedOntoThePrimary)
{
    // One screen of 1920 by 1080 whose work area ends at 1040, the lowest 40 rows being kept free.
    // The centring below is counted in the work area.
    PlvTestScreens::FakeDesktop desktop({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}});
    struct Case {
        const char* what;
        int left, top, width, height;
        bool hasHeight;
        // A RECT only for its four numbers: right holds the width and bottom the height.
        RECT expected; // left, top, width, height
    };
    // A window wholly off the screen is cut to the work area and centred. The first goes from 3000
    // to 1920 wide, at left 0 and top (1040 - 500) / 2 = 270; the second to (1920 - 400) / 2 = 760
    // and (1040 - 300) / 2 = 370. Column 1919 is the last of the screen, so a window showing just
    // that one is left where it is. Without a height the place is not whole and is not touched.
    const Case cases[] = {
        {"far right, too wide", 5000, 100, 3000, 500, true, {0, 270, 1920, 500}},
        {"below, fitting", 100, 2000, 400, 300, true, {760, 370, 400, 300}},
        {"one pixel on the screen", 1919, 500, 400, 300, true, {1919, 500, 400, 300}},
        {"no height", 5000, 100, 400, 300, false, {5000, 100, 400, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed in each round: the Height of the case before would otherwise complete the place
        // that is meant to lack one.
        ResetProgramKey();
        Number(L"Float", L"Left", static_cast<DWORD>(c.left));
        Number(L"Float", L"Top", static_cast<DWORD>(c.top));
        Number(L"Float", L"Width", static_cast<DWORD>(c.width));
        if (c.hasHeight)
            Number(L"Float", L"Height", static_cast<DWORD>(c.height));
        PlvSettingsFile::FitWindowPlaces(desktop);
        // A missing value reads as 0, which is what the case without a height expects and shows
        // that none was added.
        auto read = [](const wchar_t* name) {
            DWORD value = 0, size = 4;
            RegGetValueW(HKEY_CURRENT_USER, (Program + L"\\Float").c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                         &size);
            return static_cast<int>(value);
        };
        EXPECT_EQ(read(L"Left"), c.expected.left);
        EXPECT_EQ(read(L"Top"), c.expected.top);
        EXPECT_EQ(read(L"Width"), c.expected.right);
        EXPECT_EQ(read(L"Height"), c.expected.bottom);
    }
}

using FileTypes = std::vector<std::pair<std::wstring, std::wstring>>;
const FileTypes SettingsTypes = {{L"TAVIK Start Menu settings (*.plvset)", L"*.plvset"}, {L"All files (*.*)", L"*.*"}};
// What the system's file dialogs return from Show when the user cancels.
const HRESULT Cancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// Runs the pickers against a scripted dialog in place of the system's. What PickRestoreFile and
// PickExportFile ask for is then read from the fields of dialog_, and the place they keep is read
// back from the registry, which the base resets.
class SettingsPickers : public SettingsRegistry {
protected:
    void SetUp() override
    {
        SettingsRegistry::SetUp();
        // CoInitializeEx also succeeds when COM was started on this thread before, and each
        // success needs its own CoUninitialize. After a failure there must be none, hence the
        // flag.
        comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        file_ = folder_.Path() + L"\\saved.plvset";
        HANDLE handle = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(handle);
        dialog_.options = 0x4; // what the dialog had is kept
        dialog_.resultPath = file_;
    }
    void TearDown() override
    {
        // The makers given in the tests refer to dialog_, which goes away with the fixture, so
        // they are taken off first.
        PlvDialogs::SetPickerMakerForTests({});
        PlvDialogs::SetSavePickerMakerForTests({});
        if (comStarted_)
            CoUninitialize();
        SettingsRegistry::TearDown();
    }
    // Show moves to the temporary folder and ends with the result.
    void ShowEnds(HRESULT result)
    {
        // The result is captured by value because the script runs later, when the picker shows the
        // dialog and this call has returned.
        dialog_.script = [this, result](PlvTestSupport::FakeDialog& d) {
            d.RaiseFolder(folder_.Path());
            return result;
        };
    }
    TempFolder folder_;
    std::wstring file_;
    PlvTestSupport::FakeDialog dialog_;
    bool comStarted_ = false;
};

TEST_F(SettingsPickers, RestoreAsksForAnExistingSettingsFile)
{
    PlvDialogs::SetPickerMakerForTests([&](IFileOpenDialog** made) {
        *made = &dialog_;
        return S_OK;
    });
    for (HRESULT shown : {S_OK, Cancelled}) {
        SCOPED_TRACE(shown);
        ShowEnds(shown);
        // A cancelled picker must leave the caller's path as it was, not empty it.
        std::wstring path = L"untouched";
        EXPECT_EQ(PlvSettingsFile::PickRestoreFile(nullptr, L"Restore Settings (Merge)", path), shown == S_OK);
        EXPECT_EQ(path, shown == S_OK ? file_ : L"untouched");
        // The flags are added to the 0x4 the dialog already had; setting them alone would lose it.
        EXPECT_EQ(dialog_.options, 0x4u | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
        EXPECT_EQ(dialog_.title, L"Restore Settings (Merge)");
        EXPECT_EQ(dialog_.fileTypes, SettingsTypes);
        // Shown under its own name: it reopens where it was.
        EXPECT_EQ(PlvDialogs::ReadPickerPlace(L"SettingsRestore").folder, folder_.Path());
        // Back to the starting value, so that flags left from the first round cannot stand in for
        // ones the second fails to set.
        dialog_.options = 0x4;
    }
    // When no dialog can be made at all, the picker answers false, as for a cancel.
    PlvDialogs::SetPickerMakerForTests([](IFileOpenDialog**) { return E_FAIL; });
    std::wstring path;
    EXPECT_FALSE(PlvSettingsFile::PickRestoreFile(nullptr, L"Restore Settings (Merge)", path));
}

TEST_F(SettingsPickers, ExportProposesTodaysName)
{
    // A day with one-digit month and day, as the name must pad both with zeros: 2025-03-05. The
    // names then sort by date.
    SYSTEMTIME day = {};
    day.wYear = 2025;
    day.wMonth = 3;
    day.wDay = 5;
    EXPECT_EQ(PlvSettingsFile::ExportFileName(day), L"PLV settings 2025-03-05.plvset");

    PlvDialogs::SetSavePickerMakerForTests([&](IFileSaveDialog** made) {
        *made = &dialog_;
        return S_OK;
    });
    ShowEnds(S_OK);
    SYSTEMTIME today = {};
    // The local date, since the proposed name is meant to be today's for the user.
    GetLocalTime(&today);
    wchar_t name[64] = {};
    swprintf(name, 64, L"PLV settings %04u-%02u-%02u.plvset", today.wYear, today.wMonth, today.wDay);
    std::wstring path;
    EXPECT_TRUE(PlvSettingsFile::PickExportFile(nullptr, path));
    EXPECT_EQ(path, file_);
    // The prompt about replacing a file belongs to the dialog. Export itself replaces a file
    // without asking.
    EXPECT_EQ(dialog_.options, 0x4u | FOS_OVERWRITEPROMPT | FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM);
    EXPECT_EQ(dialog_.title, L"Export TAVIK Start Menu Settings");
    EXPECT_EQ(dialog_.fileTypes, SettingsTypes);
    // Without the dot, as the dialog expects it; it is added to a name typed without an extension.
    EXPECT_EQ(dialog_.defaultExtension, L"plvset");
    EXPECT_EQ(dialog_.fileName, name);
    // Kept under another name than the restore's place, so the two pickers each reopen in their
    // own folder.
    EXPECT_EQ(PlvDialogs::ReadPickerPlace(L"SettingsExport").folder, folder_.Path());
}

} // namespace
