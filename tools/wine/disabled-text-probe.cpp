// What Wine does with the text of a disabled check box or push button, with no program of the menu's: a dialog
// of its own (9-point "Segoe UI", as the program's dialogs) shows each text twice at the same width, once
// enabled and once disabled, at the width the text needs and again 30 dialog units wider, prints where the
// dark ink of each text ends (the light copy a disabled text casts is left out) and saves the dialog as a
// picture (the path given, else disabled-text-probe.bmp). Where a disabled text's last letter is cut in the
// picture at both widths, with its ink ending at the same column, the cut is the drawing's own and no width
// mends it.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Probe {
    std::wstring text;
    bool tick;
};

const Probe Probes[] = {
    {L"Lock &width", true},          {L"Breite &sperren", true},           {L"Verrouiller la &largeur", true},
    {L"Закрепить &ширину", true},    {L"Breite sperren", true},            {L"Hidden &items...", false},
    {L"Ausgeblendete &Elemente...", false}, {L"Éléments &masqués...", false}, {L"Скрытые &элементы...", false},
};
constexpr int Count = static_cast<int>(sizeof(Probes) / sizeof(Probes[0]));
constexpr int Extras[] = {0, 30};
constexpr WORD FirstId = 200;
constexpr WORD FocusId = 100;

std::vector<WORD> words;

void Word(WORD w)
{
    words.push_back(w);
}

void Text(const wchar_t* text)
{
    while (*text)
        words.push_back(static_cast<WORD>(*text++));
    words.push_back(0);
}

void Control(DWORD style, int x, int y, int cx, int cy, WORD id, const wchar_t* text)
{
    if (words.size() % 2)
        Word(0);
    style |= WS_CHILD | WS_VISIBLE;
    Word(LOWORD(style));
    Word(HIWORD(style));
    Word(0);
    Word(0);
    for (int v : {x, y, cx, cy})
        Word(static_cast<WORD>(v));
    Word(id);
    Text(L"BUTTON");
    Text(text);
    Word(0);
}

// The width in dialog units the text needs in the dialogs' font with a box or a button's edges, as the
// program's dialog kit measures it.
int NeedUnits(const Probe& probe)
{
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE alphabet = {};
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
    const int baseX = (alphabet.cx / 26 + 1) / 2;
    RECT rect = {0, 0, 0, 0};
    DrawTextW(dc, probe.text.c_str(), -1, &rect, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return (rect.right * 4 + baseX - 1) / baseX + 1 + (probe.tick ? 14 : 10);
}

int Light(COLORREF colour)
{
    return (GetRValue(colour) * 30 + GetGValue(colour) * 59 + GetBValue(colour) * 11) / 100;
}

// The last column inside the control's edges with a pixel of the text: clearly darker than the face (the
// light copy a disabled text casts is no ink of its own).
int InkEnd(HDC screen, HWND control, COLORREF face)
{
    RECT rect = {};
    GetWindowRect(control, &rect);
    const int edge = 3;
    for (int x = rect.right - edge - 1; x >= rect.left; x--)
        for (int y = rect.top + edge; y < rect.bottom - edge; y++)
            if (Light(GetPixel(screen, x, y)) < Light(face) - 48)
                return x - rect.left;
    return -1;
}

std::wstring picturePath = L"disabled-text-probe.bmp";

// The window as the screen shows it, as a 24-bit BMP file.
bool SavePicture(HWND window, const std::wstring& path)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool saved = false;
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        SelectObject(memory, old);
        const DWORD size = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
        BITMAPFILEHEADER file = {0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size),
                                 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
        HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        saved = out != INVALID_HANDLE_VALUE && WriteFile(out, &file, sizeof(file), &written, nullptr) &&
                WriteFile(out, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr) &&
                WriteFile(out, bits, size, &written, nullptr);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        for (int i = 0; i < Count * 2; i++)
            EnableWindow(GetDlgItem(dialog, FirstId + 2 * i + 1), FALSE);
        SetFocus(GetDlgItem(dialog, FocusId));
        SetTimer(dialog, 1, 1000, nullptr);
        return FALSE;
    }
    if (message != WM_TIMER)
        return FALSE;
    KillTimer(dialog, 1);
    HDC screen = GetDC(nullptr);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int i = 0; i < Count * 2; i++) {
        const Probe& probe = Probes[i % Count];
        HWND on = GetDlgItem(dialog, FirstId + 2 * i), off = GetDlgItem(dialog, FirstId + 2 * i + 1);
        RECT client = {};
        GetClientRect(on, &client);
        const int enabled = InkEnd(screen, on, face), disabled = InkEnd(screen, off, face);
        char text[256] = {};
        WideCharToMultiByte(CP_UTF8, 0, probe.text.c_str(), -1, text, sizeof(text), nullptr, nullptr);
        printf("text=\"%s\" kind=%s width=%ld wider=%d enabled=%d disabled=%d cut=%d\n", text,
               probe.tick ? "check" : "push", client.right, Extras[i / Count], enabled, disabled, enabled - disabled);
    }
    ReleaseDC(nullptr, screen);
    char path[520] = {};
    WideCharToMultiByte(CP_UTF8, 0, picturePath.c_str(), -1, path, sizeof(path), nullptr, nullptr);
    printf("picture=%s saved=%d\n", path, SavePicture(dialog, picturePath) ? 1 : 0);
    fflush(stdout);
    EndDialog(dialog, 0);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1)
        picturePath = argv[1];
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    Word(LOWORD(style));
    Word(HIWORD(style));
    Word(0);
    Word(0);
    Word(static_cast<WORD>(Count * 4 + 1));
    Word(0);
    Word(0);
    Word(440);
    Word(static_cast<WORD>(16 * Count * 2 + 30));
    Word(0);
    Word(0);
    Text(L"Disabled text probe");
    Word(9);
    Text(L"Segoe UI");
    for (int i = 0; i < Count * 2; i++) {
        const Probe& probe = Probes[i % Count];
        const int width = NeedUnits(probe) + Extras[i / Count];
        const DWORD kind = WS_TABSTOP | (probe.tick ? BS_AUTOCHECKBOX : BS_PUSHBUTTON);
        for (int k = 0; k < 2; k++)
            Control(kind, 7 + 215 * k, 7 + 16 * i, width, probe.tick ? 10 : 14, static_cast<WORD>(FirstId + 2 * i + k),
                    probe.text.c_str());
    }
    Control(WS_TABSTOP | BS_PUSHBUTTON, 7, 7 + 16 * Count * 2, 50, 14, FocusId, L"x");
    if (words.size() % 2)
        Word(0);
    // The template is read from a block that starts on a 4-byte boundary, as a heap block does.
    auto* block = static_cast<WORD*>(HeapAlloc(GetProcessHeap(), 0, words.size() * sizeof(WORD)));
    if (!block)
        return 1;
    CopyMemory(block, words.data(), words.size() * sizeof(WORD));
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(block),
                                                   nullptr, Procedure, 0);
    HeapFree(GetProcessHeap(), 0, block);
    return result == -1 ? 1 : 0;
}
