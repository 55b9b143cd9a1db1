// The help files beside the executable, the help language and opening them through the shell.
#include "app/Help.h"
#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Sync.h"

#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace PlvTestSupport;

namespace {

const wchar_t SettingsKey[] = L"Software\\TAVIK\\Pilvandor\\Settings";

class HelpTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        PlvHelp::SetFolderForTests(folder_.Path());
        PlvHelp::SetOpenerForTests([this](HWND, const std::wstring& path) {
            opened_.push_back(path);
            return answer_;
        });
    }
    void TearDown() override
    {
        PlvHelp::SetOpenerForTests({});
        PlvHelp::SetFolderForTests(L"");
        ResetProgramKey();
    }
    void Put(const wchar_t* name)
    {
        HANDLE file = CreateFileW((folder_.Path() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    std::wstring In(const wchar_t* name) const { return folder_.Path() + L"\\" + name; }
    static std::wstring Saved()
    {
        std::wstring code;
        return PlvRegistry::ReadString(SettingsKey, L"HelpLanguage", code) ? code : L"<absent>";
    }
    // Runs the action while every "TAVIK Start Menu" box is answered; gives what the boxes said.
    static std::vector<std::wstring> AnsweringBoxes(const std::function<void()>& action)
    {
        std::vector<std::wstring> texts;
        std::atomic<bool> done{false};
        PlvSync::Thread answerer([&] {
            while (!done) {
                PlvMainWindowTest::AnswerBox(texts);
                Sleep(25);
            }
        });
        action();
        done = true;
        answerer.join();
        return texts;
    }

    TempFolder folder_;
    std::vector<std::wstring> opened_;
    INT_PTR answer_ = 42;
};

int Code(const wchar_t* code)
{
    return PlvLang::IndexOfCode(code);
}

TEST_F(HelpTest, PathsFollowTheLanguageCodes)
{
    EXPECT_EQ(PlvHelp::ChmPath(0), In(L"Pilvandor.chm"));
    EXPECT_EQ(PlvHelp::PdfPath(Code(L"fr")), In(L"Pilvandor_fr.pdf"));
    EXPECT_EQ(PlvHelp::ChmPath(Code(L"zh-CN")), In(L"Pilvandor_zh-CN.chm"));
    EXPECT_EQ(PlvHelp::ChmPath(-1), L"");
    EXPECT_EQ(PlvHelp::ChmPath(35), L"");
    // The real folder is the one of the running executable.
    PlvHelp::SetFolderForTests(L"");
    std::wstring exe = BuiltProgram(L"app_tests.exe");
    EXPECT_EQ(PlvHelp::ExeFolder() + L"\\app_tests.exe", exe);
    EXPECT_EQ(PlvHelp::ChmPath(0), PlvHelp::ExeFolder() + L"\\Pilvandor.chm");
}

TEST_F(HelpTest, WhichLanguageOpens)
{
    int fr = Code(L"fr"), de = Code(L"de");
    EXPECT_EQ(PlvHelp::ChmLanguage(-1), -2);
    EXPECT_EQ(PlvHelp::ChmLanguage(fr), -2);
    EXPECT_EQ(PlvHelp::ManualLanguage(), -2);

    Put(L"Pilvandor.chm");
    EXPECT_TRUE(PlvHelp::HasChm(0));
    EXPECT_FALSE(PlvHelp::HasChm(fr));
    EXPECT_EQ(PlvHelp::FindManual(fr, L".chm"), -2);
    EXPECT_EQ(PlvHelp::ChmLanguage(fr), 0); // English stands in
    EXPECT_EQ(PlvHelp::ChmLanguage(-1), 0); // the Windows language has no file of its own here
    Put(L"Pilvandor_fr.chm");
    EXPECT_EQ(PlvHelp::ChmLanguage(fr), fr);

    // A folder of the file's name is no help file.
    ASSERT_TRUE(CreateDirectoryW(In(L"Pilvandor_de.chm").c_str(), nullptr));
    EXPECT_FALSE(PlvHelp::HasChm(de));

    // The saved language's manual, else the automatic choice.
    Put(L"Pilvandor.pdf");
    ASSERT_TRUE(PlvHelp::SaveHelpLanguage(de));
    EXPECT_EQ(PlvHelp::SavedHelpLanguage(), de);
    EXPECT_EQ(PlvHelp::ManualLanguage(), 0);
    Put(L"Pilvandor_de.pdf");
    EXPECT_EQ(PlvHelp::ManualLanguage(), de);

    // Unknown and empty codes are automatic; saving automatic removes the value.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"HelpLanguage", REG_SZ, L"xx", 6), ERROR_SUCCESS);
    EXPECT_EQ(PlvHelp::SavedHelpLanguage(), -1);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"HelpLanguage", REG_SZ, L"", 2), ERROR_SUCCESS);
    EXPECT_EQ(PlvHelp::SavedHelpLanguage(), -1);
    EXPECT_TRUE(PlvHelp::SaveHelpLanguage(-1));
    EXPECT_EQ(Saved(), L"<absent>");
    EXPECT_TRUE(PlvHelp::SaveHelpLanguage(99)); // outside the languages: automatic, already absent
}

TEST_F(HelpTest, OpeningSavesTheChoiceAndOpensWhatIsThere)
{
    // Nothing there: no open, no save, no box.
    std::vector<std::wstring> boxes = AnsweringBoxes([] { PlvHelp::OpenChm(nullptr, Code(L"fr")); });
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(Saved(), L"<absent>");
    EXPECT_TRUE(boxes.empty());
    PlvHelp::OpenManual(nullptr);
    EXPECT_TRUE(opened_.empty());

    // Only English: French is saved all the same and the English file opens.
    Put(L"Pilvandor.chm");
    boxes = AnsweringBoxes([] { PlvHelp::OpenChm(nullptr, Code(L"fr")); });
    EXPECT_EQ(Saved(), L"fr");
    EXPECT_EQ(opened_, std::vector<std::wstring>{In(L"Pilvandor.chm")});
    EXPECT_TRUE(boxes.empty());

    // The automatic choice removes the saved language.
    PlvHelp::OpenChm(nullptr, -1);
    EXPECT_EQ(Saved(), L"<absent>");
    EXPECT_EQ(opened_.size(), 2u);

    // A refused open names the file.
    answer_ = 31;
    boxes = AnsweringBoxes([] { PlvHelp::OpenChm(nullptr, 0); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Could not open the Windows Help file:\n" + In(L"Pilvandor.chm"));
    answer_ = 33;
    Put(L"Pilvandor.pdf");
    boxes = AnsweringBoxes([] { PlvHelp::OpenManual(nullptr); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(opened_.back(), In(L"Pilvandor.pdf"));
}

} // namespace
