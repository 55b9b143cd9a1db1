/*
 * Turns Windows error codes into readable text. SystemText fetches the system's message, and its
 * second form replaces "%1" with a subject. ErrorText tidies the message into one line and adds
 * the number, taking it from the function given to SetSystemTextForTests while one is set.
 */
#include "base/Errors.h"

#include "base/Lang.h"

namespace PlvApp {

std::wstring SystemText(DWORD code)
{
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                      FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result;
    if (length != 0 && text)
        result.assign(text, length);
    if (text)
        LocalFree(text);
    return result;
}

std::wstring SystemText(DWORD code, const std::wstring& subject)
{
    // FormatMessageW could fill the inserts itself, but it reads as many arguments as the text names:
    // a text with a "%2" would read past the one given.
    std::wstring text = SystemText(code);
    for (size_t at = text.find(L"%1"); at != std::wstring::npos; at = text.find(L"%1", at)) {
        if (at + 2 < text.size() && text[at + 2] >= L'0' && text[at + 2] <= L'9') { // "%10" and up
            at += 2;
            continue;
        }
        text.replace(at, 2, subject);
        // Continues behind the inserted subject: a file named "a%1.exe" would otherwise be
        // expanded again without end.
        at += subject.size();
    }
    return text;
}

namespace {

std::wstring (*textSource)(DWORD) = nullptr;

} // namespace

void SetSystemTextForTests(std::wstring (*source)(DWORD))
{
    textSource = source;
}

std::wstring ErrorText(DWORD code)
{
    std::wstring text = textSource ? textSource(code) : SystemText(code);
    for (wchar_t& c : text) {
        if (c == L'\r' || c == L'\n')
            c = L' ';
    }
    // For code 5, "Access is denied.\r\n" has become "Access is denied." plus two spaces; this
    // leaves "Access is denied", and the result is "Access is denied (error 5)".
    while (!text.empty() && (text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    const std::wstring number = PlvLang::Format(L"error %1", std::to_wstring(code));
    return text.empty() ? number : text + L" (" + number + L")";
}

} // namespace PlvApp
