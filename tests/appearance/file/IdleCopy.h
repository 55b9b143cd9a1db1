#pragma once
// Another copy of this test program, held before its first instruction: a process of the program
// that runs, for as long as the test says, to the process list and to a process stamp.
#include "Support.h"

#include <windows.h>

#include <string>

namespace PlvSettingsTest {

inline std::wstring ThisProgram()
{
    wchar_t self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::wstring(self, length);
}

class IdleCopy : public PlvTestSupport::Background {
public:
    IdleCopy() : Background(ThisProgram(), L"--gtest_list_tests", CREATE_SUSPENDED) {}
};

} // namespace PlvSettingsTest
