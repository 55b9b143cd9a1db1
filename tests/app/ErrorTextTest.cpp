// A Windows error as the user reads it: the system's text on one line, then its number.
#include "app/Errors.h"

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

} // namespace
