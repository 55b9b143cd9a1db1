#include "webdata/Http.h"

#include "base/App.h"
#include "base/Lang.h"
#include "base/Sync.h"
#include "base/Text.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>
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

// What the caller of Download and the thread that runs the exchange share. WinHTTP bounds each wait
// on its own and follows redirects inside one call: a server that drips its headers, or a chain of
// slow redirects, keeps a call going whatever time-out is set. So the caller waits only until the
// download's time is over and then cuts the request from outside, which ends a blocked call on
// Windows; where that does not end it (Wine), the thread is left to finish alone and its result is
// dropped.
struct Watch {
    PlvSync::Lock lock;
    PlvSync::Condition ended;
    bool finished = false;
    bool cut = false;           // the caller gave the request up at the end of the download's time
    HINTERNET request = nullptr; // open, and not yet closed by the exchange or the cut
    Result result;
    // The answer's headers once read, copied for the caller: a thread still blocked in the body when
    // the caller stops waiting has read them, and they are the caller's as on any other body failure.
    Result headers;

    // Takes the request that was just opened; false when the time is already over (the exchange
    // closes it, as it never was the watch's).
    bool Adopt(HINTERNET handle)
    {
        std::lock_guard<PlvSync::Lock> guard(lock);
        if (cut)
            return false;
        request = handle;
        return true;
    }
    // Closes the request unless the cut already did: each handle is closed once.
    void Release()
    {
        std::lock_guard<PlvSync::Lock> guard(lock);
        if (request)
            WinHttpCloseHandle(request);
        request = nullptr;
    }
    void Cut()
    {
        std::lock_guard<PlvSync::Lock> guard(lock);
        cut = true;
        if (!request)
            return;
        DWORD response = 1;
        if (PlvApp::RunsUnderWine()) {
            // Wine's close ends no call in progress (the call holds the request until it returns) and
            // gives the handle's value to the next handle opened, another download's, which the
            // exchange could still reach with a call begun the moment before it saw the cut. The
            // exchange closes the request itself, after its last call. Wine hands the time-outs to
            // the request's connection, which it makes only inside the send, and crashes when they are
            // set on a request cut before it has one: the response's alone is set here.
            WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response, sizeof(response));
            return;
        }
        // Every further wait of a call still running on it ends at once, where the system reads the
        // time-outs again; then the handle goes, which ends the call's present wait too.
        const int shortest = 1;
        WinHttpSetTimeouts(request, shortest, shortest, shortest, shortest);
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response, sizeof(response));
        WinHttpCloseHandle(request);
        request = nullptr;
    }
};

