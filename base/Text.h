#pragma once
// The one pair of converters between the program's UTF-16 text and the UTF-8 of files and logs.
#include <string>
#include <string_view>
#include <vector>

namespace PlvText {

// Unpaired surrogates become U+FFFD; nothing is dropped silently.
std::string Utf8(std::wstring_view text);
// Invalid byte sequences become U+FFFD.
std::wstring Wide(std::string_view utf8);

// Compares without regard to case, as the command line's switches and words are compared.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
// The same for the text's first characters; an empty prefix starts every text.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
// Each character through towlower: a key for comparing names without regard to case.
std::wstring ToLower(std::wstring_view text);
// The text in the system's upper case, character by character, as EqualsNoCase compares: two texts
// are EqualsNoCase exactly when their folds are equal, so the fold is a key to hash them by.
std::wstring FoldCase(std::wstring_view text);
// Without the white space (as iswspace classifies it) at both ends.
std::wstring Trim(std::wstring_view text);

// Every "&" doubled, so that a menu shows a name as it stands instead of taking an access key, and its
// bidirectional controls made inert (BidiInert).
std::wstring MenuEscape(std::wstring_view text);

// A user's or file's name as it is drawn: each bidirectional embedding, override or isolate in it
// is closed right where it opens, so that none reorders the name or the text drawn around it
// ("\u202Eevil.exe" is drawn "evil.exe", not "exe.live"). Every character of the name is kept.
std::wstring BidiInert(std::wstring_view name);

// The fields between TABs, empty ones included: a text without a TAB is one field.
std::vector<std::wstring> SplitAtTabs(const std::wstring& text);
// The value of a hexadecimal digit; -1 for any other character.
int HexDigit(wchar_t c);

} // namespace PlvText
