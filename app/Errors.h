#pragma once
// The system's own words for a Windows error code.
#include <windows.h>

#include <string>

namespace PlvApp {

// FormatMessageW's text for the code in the default language, inserts ignored, as it comes (its
// line break included); empty when the system has none.
std::wstring SystemText(DWORD code);

} // namespace PlvApp
