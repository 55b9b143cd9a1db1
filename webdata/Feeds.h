#pragma once
// The reader of news feeds: RSS 0.9x, 1.0 (and the RDF form of 0.90), 2.0 and Atom, read with XmlLite
// into a small bounded tree of its own and walked from there. Titles become plain one-line text,
// links absolute http or https addresses where they can be resolved.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PlvFeeds {

struct Item {
    std::wstring title; // never empty: an item without one takes its link
    std::wstring link;  // absolute http(s), a relative reference that could not be resolved, or empty
    uint64_t published = 0; // FILETIME in UTC; 0 when the item has no readable date
};

struct Feed {
    std::wstring title;
    std::vector<Item> items; // document order, at most MaxItems
};

constexpr size_t MaxItems = 500;

// Reads the document into the feed (cleared first). On false the feed is empty and the error holds one
// short English text. outerBase is the address the bytes came from: relative links are resolved against
// it when the document names no base of its own; empty leaves them relative. Never throws.
bool Parse(const std::string& bytes, Feed& feed, std::wstring* error = nullptr, const std::wstring& outerBase = {});

// A document whose prolog declares a document type without an internal subset, as RSS 0.91's writers put
// Netscape's: out is the document without that declaration, the HTML names such a type gives turned into
// numeric references (outside comments, CDATA sections and processing instructions), in the document's own
// code units (bytes, or UTF-16 of either order). False, out untouched: no such declaration; a declaration
// with an internal subset, where entities of the document's own would be, stays for the reader to refuse.
bool SkipDocumentType(std::string_view document, std::string& out);

// The text helpers of the reader, shared with its tests.
// Tags removed (a block tag leaves one space), then references decoded and white space collapsed.
std::wstring HtmlToText(std::wstring_view html);
// text points just after a "<".
bool IsBlockTag(std::wstring_view text);
// The named references of HTML 4 (and "apos") and numeric ones; anything else stays as written.
std::wstring DecodeEntities(const std::wstring& text);
// Runs of units 0..32, U+00A0, U+2028 and U+2029 become one space; none at either end.
std::wstring CollapseSpaces(std::wstring_view text);
std::wstring Trim(std::wstring_view text);
// An absolute http(s) reference as it is, another scheme empty, a relative one combined with an http(s) base.
std::wstring ResolveLink(const std::wstring& base, const std::wstring& reference);
// RFC 822 or ISO 8601; 0 when neither reads.
uint64_t ParseDate(std::wstring_view text);

} // namespace PlvFeeds
