#include "webdata/Http.h"

#include "app/Text.h"

#include <windows.h>
#include <winhttp.h>

#include <new>

namespace PlvHttp {

namespace {

const wchar_t ProductAgent[] = L"TAVIK Start Menu";
// Wine waits on a socket with this code where Windows reports its own time-out.
constexpr DWORD SocketTimedOut = 10060; // WSAETIMEDOUT

// Closes the handle when the exchange ends on any path, an exception included.
struct Handle {
    HINTERNET h = nullptr;
    Handle() = default;
    explicit Handle(HINTERNET handle) : h(handle) {}
    ~Handle()
    {
        if (h)
            WinHttpCloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// The last error of the call that failed, so that both systems give the same codes.
uint32_t LastError()
{
    const DWORD error = GetLastError();
    if (error == 0)
        return ErrorGeneral;
    return error == SocketTimedOut ? ErrorTimeout : error;
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

void QueryText(HINTERNET request, DWORD query, std::wstring& text)
{
    // 128 units with the terminator: a longer value fails the query and stays empty.
    wchar_t buffer[128] = {};
    DWORD size = sizeof(buffer);
    if (WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, buffer, &size, WINHTTP_NO_HEADER_INDEX))
        text.assign(buffer, wcsnlen(buffer, 128));
}

void QueryFinalUrl(HINTERNET request, const std::wstring& url, std::wstring& finalUrl)
{
    DWORD size = 0;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_URL, nullptr, &size) && size >= 2 &&
        GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        std::wstring buffer(size / 2, L'\0');
        if (WinHttpQueryOption(request, WINHTTP_OPTION_URL, buffer.data(), &size))
            finalUrl.assign(buffer.c_str());
    }
    // Wine answers this query with 87 even after a redirect: the requested address is all we know.
    if (finalUrl.empty())
        finalUrl = url;
}

void ReadBody(HINTERNET request, uint64_t byteLimit, Result& result)
{
    auto failed = [&result](uint32_t error) {
        result.error = error;
        std::string().swap(result.body);
    };
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available))
        return failed(LastError());
    while (available > 0) {
        const size_t old = result.body.size();
        if ((uint64_t)old + available > byteLimit)
            return failed(ErrorTooLarge);
        result.body.resize(old + available);
        DWORD read = 0;
        if (!WinHttpReadData(request, result.body.data() + old, available, &read))
            return failed(LastError());
        result.body.resize(old + read);
        if (read == 0)
            return;
        if (!WinHttpQueryDataAvailable(request, &available))
            return failed(LastError());
    }
}

} // namespace

void Get(const std::wstring& url, int32_t timeoutMs, uint64_t byteLimit, const Request& request, Result& result)
{
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.dwSchemeLength = (DWORD)-1;
    parts.dwHostNameLength = (DWORD)-1;
    parts.dwUrlPathLength = (DWORD)-1;
    parts.dwExtraInfoLength = (DWORD)-1;
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
        result.error = LastError();
        return;
    }
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        result.error = ErrorBadScheme;
        return;
    }
    const std::wstring host(parts.lpszHostName ? parts.lpszHostName : L"", parts.dwHostNameLength);
    std::wstring object(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
    if (parts.lpszExtraInfo)
        object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (object.empty())
        object = L"/";

    const wchar_t* agent = request.userAgent.empty() ? ProductAgent : request.userAgent.c_str();
    Handle session(WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.h) {
        result.error = LastError();
        return;
    }
    WinHttpSetTimeouts(session.h, timeoutMs, timeoutMs, timeoutMs, timeoutMs);
    Handle connection(WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
    if (!connection.h) {
        result.error = LastError();
        return;
    }
    Handle exchange(WinHttpOpenRequest(connection.h, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                       WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!exchange.h) {
        result.error = LastError();
        return;
    }
    // Wine ignores the receive time-out while it waits for the headers (a server that accepts and never
    // answers would block for good); this option bounds that wait on both systems. Its result is ignored
    // like the decompression's: Windows has the other time-outs as well.
    DWORD responseTimeout = (DWORD)timeoutMs;
    WinHttpSetOption(exchange.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof(responseTimeout));
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_GZIP | WINHTTP_DECOMPRESSION_FLAG_DEFLATE;
    const bool decodes =
        WinHttpSetOption(exchange.h, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof(decompression)) != FALSE;

    // A request that names no encoding lets the server compress, and a system that cannot decode
    // (Wine refuses the option) would hand the compressed bytes on as the body.
    std::wstring headers;
    if (!decodes)
        headers = L"Accept-Encoding: identity";
    if (!request.ifModifiedSince.empty()) {
        if (!headers.empty())
            headers += L"\r\n";
        headers += L"If-Modified-Since: " + request.ifModifiedSince;
    }
    if (!WinHttpSendRequest(exchange.h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : (DWORD)-1, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(exchange.h, nullptr)) {
        result.error = LastError();
        return;
    }
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(exchange.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        result.error = LastError();
        return;
    }
    result.status = status;
    QueryText(exchange.h, WINHTTP_QUERY_EXPIRES, result.expires);
    QueryText(exchange.h, WINHTTP_QUERY_LAST_MODIFIED, result.lastModified);
    QueryFinalUrl(exchange.h, url, result.finalUrl);
    ReadBody(exchange.h, byteLimit, result);
}

Result Download(const std::wstring& url, int32_t timeoutMs, uint64_t byteLimit, const Request& request)
{
    Result result;
    try {
        Get(NormalizeUrl(url), timeoutMs, byteLimit, request, result);
    } catch (const std::bad_alloc&) {
        result.error = ErrorNoMemory;
        std::string().swap(result.body);
    } catch (...) {
        result.error = ErrorGeneral;
        std::string().swap(result.body);
    }
    return result;
}

std::wstring NormalizeUrl(const std::wstring& url)
{
    size_t first = 0, last = url.size();
    while (first < last && IsBlank(url[first]))
        first++;
    while (last > first && IsBlank(url[last - 1]))
        last--;
    std::wstring text = url.substr(first, last - first);
    // Calendar links name their own schemes; they are served over https.
    if (PlvText::StartsWithNoCase(text, L"webcals:"))
        return L"https:" + text.substr(8);
    if (PlvText::StartsWithNoCase(text, L"webcal:"))
        return L"https:" + text.substr(7);
    return text;
}

bool IsNotReached(uint32_t error)
{
    return error == ErrorTimeout || error == ErrorNameUnknown || error == ErrorCannotConnect ||
           error == ErrorConnection;
}

} // namespace PlvHttp
