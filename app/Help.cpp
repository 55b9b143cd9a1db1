// The help files beside the executable and the help language.
#include "app/Help.h"

#include "base/App.h"
#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Settings.h"

#include <shellapi.h>

namespace PlvHelp {

namespace {

const wchar_t HelpLanguageValue[] = L"HelpLanguage";

// An empty opener means that ShellExecuteW is used. The function-local static is built on first
// use, so nothing depends on the order in which globals are constructed.
Opener& TestOpener()
{
    static Opener opener;
    return opener;
}

std::wstring& TestFolder()
{
    static std::wstring folder;
    return folder;
}

bool IsLanguage(int language)
{
    return language >= 0 && language < static_cast<int>(PlvLang::Count());
}

// A file, not a folder of that name.
bool IsPresent(const std::wstring& path)
{
    if (path.empty())
        return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Warn(HWND owner, const std::wstring& text)
{
    MessageBoxW(owner, text.c_str(), PlvApp::ProductName, MB_OK | MB_ICONWARNING);
}

} // namespace

std::wstring ExeFolder()
{
    wchar_t path[520] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, 520);
    // A path that does not fit is cut and the buffer size, 520, comes back as the length; refusing
    // it keeps a cut path from being used.
    if (length == 0 || length >= 520)
        return {};
    std::wstring text(path, length);
    size_t slash = text.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash);
}

std::wstring ManualPath(int language, const wchar_t* extension)
{
    if (!IsLanguage(language))
        return {};
    std::wstring folder = TestFolder().empty() ? ExeFolder() : TestFolder();
    std::wstring name = L"Pilvandor";
    // Index 0 has the plain name; a language whose code is xx gets Pilvandor_xx before the
    // extension.
    if (language != 0)
        name += std::wstring(L"_") + PlvLang::Info(static_cast<unsigned>(language)).code;
    return folder + L"\\" + name + extension;
}

std::wstring ChmPath(int language)
{
    return ManualPath(language, L".chm");
}

std::wstring PdfPath(int language)
{
    return ManualPath(language, L".pdf");
}

bool HasChm(int language)
{
    return IsPresent(ChmPath(language));
}

int FindManual(int language, const wchar_t* extension)
{
    // An explicit language gets no substitute here; ChmLanguage and ManualLanguage each add their
    // own.
    if (language != Automatic)
        return IsPresent(ManualPath(language, extension)) ? language : NoneAvailable;
    int system = PlvLang::SystemLanguage();
    if (IsLanguage(system) && IsPresent(ManualPath(system, extension)))
        return system;
    return IsPresent(ManualPath(0, extension)) ? 0 : NoneAvailable;
}

int ChmLanguage(int language)
{
    int found = FindManual(language, L".chm");
    // English stands in for a chosen language without a file. Automatic needs no second look,
    // because FindManual has already tried English for it.
    if (found == NoneAvailable && language != Automatic)
        return HasChm(0) ? 0 : NoneAvailable;
    return found;
}

int ManualLanguage()
{
    int saved = SavedHelpLanguage();
    int found = FindManual(saved, L".pdf");
    // Unlike the Windows Help, a missing manual falls back to the Windows language first and to
    // English only after that.
    if (found == NoneAvailable && saved != Automatic)
        return FindManual(Automatic, L".pdf");
    return found;
}

int SavedHelpLanguage()
{
    std::wstring code;
    if (!PlvRegistry::ReadString(PlvSettings::SettingsKey, HelpLanguageValue, code) || code.empty())
        return Automatic;
    // A code that matches no language reads as Automatic, but the stored value is left as it is.
    int index = PlvLang::IndexOfCode(code);
    return IsLanguage(index) ? index : Automatic;
}

bool SaveHelpLanguage(int language)
{
    if (IsLanguage(language)) {
        const wchar_t* code = PlvLang::Info(static_cast<unsigned>(language)).code;
        // The size is in bytes and includes the closing zero: a two-letter code takes (2 + 1) * 2
        // = 6.
        return RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, HelpLanguageValue, REG_SZ, code,
                               static_cast<DWORD>((wcslen(code) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, HelpLanguageValue);
    // No Settings key or no value: nothing is saved, which is what automatic means.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

void OpenChm(HWND owner, int language)
{
    int found = FindManual(language, L".chm");
    if (found == NoneAvailable && language != Automatic && HasChm(0))
        found = 0;
    // Leaving before the save keeps the stored language as it was when there is nothing to open.
    if (found == NoneAvailable)
        return;
    // The choice is remembered as made, not as the English file that stands in for it.
    if (!SaveHelpLanguage(IsLanguage(language) ? language : Automatic))
        Warn(owner, PlvLang::Translate(L"The help language could not be saved in the registry."));
    // A failed save only warns, and the help still opens. The path uses the language found, which
    // can differ from the one asked for.
    OpenFile(owner, ChmPath(found), L"Could not open the Windows Help file:\n%1");
}

void OpenManual(HWND owner)
{
    int language = ManualLanguage();
    if (language == NoneAvailable)
        return;
    OpenFile(owner, PdfPath(language), L"Could not open the manual:\n%1");
}

void OpenFile(HWND owner, const std::wstring& path, const wchar_t* message)
{
    // ShellExecuteW returns an HINSTANCE that is really a number, hence the cast; the test opener
    // returns the same kind of number, so one check serves both.
    INT_PTR result = TestOpener()
                         ? TestOpener()(owner, path)
                         : reinterpret_cast<INT_PTR>(
                               ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports failures as values of 32 and less.
    if (result <= 32)
        Warn(owner, PlvLang::Format(message, path));
}

void SetOpenerForTests(Opener opener)
{
    TestOpener() = std::move(opener);
}

void SetFolderForTests(const std::wstring& folder)
{
    TestFolder() = folder;
}

} // namespace PlvHelp
