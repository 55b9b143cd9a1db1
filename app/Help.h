#pragma once
// The Windows Help files and PDF manuals beside the executable, the help language the user
// chose, and opening them with the shell. Language results are indices of the UI languages,
// Automatic for the same as Windows and NoneAvailable when no file is there.
#include <windows.h>

#include <functional>
#include <string>

namespace PlvHelp {

inline constexpr int Automatic = -1;
inline constexpr int NoneAvailable = -2;

// The executable's folder without a trailing backslash; empty when its path has none.
std::wstring ExeFolder();
// Pilvandor.<ext> for English, Pilvandor_<code>.<ext> for any other language, in the folder of
// the help files; empty for an index outside the languages.
std::wstring ManualPath(int language, const wchar_t* extension);
std::wstring ChmPath(int language);
std::wstring PdfPath(int language);
// That language's own Windows Help file is there.
bool HasChm(int language);
// The language whose file opens: an index when its file is there; for Automatic the Windows
// language when its file is there, else English when that is; else NoneAvailable.
int FindManual(int language, const wchar_t* extension);
// The same for the Windows Help, where a language without its own file falls back to English.
int ChmLanguage(int language);
// The manual that opens for the saved help language, or for the automatic choice when the saved
// language has none.
int ManualLanguage();

// Settings\HelpLanguage as an index; Automatic when absent, empty or unknown.
int SavedHelpLanguage();
// Writes the code, or removes the value for Automatic (any index outside the languages).
[[nodiscard]] bool SaveHelpLanguage(int language);

// Opens the Windows Help of the language (or the English one in its place) and remembers the
// language asked for; nothing happens when no help file is there.
void OpenChm(HWND owner, int language);
// Opens the manual of ManualLanguage; nothing when there is none.
void OpenManual(HWND owner);
// Opens the file with the shell; a refusal is reported with the English message, the path for %1.
void OpenFile(HWND owner, const std::wstring& path, const wchar_t* message);

// Seams of the tests: the shell's open (ShellExecuteW's result), and the folder of the help
// files. Empty puts back the real ones.
using Opener = std::function<INT_PTR(HWND owner, const std::wstring& path)>;
void SetOpenerForTests(Opener opener);
void SetFolderForTests(const std::wstring& folder);

} // namespace PlvHelp
