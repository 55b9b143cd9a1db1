/*
 * Carries out the program's setup actions from words on a command line and writes each such run to
 * a log file. Control goes from Run, which sets up COM and finds the program's own path, to
 * RunAction, which picks the action by its first word, and then to the log. Actions report through
 * a shared list of messages and an exit code: 0 for done, 1 for failed, 2 for words that fit no
 * action. The settings window uses the same autostart action but skips the log. Path helpers at
 * the end give the comparisons a common form.
 */
#include "integration/Setup.h"

#include "base/App.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "launch/shell/Shell.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdarg>
#include <cwchar>

namespace PlvSetup {

namespace {

constexpr DWORD PathBuffer = 520;

// When the buffer is too small GetModuleFileNameW cuts the path and returns the buffer size. A cut
// path would name the wrong file, so that case gives an empty string like any other failure.
std::wstring OwnPath()
{
    wchar_t own[PathBuffer] = {};
    DWORD length = GetModuleFileNameW(nullptr, own, PathBuffer);
    if (length == 0 || length >= PathBuffer)
        return {};
    return std::wstring(own, length);
}

bool IsWord(const std::wstring& text, const wchar_t* word)
{
    return PlvText::EqualsNoCase(text, word);
}

// "newfolder" and "newshortcut" come from the menu's elevated copy, which writes with
// administrator rights: only a Programs folder may receive what they make.
int NewItem(const std::vector<std::wstring>& arguments, bool isFolder, std::vector<std::wstring>& messages)
{
    // RunAction has already made sure that there are three arguments, so the indexes here are
    // valid.
    const std::wstring& word = arguments[0];
    std::wstring folder, made, error;
    // The check fills folder, and the item is made in that folder rather than in the raw argument.
    // Passing arguments[1] on instead would bypass the check.
    bool done = PlvShell::CheckProgramsFolder(isFolder, arguments[1], arguments[2], folder, error);
    if (done) {
        done = isFolder ? PlvShell::NewFolder(folder, arguments[2], made, error)
                        : PlvShell::NewShortcut(folder, arguments[2], made, error);
    }
    if (done)
        messages.push_back(FormatText(L"%ls: made %ls", word.c_str(), made.c_str()));
    else
        messages.push_back(FormatText(L"%ls: FAILED %ls", word.c_str(), error.c_str()));
    return done ? 0 : 1;
}

// One head line and the messages, written in one piece so that two runs at once do not
// interleave their lines. Nothing is written without the folder or the file; the action stands.
void WriteLog(const std::vector<std::wstring>& arguments, int result, const std::vector<std::wstring>& messages)
{
    std::wstring folder = KnownFolderPath(FOLDERID_LocalAppData);
    if (folder.empty())
        return;
    folder += L"\\TAVIK";
    CreateDirectoryW(folder.c_str(), nullptr); // an existing folder is fine; a missing one fails the open below
    folder += L"\\Pilvandor";
    CreateDirectoryW(folder.c_str(), nullptr);

    SYSTEMTIME now;
    GetLocalTime(&now);
    char head[64];
    snprintf(head, sizeof(head), "%02u.%02u %02u:%02u:%02u -setup", now.wDay, now.wMonth, now.wHour, now.wMinute,
             now.wSecond);
    std::string text = head;
    for (const std::wstring& argument : arguments)
        text += " " + ToUtf8(argument);
    text += " rc=" + std::to_string(result) + "\r\n";
    for (const std::wstring& message : messages)
        text += "  " + ToUtf8(message) + "\r\n";

    // Opening for append only makes each write land at the current end of the file, even if
    // another run has written in the meantime. Sharing for writing lets that other run open the
    // file at the same time.
    HANDLE file = CreateFileW((folder + L"\\setup.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace

// Returns the exit code of the setup run. The log is written for unknown words and failures too,
// and a failure to write it does not change the result.
int Run(int count, wchar_t** arguments)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::vector<std::wstring> words;
    for (int i = 0; i < count; i++)
        words.emplace_back(arguments[i]);
    std::vector<std::wstring> messages;
    std::wstring executable = OwnPath();
    int result = executable.empty() ? 1 : RunAction(executable, words, messages);
    WriteLog(words, result, messages);
    // Only a successful initialization, S_FALSE included, may be balanced by CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}

// Words are matched without regard to case, but the number of arguments must fit exactly.
// "autostart" with anything but on or off falls through to 2, so a mistyped call changes nothing.
int RunAction(const std::wstring& executable, const std::vector<std::wstring>& arguments,
              std::vector<std::wstring>& messages)
{
    if (arguments.empty())
        return 2;
    const std::wstring& word = arguments[0];
    const size_t count = arguments.size();
    auto code = [](bool done) { return done ? 0 : 1; };
    if (IsWord(word, L"desktop") && count == 1)
        return code(DesktopLink(executable, messages));
    if (IsWord(word, L"pilvandor") && (count == 1 || count == 2))
        return code(MakeMenuFolder(executable, count == 2 ? arguments[1] : std::wstring(), messages));
    if (IsWord(word, L"autostart") && count == 2 && (IsWord(arguments[1], L"on") || IsWord(arguments[1], L"off")))
        return code(SetAutostart(executable, IsWord(arguments[1], L"on"), messages));
    if (IsWord(word, L"remove") && count == 1)
        return code(RemoveLinks(executable, messages));
    if (IsWord(word, L"moved") && count == 2)
        return code(RelinkMoved(executable, arguments[1], messages));
    if (IsWord(word, L"newfolder") && count == 3)
        return NewItem(arguments, true, messages);
    if (IsWord(word, L"newshortcut") && count == 3)
        return NewItem(arguments, false, messages);
    return 2;
}

bool SetAutostart(const std::wstring& executable, bool on, std::vector<std::wstring>& messages)
{
    LSTATUS status;
    if (on) {
        // Quoted because Windows reads this value as a command line, where a space in the path
        // would otherwise end the program name.
        std::wstring quoted = L"\"" + executable + L"\"";
        status = RegSetKeyValueW(HKEY_CURRENT_USER, RunKey, RunValue, REG_SZ, quoted.c_str(),
                                 static_cast<DWORD>((quoted.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteKeyValueW(HKEY_CURRENT_USER, RunKey, RunValue);
        // No entry to delete means autostart is already off, so switching it off twice succeeds
        // both times.
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    }
    bool done = status == ERROR_SUCCESS;
    messages.push_back(FormatText(L"autostart: %ls %ls", on ? L"on" : L"off", done ? L"done" : L"FAILED"));
    return done;
}

// True only if the entry starts this very program; an entry for a copy in another folder counts as
// off. An absent or unreadable entry does too.
bool IsAutostartFor(const std::wstring& executable)
{
    wchar_t value[519] = {};
    DWORD bytes = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, RunValue, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS)
        return false;
    std::wstring text = value;
    // Removes the quotes that SetAutostart adds, and also accepts an entry without them. The
    // length test keeps a single quote character from matching as both ends.
    if (text.size() > 1 && text.front() == L'"' && text.back() == L'"')
        text = text.substr(1, text.size() - 2);
    return SamePath(text, executable);
}

bool IsAutostartOn()
{
    std::wstring own = OwnPath();
    return !own.empty() && IsAutostartFor(own);
}

bool SetAutostartFromSettings(bool on)
{
    std::wstring own = OwnPath();
    if (own.empty())
        return false;
    std::vector<std::wstring> messages; // the settings window warns by the result; nothing is logged
    return RunAction(own, {L"autostart", on ? L"on" : L"off"}, messages) == 0;
}

// Returns 0 when nothing more is needed, 1 when saving failed and 2 when the user agreed to a
// restart. The choice stays saved even if the restart is declined.
int ChooseLanguage(HWND owner, int index)
{
    if (index == PlvLang::SavedLanguage())
        return 0;
    if (!PlvLang::SaveLanguage(index))
        return 1;
    // -1 means follow the system and is resolved only after saving, so the saved choice goes on
    // following it. If the resolved language is the one already showing, no question is asked.
    if (index == -1)
        index = PlvLang::SystemLanguage();
    if (index == PlvLang::Current())
        return 0;
    int answer = MessageBoxW(
        owner, PlvLang::Translate(L"TAVIK Start Menu restarts to show its texts in the language chosen. Restart now?"),
        PlvApp::ProductName, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON1);
    return answer == IDYES ? 2 : 0;
}

bool StartsAtLogon()
{
    return IsAutostartOn();
}

bool SetStartAtLogon(bool on)
{
    return SetAutostartFromSettings(on);
}

int ApplyLanguageChoice(HWND owner, int language)
{
    return ChooseLanguage(owner, language);
}

// Lies in the Programs folder shared by all users. Empty when Windows cannot name that folder, so
// check before appending to it.
std::wstring MenuFolderPath()
{
    std::wstring programs = KnownFolderPath(FOLDERID_CommonPrograms);
    return programs.empty() ? std::wstring() : programs + L"\\TAVIK Start Menu";
}

std::wstring KnownFolderPath(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path)
        result = path;
    // The buffer has to be freed whether or not the call succeeded; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    return result;
}

// Brings a path to an absolute form without trailing separators, so that equal places compare
// equal: "C:\Tools\" becomes "C:\Tools". If Windows cannot expand it, the given text is used.
std::wstring FullPath(const std::wstring& path)
{
    if (path.empty())
        return path;
    // A bare drive would name the current folder on that drive, which is never what an installer
    // means by the drive a program sat in.
    std::wstring given = path;
    if (given.size() == 2 && given[1] == L':')
        given += L'\\';
    wchar_t full[PathBuffer];
    DWORD length = GetFullPathNameW(given.c_str(), PathBuffer, full, nullptr);
    std::wstring result = (length == 0 || length >= PathBuffer) ? given : std::wstring(full, length);
    // Stopping at three characters keeps the backslash of a drive root such as "C:\".
    while (result.size() > 3 && (result.back() == L'\\' || result.back() == L'/'))
        result.pop_back();
    return result;
}

// Compares names only, ignoring case by fixed rules that do not depend on the user's language. The
// files are not opened, so a link and its target count as different.
bool SamePath(const std::wstring& a, const std::wstring& b)
{
    std::wstring x = FullPath(a), y = FullPath(b);
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring FileNameOf(const std::wstring& path)
{
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Arguments pass through C varargs, so strings must be given as c_str() with %ls, never as
// std::wstring objects.
std::wstring FormatText(const wchar_t* format, ...)
{
    wchar_t buffer[2048];
    va_list args;
    va_start(args, format);
    int length = vswprintf(buffer, 2048, format, args);
    va_end(args);
    // A text too long for the buffer is cut rather than lost.
    if (length < 0 || length >= 2048)
        buffer[2047] = L'\0';
    return buffer;
}

std::string ToUtf8(const std::wstring& text)
{
    return PlvText::Utf8(text);
}

} // namespace PlvSetup
