#pragma once
// The web search of Shift+Enter: eight fixed engines, the user's choice in Settings\SearchEngine
// and the query address built from the typed text.
#include <windows.h>

#include <cstdint>
#include <string>

namespace PlvWebSearch {

int32_t EngineCount();
// Empty outside 0 to 7.
std::wstring EngineName(int32_t index);
// The query address prefix, to which the encoded text is appended; empty outside 0 to 7.
std::wstring EngineUrl(int32_t index);
// Case-insensitive; -1 when no engine has the name.
int32_t EngineIndex(const std::wstring& name);

// The saved engine; 0 when the value is absent or names no engine. wasSet: the value could be read.
int32_t CurrentEngine(bool* wasSet = nullptr);
[[nodiscard]] bool SaveEngine(int32_t index);
// Test seam under SaveEngine: when set and returning true, the write is refused as the registry
// refuses one (Wine enforces no key security). Null puts back none.
using RefuseSave = bool (*)();
void SetRefuseSaveForTests(RefuseSave refuse);
// True when the value was deleted or was not there.
[[nodiscard]] bool ForgetEngine();

// The text trimmed, as UTF-8, with every byte but A-Z a-z 0-9 - . _ ~ written %XX.
std::wstring EncodeQuery(const std::wstring& text);
// Prefix and encoded text; empty when the text encodes to nothing or the index is out of range.
std::wstring QueryUrl(int32_t index, const std::wstring& text);

// The "Default Search Engine" dialog: true when a choice was saved.
bool ChooseEngineDialog(HWND owner);
INT_PTR CALLBACK EngineDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The preview line and OK follow the list's selection.
void ShowPreview(HWND dialog);

} // namespace PlvWebSearch
