/*
 * Gives the tests their dealings with the outside world: child processes, registry, files,
 * pictures, the screen, the clipboard, waiting and timing. RunTest builds on RunPilvandor, which
 * builds on RunProgram, and splits the captured output with Lines. The classes undo in their
 * destructors what their constructors did: a folder is deleted, an environment variable restored,
 * a process ended. WritePicture and WriteShortcut expect COM to be initialized on the calling
 * thread, while ReadPicture initializes it itself.
 */
#include "Support.h"

#include "base/Handles.h"
#include "base/Settings.h"
#include "base/Sync.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <psapi.h>
#include <wincodec.h>

#include <algorithm>

namespace PlvTestSupport {

std::wstring BuiltProgram(const wchar_t* name)
{
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Cuts after the last backslash and keeps it: C:\t\a.exe becomes C:\t\, to which the name is
    // added.
    std::wstring path(self, length);
    path.resize(path.find_last_of(L'\\') + 1);
    return path + name;
}

// Runs a program to its end or to the timeout and returns its standard output, exit code and peak
// memory. If started is false, startError holds the reason when CreateProcessW was reached.
RunResult RunProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
              const std::wstring& environment)
{
    RunResult result;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    // Both pipe ends were created inheritable; only the write end is meant for the child.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = writeEnd;
    startup.hStdError = nul;
    PROCESS_INFORMATION process = {};
    // The quotes keep a program path with spaces together as the first argument. CreateProcessW
    // may write into this buffer, so it must not be constant.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    // Wine on a busy machine now and then fails a start with ERROR_INTERNAL_ERROR before the new
    // process ran at all; such a start is tried again, any other failure is the test's result.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; attempt++) {
        if (attempt > 0)
            Sleep(250);
        // An empty environment passes null, and the child inherits the test's own variables.
        // Otherwise the string must be a whole block, each variable ended by a zero and the block
        // by one more.
        started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT,
                                 environment.empty() ? nullptr : const_cast<wchar_t*>(environment.c_str()),
                                 nullptr, &startup, &process);
        result.startError = started ? 0 : GetLastError();
        if (!started && result.startError != ERROR_INTERNAL_ERROR)
            break;
    }
    // The parent's copy has to go before the reading starts: ReadFile reports the end of the pipe
    // only when no write handle is left, and the join below would otherwise never return.
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!started) {
        CloseHandle(readEnd);
        return result;
    }
    result.started = true;

    // Read on a thread so a child that fills the pipe never blocks its own exit.
    PlvSync::Thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            result.output.append(buffer, got);
    });
    // Once it has ended its counters are gone (under Wine): they are read while it runs.
    const ULONGLONG start = GetTickCount64();
    DWORD waited = WAIT_TIMEOUT;
    // Waits in steps of 20 ms to sample the memory peak in between. With a timeout of 0 the loop
    // is not entered and the child is ended at once.
    while (waited == WAIT_TIMEOUT && GetTickCount64() - start < timeoutMs) {
        PROCESS_MEMORY_COUNTERS memory = {};
        memory.cb = sizeof(memory);
        if (K32GetProcessMemoryInfo(process.hProcess, &memory, sizeof(memory)))
            result.peakWorkingSet = std::max(result.peakWorkingSet, memory.PeakWorkingSetSize);
        waited = WaitForSingleObject(process.hProcess, 20);
    }
    // A failed wait lands here as well as a timeout. TerminateProcess does not wait for the end,
    // hence the second wait before the exit code is read; a child ended here reports 99.
    if (waited != WAIT_OBJECT_0) {
        result.timedOut = true;
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
    }
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    // The reader appends to result.output, so the result may be returned only after the join.
    reader.join();
    CloseHandle(readEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

// commandLine is taken by value because CreateProcessW needs a buffer it may change.
bool StartLinux(const wchar_t* program, std::wstring commandLine)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    return CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process) != FALSE;
}

RunResult RunPilvandor(const std::wstring& arguments, DWORD timeoutMs)
{
    return RunProgram(BuiltProgram(PLV_EXE_NAME), arguments, timeoutMs);
}

