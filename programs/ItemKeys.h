#pragma once
// Item keys: the stable name of a programs entry by which every arrangement the user makes is
// stored, independent of which Programs root holds the entry and where the roots lie.
#include <string>
#include <string_view>

namespace PlvDefaults {

// "app:" and the app id for an Apps-folder name; else the path relative to the user root (tried
// first) or the common root without the backslash after the root; empty for any other path.
std::wstring ItemKey(std::wstring_view path, std::wstring_view userRoot, std::wstring_view commonRoot);

// The path lies inside the root folder (the root itself does not count); case is ignored.
bool IsUnderRoot(std::wstring_view path, std::wstring_view root);

// The existing file a key names under the user root, else under the common root; empty when
// neither holds one. Keys that could leave the root ("." or ".." parts, a ":") never resolve.
std::wstring ResolveKey(std::wstring_view key, std::wstring_view userRoot, std::wstring_view commonRoot);

// Whether the key stays inside any root it is joined to: no "." or ".." parts and no ":".
bool IsSafeRelativeKey(std::wstring_view key);

// Two keys name the same entry (ordinal comparison without regard to case).
bool SameKey(std::wstring_view a, std::wstring_view b);

} // namespace PlvDefaults
