#pragma once
// Every text the user sees is written in English in the code and passed through this lookup.
#include <string>

namespace PlvLang {

// The current language's text for an English text; the argument itself when there is no
// translation. Null gives null. The result is never freed by the caller.
const wchar_t* Translate(const wchar_t* english);

// The translation with every "%1", "%2", "%3" replaced by the matching string. Any other "%"
// is copied as it is.
std::wstring Format(const wchar_t* english, const std::wstring& first = {}, const std::wstring& second = {},
                    const std::wstring& third = {});

// English for the rest of the process: the diagnostic command line prints the texts of the code.
void ForceEnglish();

} // namespace PlvLang