// The request handle of an exchange, closed once on every path, through the watch when there is one.
// Once the caller has cut the request, the exchange calls nothing more on it: its value may already
// be another download's handle.
struct RequestHandle {
    HINTERNET h = nullptr;
    Watch* watch = nullptr;
    ~RequestHandle()
    {
        if (watch)
            watch->Release();
        else if (h)
            WinHttpCloseHandle(h);
    }
    // A call that returns at once (an option, a header), made under the watch's lock so that the cut
    // cannot close the handle in its midst. FALSE, without the call, once the request was cut.
    template <typename Call>
    BOOL Quick(Call call)
    {
        if (!watch)
            return call(h);
        std::lock_guard<PlvSync::Lock> guard(watch->lock);
        if (watch->cut) {
            SetLastError(ErrorTimeout);
            return FALSE;
        }
        return call(h);
    }
    // A call that waits (send, receive, read): begun only while the request was not cut. The cut
    // cannot wait for it to end, as it is there to end it: on Windows it closes the handle under the
    // call, which ends the wait (a close in the instant between this check and the call's start
    // leaves the call a closed handle); under Wine it leaves the handle to the exchange.
    template <typename Call>
    BOOL Waiting(Call call)
    {
        if (watch) {
            std::lock_guard<PlvSync::Lock> guard(watch->lock);
            if (watch->cut) {
                SetLastError(ErrorTimeout);
                return FALSE;
            }
        }
        return call(h);
    }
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

void QueryText(RequestHandle& request, DWORD query, std::wstring& text)
{
    // 128 units with the terminator: a longer value fails the query and stays empty.
    wchar_t buffer[128] = {};
    DWORD size = sizeof(buffer);
    if (request.Quick([&](HINTERNET h) {
            return WinHttpQueryHeaders(h, query, WINHTTP_HEADER_NAME_BY_INDEX, buffer, &size, WINHTTP_NO_HEADER_INDEX);
        }))
        text.assign(buffer, wcsnlen(buffer, 128));
}

void QueryFinalUrl(RequestHandle& request, const std::wstring& url, std::wstring& finalUrl)
{
    DWORD size = 0;
    std::wstring buffer;
    request.Quick([&](HINTERNET h) {
        if (WinHttpQueryOption(h, WINHTTP_OPTION_URL, nullptr, &size) || size < 2 ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return FALSE;
        buffer.assign(size / 2, L'\0');
        return WinHttpQueryOption(h, WINHTTP_OPTION_URL, buffer.data(), &size);
    });
    finalUrl.assign(buffer.c_str());
    // Wine answers this query with 87 even after a redirect: the requested address is all we know.
    if (finalUrl.empty())
        finalUrl = url;
}

// The end of the whole download. WinHTTP bounds each wait on its own; a server that sends a byte
// now and then would keep a download going for ever, so every step waits only for what is left.
class Deadline {
public:
    explicit Deadline(int32_t totalMs) : end_(GetTickCount64() + (totalMs > 0 ? totalMs : 0)) {}
    DWORD LeftMs() const
    {
        const ULONGLONG now = GetTickCount64();
        return now >= end_ ? 0 : (DWORD)std::min<ULONGLONG>(end_ - now, 0x7FFFFFFF);
    }
    bool Passed() const { return LeftMs() == 0; }
    // Each of the request's waits ends when the download's time does; 0 would mean no limit at all.
    // Nothing to set on a request that was cut: its next call does not begin.
    void Bound(RequestHandle& request) const
    {
        const int left = (int)std::max<DWORD>(LeftMs(), 1);
        DWORD response = (DWORD)left;
        request.Quick([&](HINTERNET h) {
            WinHttpSetTimeouts(h, left, left, left, left);
            WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response, sizeof(response));
            return TRUE;
        });
    }

private:
    ULONGLONG end_;
};

// The announced length of the body, when the server gave one and the body arrives as sent: a decoded
// (compressed) body has another length, and 204, 304 and 1xx answers have no body whatever they say.
bool AnnouncedLength(RequestHandle& request, uint32_t status, uint64_t& length)
{
    if (status < 200 || status == 204 || status == 304)
        return false;
    std::wstring encoding;
    QueryText(request, WINHTTP_QUERY_CONTENT_ENCODING, encoding);
    if (!encoding.empty() && !PlvText::EqualsNoCase(encoding, L"identity"))
        return false;
    std::wstring text;
    QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH, text);
    if (text.empty() || text.size() > 19)
        return false;
    length = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        length = length * 10 + (uint64_t)(c - L'0');
    }
    return true;
}

void ReadBody(RequestHandle& request, uint64_t byteLimit, const Deadline& deadline, Result& result)
{
    auto failed = [&result](uint32_t error) {
        result.error = error;
        std::string().swap(result.body);
    };
    uint64_t announced = 0;
    const bool hasLength = AnnouncedLength(request, result.status, announced);
    DWORD available = 0;
    auto query = [&available](HINTERNET h) { return WinHttpQueryDataAvailable(h, &available); };
    deadline.Bound(request);
    if (!request.Waiting(query))
        return failed(LastError());
    while (available > 0) {
        if (deadline.Passed())
            return failed(ErrorTimeout);
        const size_t old = result.body.size();
        if ((uint64_t)old + available > byteLimit)
            return failed(ErrorTooLarge);
        result.body.resize(old + available);
        DWORD read = 0;
        if (!request.Waiting([&](HINTERNET h) { return WinHttpReadData(h, result.body.data() + old, available, &read); }))
            return failed(LastError());
        result.body.resize(old + read);
        if (read == 0)
            break;
        deadline.Bound(request);
        if (!request.Waiting(query))
            return failed(LastError());
    }
    // A connection that closed early ends the body like a whole one would: only the length the
    // server announced tells a cut body. Windows reports the same break with this code.
    if (hasLength && result.body.size() < announced)
        return failed(ErrorConnection);
}

