#pragma once
// The row drag between the lists: the one record of a pressed row that may become a drag and of
// the drag under way, with what the left panel code found under the cursor. The list windows
// feed it their mouse messages; the left panel code decides where a row may go. UI thread only.
#include "panels/Collections.h"
#include "panels/LeftUser.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct ListView;

struct RowDrag {
    ListView* source = nullptr;  // the list of a pressed row that may become a drag
    int32_t pressedRow = -1;
    POINT pressPoint = {};       // screen
    bool active = false;
    int32_t leftRow = -1;        // the dragged slot when the row comes from the left panel
    PlvLeftUser::Row row;        // what the entry becomes as a left panel row
    PlvLeftUser::DropPlace leftDrop;
    int32_t autoScroll = 0;      // -1 up, 1 down, 0 none
    std::vector<CollectionSource> sources;
    std::wstring shownPlace;     // the collection the programs list showed when the row came from it
    int32_t bottomTarget = -1;
    std::wstring filePath;       // handed to the shell drag; empty: the row cannot leave the program
    bool outOnly = false;        // no target inside the program takes the row
    int32_t programsRow = -1;
    std::wstring programsKey;
    int32_t programsDrop = -1;
    ListView* captureList = nullptr;
    bool refused = false;        // the press ends in the refusal while a search is shown
    ListView* sourcePopup = nullptr;
    int32_t sourcePopupRow = -1;
    std::wstring sourceKey;
    std::wstring folderKey;
    std::wstring sourcePath;     // added to the top programs list as an extra item
    int32_t popupDrop = -1;
    bool rightButton = false;
    int32_t groupDrop = -1;
    std::wstring groupableKey;
    bool fileExists = false;
    bool collectionTarget = false;
    int32_t placeRow = -1;
    std::wstring placeKey;
    std::wstring placePath;
    std::wstring originCollection;
    std::wstring originPath;
    std::wstring originName;
};

namespace PlvList {

// The one drag of the process, reset when the lists go.
extern RowDrag Drag;

// The mouse move after a right press on a row: true when it started a drag or dragged the row's
// path out of the program.
bool RightDragMove(ListView& list, WPARAM keys);

} // namespace PlvList
