#include "base/Files.h"

namespace PlvFiles {

namespace {

FlushCall flushCall = nullptr;

} // namespace

void SetFlush(FlushCall flush)
{
    flushCall = flush;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes, bool replace, DWORD* lastError)
{
    if (lastError)
        *lastError = 0;
    const std::wstring temporary = path + L".tmp";
    auto fail = [&](DWORD code) {
        if (lastError)
            *lastError = code ? code : ERROR_WRITE_FAULT;
        return false;
    };
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(GetLastError());
    DWORD code = 0;
    bool written = true;
    for (size_t done = 0; done < bytes.size() && written;) {
        const DWORD chunk = bytes.size() - done > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size() - done);
        DWORD wrote = 0;
        written = WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
        if (!written)
            code = GetLastError();
        done += wrote;
    }
    // The rename is recorded by the file system apart from the data: without the flush a power
    // cut after it can leave the name holding a file of zeros or of nothing.
    if (written && !(flushCall ? flushCall : FlushFileBuffers)(file)) {
        written = false;
        code = GetLastError();
    }
    CloseHandle(file);
    if (!written) {
        DeleteFileW(temporary.c_str());
        return fail(code);
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(temporary.c_str(), path.c_str(), flags)) {
        code = GetLastError();
        DeleteFileW(temporary.c_str());
        return fail(code);
    }
    return true;
}

} // namespace PlvFiles