void Exchange(const std::wstring& url, int32_t timeoutMs, uint64_t byteLimit, const Request& request, Result& result,
              Watch* watch)
{
    const Deadline deadline(timeoutMs);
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
    RequestHandle exchange;
    exchange.h = WinHttpOpenRequest(connection.h, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    if (!exchange.h) {
        result.error = LastError();
        return;
    }
    if (watch) {
        if (!watch->Adopt(exchange.h)) {
            result.error = ErrorTimeout;
            return;
        }
        exchange.watch = watch;
    }
    // Wine ignores the receive time-out while it waits for the headers (a server that accepts and never
    // answers would block for good); the response time-out that Bound sets limits that wait on both
    // systems. Its result is ignored like the decompression's: Windows has the other time-outs as well.
    deadline.Bound(exchange);
    DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_GZIP | WINHTTP_DECOMPRESSION_FLAG_DEFLATE;
    const bool decodes = exchange.Quick([&](HINTERNET h) {
        return WinHttpSetOption(h, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof(decompression));
    }) != FALSE;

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
    if (!exchange.Waiting([&](HINTERNET h) {
            return WinHttpSendRequest(h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                      headers.empty() ? 0 : (DWORD)-1, WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
        })) {
        result.error = LastError();
        return;
    }
    deadline.Bound(exchange);
    if (!exchange.Waiting([](HINTERNET h) { return WinHttpReceiveResponse(h, nullptr); })) {
        result.error = LastError();
        return;
    }
    if (deadline.Passed()) {
        result.error = ErrorTimeout;
        return;
    }
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!exchange.Quick([&](HINTERNET h) {
            return WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                       WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        })) {
        result.error = LastError();
        return;
    }
    result.status = status;
    QueryText(exchange, WINHTTP_QUERY_EXPIRES, result.expires);
    QueryText(exchange, WINHTTP_QUERY_LAST_MODIFIED, result.lastModified);
    QueryFinalUrl(exchange, url, result.finalUrl);
    if (watch) {
        std::lock_guard<PlvSync::Lock> guard(watch->lock);
        watch->headers = result;
    }
    ReadBody(exchange, byteLimit, deadline, result);
}

// The exception's code, with the body given up, as Download reports it.
void Failed(Result& result, uint32_t error)
{
    result.error = error;
    std::string().swap(result.body);
}

void RunWatched(const std::shared_ptr<Watch>& watch, const std::wstring& url, int32_t timeoutMs, uint64_t byteLimit,
                const Request& request)
{
    try {
        Exchange(url, timeoutMs, byteLimit, request, watch->result, watch.get());
    } catch (const std::bad_alloc&) {
        Failed(watch->result, ErrorNoMemory);
    } catch (...) {
        Failed(watch->result, ErrorGeneral);
    }
    std::lock_guard<PlvSync::Lock> guard(watch->lock);
    watch->finished = true;
    watch->ended.notify_all();
}

// How long the caller still waits, after closing the request, for the exchange to end with what it has.
constexpr int32_t EndingGraceMs = 300;

} // namespace

void Get(const std::wstring& url, int32_t timeoutMs, uint64_t byteLimit, const Request& request, Result& result)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int32_t>(timeoutMs, 0));
    auto watch = std::make_shared<Watch>();
    PlvSync::Thread worker([watch, url, timeoutMs, byteLimit, request] {
        RunWatched(watch, url, timeoutMs, byteLimit, request);
    });
    if (!worker.joinable()) {
        // No thread to spare: the exchange runs here, bounded per step as before.
        Exchange(url, timeoutMs, byteLimit, request, result, nullptr);
        return;
    }
    PlvSync::Hold guard(watch->lock);
    if (!watch->ended.wait_until(guard, end, [&] { return watch->finished; })) {
        guard.unlock();
        watch->Cut();
        guard.lock();
        watch->ended.wait_for(guard, std::chrono::milliseconds(EndingGraceMs), [&] { return watch->finished; });
    }
    if (!watch->finished) {
        // Still blocked inside the system: it owns its copies and ends on its own; of what it read,
        // only the headers it handed over are taken.
        result = watch->headers;
        guard.unlock();
        worker.detach();
        Failed(result, ErrorTimeout);
        return;
    }
    guard.unlock();
    worker.join();
    result = std::move(watch->result);
    // A call ended by the close fails with whatever the system says of a closed handle: the reason
    // is the time.
    if (watch->cut && result.error != 0)
        Failed(result, ErrorTimeout);
}

Result Download(const std::wstring& url, int32_t timeoutMs, uint64_t byteLimit, const Request& request)
{
    Result result;
    try {
        Get(NormalizeUrl(url), timeoutMs, byteLimit, request, result);
    } catch (const std::bad_alloc&) {
        Failed(result, ErrorNoMemory);
    } catch (...) {
        Failed(result, ErrorGeneral);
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

std::wstring SecureFailureText(uint32_t error)
{
    const wchar_t* text = nullptr;
    switch (error) {
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        text = L"The certificate received has expired or is not valid yet: is this PC's clock right?";
        break;
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        text = L"The certificate received is made out for another name.";
        break;
    case ERROR_WINHTTP_SECURE_INVALID_CA:
        text = L"The certificate received comes from an authority that this PC does not trust.";
        break;
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        text = L"The certificate received has been revoked.";
        break;
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        text = L"Whether the certificate received has been revoked could not be checked.";
        break;
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
        text = L"The certificate received was not accepted.";
        break;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        text = L"No secure connection could be agreed on with the other side.";
        break;
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
        text = L"The other side asks this PC for a certificate of its own.";
        break;
    case ERROR_WINHTTP_SECURE_FAILURE_PROXY:
        text = L"The secure connection to the proxy server failed.";
        break;
    default:
        return {};
    }
    return PlvLang::Translate(text);
}

} // namespace PlvHttp
