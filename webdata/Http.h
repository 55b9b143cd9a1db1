#pragma once
// One blocking HTTP or HTTPS GET through WinHTTP, for worker threads only: every download of the
// program (feeds, calendar links, the forecast, the diagnostic fetch) goes through Download. The
// status is not judged here; what a 304 or a 404 means is the caller's business.
#include <cstdint>
#include <string>

namespace PlvHttp {

struct Request {
    std::wstring userAgent;       // empty: "TAVIK Start Menu"
    std::wstring ifModifiedSince; // empty: no If-Modified-Since header
};

struct Result {
    uint32_t error = 0;  // 0, or a Windows / WinHTTP error code
    uint32_t status = 0; // 0 when no response was read
    std::string body;    // never a partial body: empty whenever reading it failed
    std::wstring finalUrl;
    std::wstring expires;      // empty when absent or 128 units or longer
    std::wstring lastModified; // the same rule
};

// Codes the client makes itself, beside GetLastError's.
constexpr uint32_t ErrorNoMemory = 8;        // ERROR_NOT_ENOUGH_MEMORY
constexpr uint32_t ErrorGeneral = 31;        // ERROR_GEN_FAILURE
constexpr uint32_t ErrorTooLarge = 223;      // ERROR_FILE_TOO_LARGE
constexpr uint32_t ErrorTimeout = 12002;     // ERROR_WINHTTP_TIMEOUT
constexpr uint32_t ErrorBadScheme = 12006;   // ERROR_WINHTTP_UNRECOGNIZED_SCHEME
constexpr uint32_t ErrorNameUnknown = 12007; // ERROR_WINHTTP_NAME_NOT_RESOLVED
constexpr uint32_t ErrorCannotConnect = 12029;
constexpr uint32_t ErrorConnection = 12030;      // ERROR_WINHTTP_CONNECTION_ERROR

// Normalises the URL and runs Get; never throws (out of memory gives 8, anything else 31). timeoutMs is
// the whole download's time, headers and every redirect included: a download still going then is given
// up with 12002 and returns within a moment of it. A body shorter than its announced length gives 12030
// (the connection broke), never a partial body.
Result Download(const std::wstring& url, int32_t timeoutMs, uint64_t byteLimit, const Request& request);
// The exchange on an already normalised URL, run on a thread of its own that the caller stops waiting
// for when the time is over. May throw std::bad_alloc; Download catches it.
void Get(const std::wstring& url, int32_t timeoutMs, uint64_t byteLimit, const Request& request, Result& result);
// Trims space, TAB, CR and LF; "webcals:" and "webcal:" (any case) become "https:".
std::wstring NormalizeUrl(const std::wstring& url);
// The four errors that mean the server could not be reached: time-out, unknown name, no connection,
// connection broken.
bool IsNotReached(uint32_t error);
// What went wrong with a secure connection that failed, as a translated sentence: the certificate's
// date, name, authority or revocation, a handshake that agreed on nothing, a certificate asked of this
// PC, the proxy's connection. Empty for an error that is not one of WinHTTP's secure failures.
std::wstring SecureFailureText(uint32_t error);

} // namespace PlvHttp
