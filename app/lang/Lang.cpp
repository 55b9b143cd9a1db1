#include "app/lang/Lang.h"

#include <atomic>

namespace PlvLang {

namespace {

// -2 until decided; 0 is English. The language tables come with their own change; until then
// every language shows the English text, as it does for a text its table lacks.
std::atomic<int> current{-2};

} // namespace

const wchar_t* Translate(const wchar_t* english)
{
    return english;
}

std::wstring Format(const wchar_t* english, const std::wstring& first, const std::wstring& second,
                    const std::wstring& third)
{
    const wchar_t* text = Translate(english);
    if (!text)
        return {};
    std::wstring out;
    out.reserve(wcslen(text) + first.size() + second.size() + third.size());
    for (const wchar_t* at = text; *at; at++) {
        if (at[0] == L'%' && at[1] >= L'1' && at[1] <= L'3') {
            out += at[1] == L'1' ? first : at[1] == L'2' ? second : third;
            at++;
        } else {
            out += *at;
        }
    }
    return out;
}

void ForceEnglish()
{
    current = 0;
}

} // namespace PlvLang
