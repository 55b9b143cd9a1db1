/*
 * Carries a command from its arguments to its exit code and gives the handlers their shared
 * printing and parsing helpers. Main takes out the output option, sets font size and language, and
 * offers the command word to the ladders. Handlers call Print, which only adds to one buffer in
 * memory; WriteOutput delivers that buffer after the handler has returned. Nothing is therefore
 * seen while a command runs, and its lines are lost if the process ends early.
 */
#include "diagnostics/Commands.h"

#include "appearance/Theme.h"
#include "base/App.h"
#include "base/Lang.h"
#include "base/Screen.h"
#include "base/Text.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace PlvTest {

namespace {

// The whole output of the run, written once when the command has returned.
std::string output;

// Returns false when the output could not be delivered to the file it was asked for.
bool WriteOutput(const wchar_t* path)
{
    if (path) {
        // Binary mode, because Print already ends lines with "\r\n"; text mode would add a second
        // "\r".
        FILE* file = _wfopen(path, L"wb");
        if (!file)
            return false;
        bool written = fwrite(output.data(), 1, output.size(), file) == output.size();
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts too, since buffered data may fail only when it is flushed here.
        return fclose(file) == 0 && written;
    }
    DWORD done = 0;
    HANDLE standard = GetStdHandle(STD_OUTPUT_HANDLE);
    // A GUI program gets no console of its own; a redirected handle (file or pipe) still works,
    // also where attaching to the parent's console fails.
    if (standard && standard != INVALID_HANDLE_VALUE && GetFileType(standard) != FILE_TYPE_UNKNOWN) {
        WriteFile(standard, output.data(), static_cast<DWORD>(output.size()), &done, nullptr);
        return true;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return true; // nobody to show it to: dropped, as a run without a console expects
    // CONOUT$ names the attached console's screen buffer directly, so the unusable standard handle
    // is not needed.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return true;
    WriteFile(console, output.data(), static_cast<DWORD>(output.size()), &done, nullptr);
    CloseHandle(console);
    return true;
}

} // namespace

void Print(const char* format, ...)
{
    // Room for 511 characters and the terminator; a longer line is cut, not split.
    char line[512];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (length < 0)
        length = 0;
    // vsnprintf returns the length the full text would have had, so it may exceed the buffer: for
    // 600 characters, 511 are appended. A formatting error was set to 0 above and gives an empty
    // line.
    output.append(line, static_cast<size_t>(length) < sizeof(line) ? static_cast<size_t>(length) : sizeof(line) - 1);
    output += "\r\n";
}

std::string Ascii(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t unit : text)
        out += unit >= 32 && unit <= 126 ? static_cast<char>(unit) : '?';
    return out;
}

bool ParseInt(const wchar_t* text, int& value)
{
    if (!text || !*text)
        return false;
    wchar_t* end = nullptr;
    // wcstoll skips leading blanks and takes a sign, so " 12" reads; "12 " and "12x" fail because
    // end stops before the terminator.
    long long parsed = wcstoll(text, &end, 10);
    if (end == text || *end != L'\0')
        return false;
    // Too large a number is clamped, not refused: "3000000000" gives 2147483647.
    if (parsed > INT_MAX)
        parsed = INT_MAX;
    else if (parsed < INT_MIN)
        parsed = INT_MIN;
    value = static_cast<int>(parsed);
    return true;
}

// value is also written when a parsed number is refused: "-5" returns false and leaves -5 behind,
// so callers must test the result.
bool ParsePositive(const wchar_t* text, int& value)
{
    return ParseInt(text, value) && value > 0;
}

bool ParseSide(const wchar_t* text, int& value)
{
    return ParsePositive(text, value) && value <= PlvScreen::MaxWindowSide;
}

bool ParseWindowMode(const wchar_t* word, bool& floating)
{
    if (IsWord(word, L"float"))
        floating = true;
    else if (IsWord(word, L"menu"))
        floating = false;
    else
        return false;
    return true;
}

void PrintRect(const char* label, const RECT& rect)
{
    Print("%s=%ld,%ld,%ld,%ld size=%ldx%ld", label, rect.left, rect.top, rect.right, rect.bottom,
          rect.right - rect.left, rect.bottom - rect.top);
}

const char* FrameZoneName(int zone)
{
    // The zone number is the index, so the order is fixed; the three "?" hold places 20 to 22 and
    // keep "ontop" at 23.
    static const char* const Names[] = {"move", "tl", "tr", "bl", "br", "l", "r", "t", "b", "splitv", "splith",
                                        "settings", "help", "file", "tab", "tabplus", "newleft", "lock",
                                        "powertop", "pin", "?", "?", "?", "ontop"};
    if (zone < 0 || zone >= static_cast<int>(std::size(Names)))
        return "?";
    return Names[zone];
}

bool IsWord(const wchar_t* argument, const wchar_t* word)
{
    return argument && PlvText::EqualsNoCase(argument, word);
}

int CmdVersion(Args&)
{
    Print("release=%s", PlvApp::ReleaseText());
    Print("built=%u", PlvApp::BuildNumber());
    Print("rel=%.1f", PlvApp::VersionNumber());
    Print("phase=%s", PlvApp::PhaseText());
    return 0;
}

int Main(int count, wchar_t** arguments)
{
    Args args;
    const wchar_t* outPath = nullptr;
    for (int i = 0; i < count; i++) {
        // The option and its path are removed wherever they stand, and the last pair wins. A
        // trailing -out without a path stays an ordinary argument.
        if (IsWord(arguments[i], L"-out") && i + 1 < count) {
            outPath = arguments[++i];
            continue;
        }
        args.push_back(arguments[i]);
    }

    PlvTheme::SetFontSizeSetting(PlvTheme::ReadFontSize());
    PlvLang::ForceEnglish();

    int exitCode = 2;
    if (args.empty()) {
        exitCode = Usage();
    } else if (IsWord(args.front(), L"help")) {
        // Same text as for wrong usage, but asked for, so the code is 0.
        Usage();
        exitCode = 0;
    } else {
        // The pointer is copied before the erase moves the rest down; a handler's args[0] is the
        // word after the command.
        const wchar_t* word = args.front();
        args.erase(args.begin());
        // The chain stops at the first ladder that returns true, so the order of the calls is the
        // order of precedence.
        if (!DispatchLadder(Ladder::MainFirst, word, args, exitCode) &&
            !DispatchSettingsWindow(word, args, exitCode) && !DispatchCatalogue(word, args, exitCode) &&
            !DispatchLadder(Ladder::MainSecond, word, args, exitCode) && !DispatchLater(word, args, exitCode) &&
            !DispatchWidgets(word, args, exitCode))
            exitCode = Usage();
    }

    // An output file that cannot be written is a failure, not a success with the lines lost;
    // wrong usage keeps its own code.
    if (!WriteOutput(outPath) && exitCode != 2)
        exitCode = 1;
    return exitCode;
}

} // namespace PlvTest
