// -test commands of the main window's own state: the top of the left panel with the user tile,
// the Pin and On top choices, and the saved places of the file pickers.
#include "diagnostics/Commands.h"

#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "app/UserPicture.h"
#include "app/UserTile.h"
#include "base/dialogs/Dialogs.h"

namespace PlvTest {

namespace {

const char* ModeName(bool floating)
{
    return floating ? "float" : "menu";
}

} // namespace

// Takes no arguments, or width and height with an optional DPI. The picture, the saved window
// choices and the computed layout are printed in that order, and a missing picture is still a
// success with exit code 0.
int LeftTop(Args& args)
{
    int width = 640, height = 720, dpi = 96;
    if (args.size() == 1 || args.size() > 3)
        return Usage();
    if (args.size() >= 2 && (!ParseSide(args[0], width) || !ParseSide(args[1], height)))
        return Usage();
    if (args.size() == 3 && !ParsePositive(args[2], dpi))
        return Usage();
    Print("name=%s", Ascii(PlvUserTile::DisplayName()).c_str());
    MainLayout layout = MainLayout::Compute(width, height, dpi, -1, nullptr, -1, -1);
    // The layout decides the picture's side, and the path lookup and the bitmap below both get
    // this value, so the report matches the size the panel would use.
    int side = layout.UserPicture.right - layout.UserPicture.left;
    bool fromAccount = false;
    std::wstring path = PlvUserTile::PicturePath(side, &fromAccount);
    Print("picture_px=%d picture_from=%s picture=%s", side,
          path.empty() ? "none" : (fromAccount ? "account" : "windows_default"), Ascii(path).c_str());
    if (HBITMAP bitmap = PlvUserTile::PictureBitmap(side, 0xD77800)) {
        DIBSECTION dib = {};
        // An alpha of -1 in the output means the pixels could not be read; w and h then stay at
        // the requested side.
        int centre = -1, corner = -1, w = side, h = side;
        // GetObjectW fills a whole DIBSECTION only for a DIB section, so this size test also tells
        // whether bmBits can be read directly.
        if (GetObjectW(bitmap, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits) {
            w = dib.dsBm.bmWidth;
            h = dib.dsBm.bmHeight;
            const auto* pixels = static_cast<const uint32_t*>(dib.dsBm.bmBits);
            // The index takes side as the row length in 32-bit pixels, and the shift keeps the top
            // byte. With a side of 48 the centre is pixel 24 * 48 + 24 = 1176.
            centre = static_cast<int>(pixels[static_cast<size_t>(side / 2) * side + side / 2] >> 24);
            corner = static_cast<int>(pixels[0] >> 24);
        }
        Print("picture_bitmap=%dx%d centre_alpha=%d corner_alpha=%d", w, h, centre, corner);
        DeleteObject(bitmap);
    } else {
        Print("picture_bitmap=none");
    }
    for (bool floating : {true, false}) {
        bool saved = false;
        Print("%s pin=%d saved=%d ontop=%d", ModeName(floating), MainWindow::IsPinned(floating) ? 1 : 0,
              MainWindow::ReadPin(floating, saved) ? 1 : 0, MainWindow::IsOnTop(floating) ? 1 : 0);
    }
    Print("size=%dx%d dpi=%d", width, height, dpi);
    PrintRect("left", layout.LeftColumn);
    PrintRect("file", layout.File);
    PrintRect("picture", layout.UserPicture);
    PrintRect("name", layout.UserName);
    PrintRect("newleft", layout.AddButton);
    PrintRect("lock", layout.LockButton);
    PrintRect("powertop", layout.PowerButton);
    PrintRect("pinbox", layout.Pin);
    PrintRect("pinsquare", layout.PinBox);
    PrintRect("ontopbox", layout.OnTop);
    PrintRect("ontopsquare", layout.OnTopBox);
    PrintRect("found", layout.LeftList);
    Print("leftpx=%d", layout.LeftWidth);
    return 0;
}

// Accepts a mode followed by on, off or reset, or by ontop and on or off. After a change the state
// is read again for the output, so a failed write shows what is really in force; failure gives
// exit code 1.
int Pin(Args& args)
{
    bool floating = false;
    if (args.empty() || !ParseWindowMode(args[0], floating))
        return Usage();
    // The only form with three arguments, so it is tried first; any other count than two then ends
    // in the usage text.
    if (args.size() == 3 && IsWord(args[1], L"ontop") && (IsWord(args[2], L"on") || IsWord(args[2], L"off"))) {
        bool written = MainWindow::SaveOnTop(floating, IsWord(args[2], L"on"));
        Print("ontop=%s %s ontop=%d", written ? "ok" : "failed", ModeName(floating),
              MainWindow::IsOnTop(floating) ? 1 : 0);
        return written ? 0 : 1;
    }
    if (args.size() != 2)
        return Usage();
    bool done = false;
    if (IsWord(args[1], L"on") || IsWord(args[1], L"off"))
        done = MainWindow::SavePin(floating, IsWord(args[1], L"on"));
    else if (IsWord(args[1], L"reset"))
        done = MainWindow::ForgetPin(floating);
    else
        return Usage();
    bool saved = false;
    Print("%s=%s %s pin=%d saved=%d", Ascii(args[1]).c_str(), done ? "ok" : "failed", ModeName(floating),
          MainWindow::IsPinned(floating) ? 1 : 0, MainWindow::ReadPin(floating, saved) ? 1 : 0);
    return done ? 0 : 1;
}

int Picker(Args& args)
{
    PlvDialogs::PickerPlace place = PlvDialogs::ReadPickerPlace(args[0]);
    Print("picker=%s placed=%d", Ascii(args[0]).c_str(), place.valid ? 1 : 0);
    // The rectangle is printed only for a valid place, while the folder line always follows.
    if (place.valid)
        Print("rect=%d,%d,%d,%d", place.x, place.y, place.width, place.height);
    Print("folder=%s", Ascii(place.folder).c_str());
    return 0;
}

} // namespace PlvTest
