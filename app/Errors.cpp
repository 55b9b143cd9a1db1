/*
 * Turns a Windows error code into the system's message text.
 */
#include "app/Errors.h"

namespace PlvApp {

std::wstring SystemText(DWORD code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the function stores its own pointer through this argument, hence the
    // cast; LocalFree releases it.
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

} // namespace PlvApp