// Splits at CR LF strictly: "a\r\nb\r\n" gives a and b, and empty output gives no lines. A rest
// without CR LF fails the test but is still returned as the last line.
std::vector<std::string> Lines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "output line without CR LF: " << output.substr(start);
            lines.push_back(output.substr(start));
            break;
        }
        lines.push_back(output.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void ResetProgramKey()
{
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor");
    // Comes before the assertion, which returns from the function when it fails. A key that was
    // not there counts as success.
    PlvSettings::ForgetKept();
    ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << "status " << status;
}

void StoreRawList(const std::wstring& subKey, const wchar_t* valueName, const std::vector<std::wstring>& items)
{
    // REG_MULTI_SZ ends each item with a zero and the list with another: the items a and b become
    // five units, 10 bytes. Items are not checked, so an empty one is stored as a lone zero.
    std::wstring data;
    for (const std::wstring& item : items)
        data += item + L'\0';
    data += L'\0';
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName, REG_MULTI_SZ, data.data(),
                              static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static unsigned counter = 0;
    for (;;) {
        // The process id keeps test programs running side by side apart, the counter the folders
        // within one. A name that already exists makes CreateDirectoryW fail, and the next number
        // is tried.
        path_ = std::wstring(base) + L"plvtest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        if (CreateDirectoryW(path_.c_str(), nullptr))
            break;
    }
}

TempFolder::~TempFolder()
{
    // pFrom is a list ended by two zeros: one is added here, the other comes from c_str().
    std::wstring from = path_ + L'\0';
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

// Returns an empty string for a file that cannot be opened as well as for an empty one. The wide
// sharing flags let it read a file that another handle still has open for writing or deleting.
std::string ReadFileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// Copies a part of the screen into a bitmap whose memory can be read directly, as 0x00RRGGBB
// values. An empty rectangle or a failed copy gives an empty vector.
std::vector<uint32_t> ScreenPixels(const RECT& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    if (HBITMAP bitmap = memory ? PlvApp::NewDib(width, height, &bits) : nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY)) {
            // GDI may batch its drawing, so the copy must be flushed before the bits are read.
            GdiFlush();
            const auto* p = static_cast<const uint32_t*>(bits);
            pixels.assign(p, p + static_cast<size_t>(width) * static_cast<size_t>(height));
            // The screen has no alpha: whatever the copy left in the top byte is not the picture's.
            for (uint32_t& pixel : pixels)
                pixel &= 0xFFFFFFu;
        }
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// True for folders too, since any attributes count.
bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring SourcePath(const char* relative)
{
    // Under Wine, drive Z: usually maps the Unix root, so /src and tests/a.png become
    // Z:\src\tests\a.png.
    std::string unixPath = std::string(PLV_SOURCE_DIR) + "/" + relative;
    std::wstring path = L"Z:";
    for (char c : unixPath)
        path += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return path;
}

// A failed start or a wrong exit code fails the test without stopping it, and the lines are
// returned either way.
std::vector<std::string> RunTest(const std::wstring& arguments, DWORD expectedExit)
{
    RunResult run = RunPilvandor(L"-test " + arguments);
    EXPECT_TRUE(run.started) << testing::PrintToString(arguments) << " error " << run.startError;
    EXPECT_EQ(run.exitCode, expectedExit) << testing::PrintToString(arguments) << "\n" << run.output;
    return Lines(run.output);
}

// Compares whole lines; a line that merely contains the text does not count.
bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Keeps the units 32 to 126 and turns each other one into a question mark, so a character stored
// as a surrogate pair gives two.
std::string Printable(const std::wstring& text)
{
    std::string out;
    for (wchar_t unit : text)
        out += unit >= 32 && unit <= 126 ? static_cast<char>(unit) : '?';
    return out;
}

bool WritePicture(const std::wstring& path, int width, int height, const std::function<DWORD(int, int)>& pixel,
                  bool jpeg)
{
    const GUID factoryClass = {0x317d06e8, 0x5f24, 0x433d, {0xbd, 0xf7, 0x79, 0xce, 0x68, 0xd8, 0xab, 0xc2}};
    PlvApp::ComPtr<IWICImagingFactory> factory;
    PlvApp::ComPtr<IWICStream> stream;
    PlvApp::ComPtr<IWICBitmapEncoder> encoder;
    PlvApp::ComPtr<IWICBitmapFrameEncode> frame;
    PlvApp::ComPtr<IPropertyBag2> options;
    // SetPixelFormat takes this as a wish and writes back the format the encoder will really use.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    if (FAILED(CoCreateInstance(factoryClass, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory.p))) ||
        FAILED(factory->CreateStream(&stream.p)) || FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(jpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatPng, nullptr, &encoder.p)) ||
        FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame.p, &options.p)) || FAILED(frame->Initialize(options.p)) ||
        FAILED(frame->SetSize(width, height)) || FAILED(frame->SetPixelFormat(&format)))
        return false;
    // The encoder may want another format (JPEG takes 24 bits): the rows are then converted here.
    bool bgr24 = IsEqualGUID(format, GUID_WICPixelFormat24bppBGR);
    if (!bgr24 && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGR) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA))
        return false;
    UINT bytesPerPixel = bgr24 ? 3 : 4;
    // Rounds each row up to a multiple of four bytes: 5 pixels of 3 bytes are 15, which becomes
    // 16.
    UINT stride = (width * bytesPerPixel + 3) / 4 * 4;
    // Only 64 rows are held at a time, whatever the height; 100 rows go out as 64 and then 36.
    const int band = 64;
    std::vector<BYTE> rows(static_cast<size_t>(stride) * band);
    for (int top = 0; top < height; top += band) {
        int count = std::min(band, height - top);
        for (int y = 0; y < count; y++) {
            BYTE* row = rows.data() + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; x++) {
                DWORD value = pixel(x, top + y);
                BYTE* at = row + static_cast<size_t>(x) * bytesPerPixel;
                // The formats store blue first: 0x336699 is written as 99, 66, 33.
                at[0] = value & 0xFF;
                at[1] = (value >> 8) & 0xFF;
                at[2] = (value >> 16) & 0xFF;
                if (!bgr24)
                    at[3] = 0xFF;
            }
        }
        if (FAILED(frame->WritePixels(count, stride, stride * count, rows.data())))
            return false;
    }
    // The frame has to be committed before the encoder that holds it.
    return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

