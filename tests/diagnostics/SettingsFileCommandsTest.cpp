// -test settingsfile export: the settings scope written to a file, and a file that cannot be written.
#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

const std::wstring Program = L"Software\\TAVIK\\Pilvandor";

void Number(const wchar_t* key, const wchar_t* name, DWORD value)
{
    std::wstring full = key[0] ? Program + L"\\" + key : Program;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, full.c_str(), name, REG_DWORD, &value, 4), ERROR_SUCCESS);
}

// The file's lines without their CR LF; fails when a line lacks its CR LF.
std::vector<std::string> FileLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF: " << bytes.substr(at);
        if (end == std::string::npos)
            break;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

class SettingsFileCommand : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
    TempFolder folder_;
};

TEST_F(SettingsFileCommand, ExportWritesTheScopeOnly)
{
    Number(L"", L"SearchMode", 2);
    Number(L"", L"Theme", 1);
    Number(L"Settings", L"ColumnLines", 1);
    Number(L"Programs\\Groups\\4", L"Order", 3);
    Number(L"Dialogs\\addgroup", L"X", 5);
    Number(L"Schedule", L"S", 5);
    Number(L"Hotkeys", L"H", 5);
    std::wstring path = folder_.Path() + L"\\out.plvset";
    std::vector<std::string> lines = RunTest(L"settingsfile export \"" + path + L"\"", 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"result=exported values=3 error="}));
    std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0);
    EXPECT_EQ(FileLines(bytes.substr(3)),
              (std::vector<std::string>{"TAVIK Start Menu settings", "format=1", "[]", "SearchMode=dword:2", "[Settings]",
                                        "ColumnLines=dword:1", "[Programs\\Groups\\4]", "Order=dword:3"}));
}

TEST_F(SettingsFileCommand, ExportOfNothingAndToAMissingFolder)
{
    std::wstring path = folder_.Path() + L"\\empty.plvset";
    EXPECT_EQ(RunTest(L"settingsfile export \"" + path + L"\"", 0),
              (std::vector<std::string>{"result=exported values=0 error="}));
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBFTAVIK Start Menu settings\r\nformat=1\r\n");

    std::wstring lost = folder_.Path() + L"\\missing\\out.plvset";
    EXPECT_EQ(RunTest(L"settingsfile export \"" + lost + L"\"", 1),
              (std::vector<std::string>{"result=refused values=0 error=\"" + Printable(lost) + "\" could not be written."}));
    EXPECT_FALSE(FileExists(lost + L".tmp"));
}

} // namespace
