#pragma once
// The system's own words for a Windows error code.
#include <windows.h>

#include <string>

namespace PlvApp {

// FormatMessageW's text for the code in the default language, inserts ignored, as it comes (its
// line break included); empty when the system has none.
std::wstring SystemText(DWORD code);
// The same with the subject put in: the system's texts name the file they are about as "%1" ("%1 is
// not a valid Win32 application."). Other inserts, which no caller could fill, stay as they are.
std::wstring SystemText(DWORD code, const std::wstring& subject);

// The error as the user sees it everywhere: the system's text on one line without its trailing
// full stops, then "(error N)"; "error N" alone when the system has no text.
std::wstring ErrorText(DWORD code);
// Seam of the tests: where the system's text comes from. Null puts back SystemText.
void SetSystemTextForTests(std::wstring (*source)(DWORD code));

} // namespace PlvApp