// Decodes the first frame to 0x00RRGGBB values. No pixels means failure, but width and height may
// already be set when only the conversion failed.
std::vector<DWORD> ReadPicture(const std::wstring& path, UINT& width, UINT& height)
{
    std::vector<DWORD> pixels;
    width = height = 0;
    // Fails if the thread already uses another COM mode; the objects can still be created then,
    // but CoUninitialize must not be called for it. The inner block releases the interfaces before
    // that call.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        PlvApp::ComPtr<IWICImagingFactory> factory;
        PlvApp::ComPtr<IWICBitmapDecoder> decoder;
        PlvApp::ComPtr<IWICBitmapFrameDecode> frame;
        PlvApp::ComPtr<IWICFormatConverter> converter;
        if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(&factory.p))) &&
            SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                         WICDecodeMetadataCacheOnLoad, &decoder.p)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame.p)) && SUCCEEDED(frame->GetSize(&width, &height)) &&
            SUCCEEDED(factory->CreateFormatConverter(&converter.p)) &&
            SUCCEEDED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                            WICBitmapPaletteTypeCustom))) {
            pixels.resize(static_cast<size_t>(width) * height);
            if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size() * 4),
                                             reinterpret_cast<BYTE*>(pixels.data()))))
                pixels.clear();
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    // The fourth byte of this format carries no meaning, so it is cleared to make pixels
    // comparable.
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

