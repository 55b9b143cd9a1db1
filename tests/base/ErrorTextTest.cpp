// A Windows error as the user reads it: the system's text on one line, then its number.
#include "base/Errors.h"

#include <gtest/gtest.h>

namespace {

std::wstring Canned(DWORD code)
{
    switch (code) {
    case 5:
        return L"Access is denied.\r\n";
    case 7:
        return L"One.\r\nTwo. \r\n";
    default:
        return L"";
    }
}

TEST(ErrorText, JoinsTheSystemTextAndTheNumber)
{
    PlvApp::SetSystemTextForTests(Canned);
    EXPECT_EQ(PlvApp::ErrorText(5), L"Access is denied (error 5)");
    EXPECT_EQ(PlvApp::ErrorText(7), L"One.  Two (error 7)");
    EXPECT_EQ(PlvApp::ErrorText(12345), L"error 12345");
    PlvApp::SetSystemTextForTests(nullptr);
    // The real text of a common code keeps no line break.
    const std::wstring real = PlvApp::ErrorText(2);
    EXPECT_EQ(real.find_first_of(L"\r\n"), std::wstring::npos);
    EXPECT_EQ(real.substr(real.size() - 9), L"(error 2)");
}

// The system's texts name their file as "%1": the subject is put in, and only there.
TEST(ErrorText, TheSubjectTakesThePlaceOfTheFirstInsert)
{
    const std::wstring path = L"C:\\Tools\\100% broken %1.exe";
    const std::wstring raw = PlvApp::SystemText(ERROR_BAD_EXE_FORMAT);
    ASSERT_NE(raw.find(L"%1"), std::wstring::npos) << "the system's own text names its file";
    const std::wstring text = PlvApp::SystemText(ERROR_BAD_EXE_FORMAT, path);
    EXPECT_NE(text.find(path), std::wstring::npos);
    EXPECT_EQ(text.size(), raw.size() - 2 + path.size()) << "one insert, replaced once, the path's own %1 kept";
    // A code without inserts comes back as it is; one without a text stays empty.
    EXPECT_EQ(PlvApp::SystemText(ERROR_ACCESS_DENIED, path), PlvApp::SystemText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(PlvApp::SystemText(0xE0001234u, path), L"");
}

} // namespace

