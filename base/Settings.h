#pragma once
// The program's registry key and the plain number values kept under it.
#include <windows.h>

namespace PlvSettings {

// Sub keys of HKEY_CURRENT_USER.
inline constexpr const wchar_t* ProgramKey = L"Software\\TAVIK\\Pilvandor";
inline constexpr const wchar_t* SettingsKey = L"Software\\TAVIK\\Pilvandor\\Settings";
inline constexpr const wchar_t* AppearanceKey = L"Software\\TAVIK\\Pilvandor\\Appearance";

// A REG_DWORD value; a value of another type or size counts as absent (false).
[[nodiscard]] bool ReadDword(const wchar_t* subKey, const wchar_t* valueName, DWORD& value);
// Writes a REG_DWORD value, creating the key when missing.
[[nodiscard]] bool WriteDword(const wchar_t* subKey, const wchar_t* valueName, DWORD value);

// ReadDword for a value under ProgramKey that is read on every paint: the answer is kept for the
// process and the registry asked again only once anything under the program's key has changed
// since, whoever changed it (a setter, a settings import or restore, another process, a deleted
// key), as a change notification tells. Where the notification cannot be had, every read asks, and
// so does every read while the program's parent key does not exist: a read makes no key.
[[nodiscard]] bool ReadKeptDword(const wchar_t* subKey, const wchar_t* valueName, DWORD& value);
// Drops the kept values: this process has just written under the program's key. Windows may set
// the change notification only after the write returns, and a read at once must see the write.
// WriteDword calls it itself; any other writer of kept values calls it after writing.
void ForgetKept();
// How many kept reads have asked the registry so far: the tests' proof that a value was kept.
unsigned long long KeptAsks();
// Test seam: the maker of the watch's event in place of CreateEventW (null puts it back). The watch
// is dropped, so that the next kept read makes its own through the maker.
using EventMaker = HANDLE (*)();
void SetEventMakerForTests(EventMaker make);

} // namespace PlvSettings
