#pragma once
// The bottom panel's store: the slots under Tabs\Order, the current collection under Tabs\Current,
// every edit of the slots with its result code and the one-step undo of the last move; and the
// window-free geometry of the panel (its slot texts, tile metrics and hit tests). Nothing of Order
// is cached: every operation reads it afresh. UI thread only.
#include "panels/Collections.h"
#include "panels/LeftUser.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// One entry of the bottom panel (a slot that is neither empty nor a separator).
struct BottomEntry {
    std::wstring id;   // the slot's string
    std::wstring name; // the row's name, or the collection's; empty when it does not resolve
    bool isFile = false;
    PlvLeftUser::Row row; // a file or folder entry's row; kind 0 otherwise
};

// Something dragged over the bottom panel from outside it: a row of the left panel or a list, or
// paths from the shell. The sender owns it; the panel writes its hit.
struct BottomDrop {
    POINT point{};                       // in the main window's client coordinates
    std::vector<CollectionSource> items; // what would be added to a collection
    std::wstring sourceCollection;       // the collection the items come from, if any
    int32_t hit = -1;                    // the accepted place: entry, -2 "+", -100 - slot; -1 refused
    PlvLeftUser::Row row;                // the dragged row; kind 0 for a shell drop
    PlvLeftPanel::MovedSource moved;     // where it is taken from (row index -1: nowhere)
};