bool WriteShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments,
                   const std::wstring& workFolder, bool runAsAdmin)
{
    PlvApp::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link.p))))
        return false;
    link->SetPath(target.c_str());
    if (!arguments.empty())
        link->SetArguments(arguments.c_str());
    if (!workFolder.empty())
        link->SetWorkingDirectory(workFolder.c_str());
    if (runAsAdmin) {
        PlvApp::ComPtr<IShellLinkDataList> data;
        // The present flags are read first, so that adding the administrator flag keeps the
        // others.
        DWORD flags = 0;
        if (FAILED(link->QueryInterface(IID_PPV_ARGS(&data.p))) || FAILED(data->GetFlags(&flags)) ||
            FAILED(data->SetFlags(flags | SLDF_RUNAS_USER)))
            return false;
    }
    PlvApp::ComPtr<IPersistFile> file;
    return SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file.p))) && SUCCEEDED(file->Save(path.c_str(), TRUE));
}

LocalAppDataRedirect::LocalAppDataRedirect()
{
    // With no buffer the call returns the size including the closing zero, or 0 for a missing
    // variable. The second call returns the length without it: a value of 10 units gives 11, then
    // 10, so length < size means the whole value was read.
    DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (size > 0) {
        saved_.assign(size, L'\0');
        DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", saved_.data(), size);
        hadValue_ = length < size;
        saved_.resize(hadValue_ ? length : 0);
    }
    // This changes the whole test process, and children started without an environment of their
    // own inherit it.
    SetEnvironmentVariableW(L"LOCALAPPDATA", folder_.Path().c_str());
}

LocalAppDataRedirect::~LocalAppDataRedirect()
{
    // Null removes the variable, which differs from setting it to an empty value.
    SetEnvironmentVariableW(L"LOCALAPPDATA", hadValue_ ? saved_.c_str() : nullptr);
}

// Asks done() before looking at the clock, so it is tried at least once even with a timeout of 0.
// It dispatches no messages; a condition that depends on this thread's windows needs PumpUntil.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    while (!done()) {
        if (GetTickCount64() - start >= timeoutMs)
            return false;
        Sleep(25);
    }
    return true;
}

// Empties the thread's message queue without blocking. WM_QUIT is taken out and dropped, and as
// TranslateMessage is not called, key presses produce no character messages.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT)
            DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= end)
            return false;
        // Wakes as soon as a message arrives, and after 20 ms at the latest, so conditions that
        // change without a message are noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
    return true;
}

Background::Background(const std::wstring& program, const std::wstring& arguments, DWORD flags)
{
    std::wstring command = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                        &process_))
        process_ = {};
}

// The process is ended first, because End still needs the handle that is closed here.
Background::~Background()
{
    (void)End();
    if (process_.hProcess) {
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
}

// Returns STILL_ACTIVE when the process did not start or has not ended in time, otherwise its exit
// code.
DWORD Background::Wait(DWORD timeoutMs)
{
    DWORD code = STILL_ACTIVE;
    if (process_.hProcess && WaitForSingleObject(process_.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

// Tells whether the process is known to have ended. One that already finished keeps its own exit
// code; one still running is ended with 9 and given up to 10 seconds.
bool Background::End()
{
    if (!process_.hProcess)
        return false;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(process_.hProcess, 9);
    return WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0;
}

double ElapsedMs(const std::function<void()>& work)
{
    LARGE_INTEGER frequency{}, before{}, after{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    work();
    QueryPerformanceCounter(&after);
    // Multiplies before dividing, in floating point: 50000 ticks at 10000000 per second are 5 ms.
    return static_cast<double>(after.QuadPart - before.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The least of several runs is the one least disturbed by other work on the machine. Without runs
// the result is 0.
double LeastMs(const std::function<void()>& work, int runs)
{
    double least = 0.0;
    for (int i = 0; i < runs; i++) {
        const double ms = ElapsedMs(work);
        if (i == 0 || ms < least)
            least = ms;
    }
    return least;
}

// False only when the clipboard could not be opened; true with empty text can mean that it holds
// no Unicode text.
bool ReadClipboardText(std::wstring& text)
{
    text.clear();
    if (!OpenClipboard(nullptr))
        return false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The memory belongs to the clipboard, so the text is copied before the clipboard is
            // closed, and the handle is unlocked but not freed.
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return true;
}

} // namespace PlvTestSupport