namespace PlvTabs {

// The main window's copy of the panel, rebuilt whole by every reload, with the hover and name
// scrolling of the hot file or folder entry and the panel's own drag.
struct Model {
    std::vector<std::wstring> slots;
    std::vector<BottomEntry> entries;
    std::vector<int32_t> iconIndices; // per entry; -1 for a collection
    std::vector<bool> missing;        // per entry: a file or folder whose path is surely gone
    std::wstring currentId;
    int32_t hotEntry = -1;
    int32_t scrollOffset = 0;
    int32_t scrollPhase = 0; // 0 waiting, 1 scrolling, 2 resting at the end, 3 resting at the start
    int32_t cutCount = 0;
    UINT scrollTimerMs = 0;  // the period the name scroll timer was last set to; 0 when stopped
    // The panel's own drag.
    bool pressPending = false;
    bool dragging = false;
    std::wstring pressedId;
    PlvLeftUser::DropPlace dropPlace;
    RECT dropMarker{};
    // An outside drag over the band: the hit of its last hover (-1 none) and whether it is over it.
    int32_t hoverHit = -1;
    bool overBand = false;
    bool pressedIsFile = false;
    bool lockedAtPress = false;
    POINT pressPoint{};
    bool cursorRefused = false; // the drag shows the "no" cursor
    int32_t cachedHit = -1;
    int32_t cachedResult = -1;
    // A drop on "+" waiting for the main window's message that opens the editor.
    std::vector<CollectionSource> pendingItems;
    int32_t pendingSlot = -1;
    PlvLeftPanel::MovedSource pendingMoved;
    // A shell drop waiting for the main window's message that carries it out.
    BottomDrop stripDrop;
};

// The drop record a drag on this thread is sending to the main window: the window takes a record
// only while it is announced here. SendDrop announces it around its SendMessageW.
const BottomDrop* AnnouncedDrop();
LRESULT SendDrop(HWND mainWindow, int phase, BottomDrop* record);

// A file or folder entry's row; else a collection row named after the collection; false with
// the row reset when the id names neither.
[[nodiscard]] bool RowForEntry(const std::wstring& id, PlvLeftUser::Row& row);

// A slot's forms: "" empty (stored as "-"), "|N" a separator, "@N" TAB row text a file or folder
// entry, any other text a collection's id.
const wchar_t* TabsKey(); // "Software\TAVIK\Pilvandor\Tabs"

// Reading.
std::vector<std::wstring> ReadOrder();
std::vector<BottomEntry> ReadEntries();
BottomEntry MakeEntry(const std::wstring& slot);
std::wstring ReadCurrent();
std::wstring EntryName(const std::wstring& id);
[[nodiscard]] bool ParseFileEntry(const std::wstring& id, PlvLeftUser::Row& row);
bool IsFileEntry(const std::wstring& id);
bool IsSeparator(const std::wstring& id);
int32_t IndexOf(const std::vector<std::wstring>& slots, const std::wstring& id);
std::vector<std::wstring> LeftPanelCollectionIds();
std::wstring NewFileEntryId(const std::vector<std::wstring>& slots, const PlvLeftUser::Row& row);
std::wstring NewSeparatorId(const std::vector<std::wstring>& slots);
bool HasFileEntryFor(const std::wstring& path);

// Writing. Result codes of the edits:
inline constexpr int Done = 0;         // added, moved, swapped
inline constexpr int NoChange = 1;     // nothing changed (SwapWithNeighbour: already first)
inline constexpr int Refused = 2;      // refused by the rules (SwapWithNeighbour, MoveEntryBefore: not found)
inline constexpr int WriteFailed = 3;  // the registry refused the write

[[nodiscard]] bool WriteOrder(const std::vector<std::wstring>& slots);
[[nodiscard]] bool WriteCurrent(const std::wstring& id);
[[nodiscard]] bool Reset();
[[nodiscard]] bool AddEntry(const std::wstring& id);
int AddFileEntry(const PlvLeftUser::Row& row, PlvLeftUser::DropPlace place, std::wstring* newId);
int MoveEntryToSlot(const std::wstring& id, PlvLeftUser::DropPlace place);
// The move rule on a caller's list, without writing: 0 refused, 1 nothing changed, 2 changed.
// A target of the number of slots + PlvLeftUser::MaxSlotsPast or further is refused.
int MoveEntry(std::vector<std::wstring>& slots, int32_t from, const std::wstring& id, PlvLeftUser::DropPlace place,
              int32_t* finalIndex);
int SwapWithNeighbour(const std::wstring& id, bool up);
int MoveEntryBefore(const std::wstring& id, const std::wstring& beforeId);
// True when the entry moved; false (nothing changed) for indices out of range or a move onto itself.
bool MoveEntryInList(std::vector<BottomEntry>& entries, int32_t from, int32_t before);
[[nodiscard]] bool WriteEntries(const std::vector<BottomEntry>& entries);
[[nodiscard]] bool RemoveEntry(const std::wstring& id);
[[nodiscard]] bool AddSeparator(const std::wstring& id, bool after);
[[nodiscard]] bool RemoveSeparator(const std::wstring& id);
[[nodiscard]] bool RenameFileEntry(const std::wstring& id, const std::wstring& newName, std::wstring* newId);

// A test seam under every write of Order and Current (and their deletion): when set and returning
// true for the value's name, the write is refused as the registry refuses one.
using RefuseWrite = bool (*)(const wchar_t* valueName);
void SetRefuseWrite(RefuseWrite refuse);

// The one-step undo of the panel's own last move; every successful WriteOrder drops it. The undo
// is taken on the slots as stored then, keeping what another running copy changed since.
void KeepUndo(const std::vector<std::wstring>& slots);
bool HasUndo();
[[nodiscard]] bool TakeUndo(std::vector<std::wstring>& slots);
void ForgetUndo();

// Geometry. The texts the layout receives for the slots: the mark characters below lead them.
inline constexpr wchar_t IconMark = L'\x1E';      // a file or folder entry: room for a 16 px icon
inline constexpr wchar_t SeparatorMark = L'\x1F'; // the whole text of a separator slot

// The slot text of one stored slot string, built from the store alone.
std::wstring ShownName(const std::wstring& slot);

struct Tile {
    int iconSize = 0;
    int padding = 0;
    int width = 0;
    bool labelBelow = false;
    int height = 0;
    int labelTop = 0; // from the tile's top
};
// The icon view's tile at the DPI (0 or less counts as 96) for the base font's text height.
Tile TileMetrics(int dpi, int textHeight);
// The height of "Ag" in the font selected into the context.
int TextHeight(HDC dc);

// The laid-out panel, in client coordinates, as the main window's layout gives it.
struct PanelRects {
    RECT band{};
    RECT plus{};
    std::vector<RECT> entries;
    std::vector<RECT> slots;
    std::vector<int> slotEntry; // per slot: its entry's index, -1 for an empty slot or a separator
    std::vector<bool> slotIsSeparator;
};

struct SlotHit {
    PlvLeftUser::DropPlace place; // index -1 when no slot is under the point
    RECT marker{};
};

int EntryAt(POINT point, const PanelRects& panel);
SlotHit SlotAt(POINT point, const PanelRects& panel);
// An entry index; -2 the "+" button; -100 - i the empty slot i; -1 anything else.
int HitTest(POINT point, const PanelRects& panel);
int SeparatorAt(POINT point, const PanelRects& panel);

} // namespace PlvTabs
