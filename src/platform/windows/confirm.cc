#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/confirm.h"
#include "platform/error_line.h"
#include "platform/windows/interrupts.h"
#include "platform/windows/system.h"

namespace {

constexpr WORD kIconId = 100;
constexpr WORD kTextId = 101;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

// An in-memory dialog template: a header, then items, each starting on a DWORD.
class Template {
 public:
  Template(DWORD style, const wchar_t* title, WORD items) {
    Dword(style);
    Dword(0);  // extended style
    words_.push_back(items);
    for (int i = 0; i < 4; ++i) words_.push_back(0);  // placed and sized at run time
    words_.push_back(0);                              // no menu
    words_.push_back(0);                              // the standard dialog class
    String(title);
  }

  void Item(DWORD style, WORD id, WORD controlClass, const wchar_t* title) {
    if (words_.size() % 2 != 0) words_.push_back(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    for (int i = 0; i < 4; ++i) words_.push_back(0);
    words_.push_back(id);
    words_.push_back(0xFFFF);
    words_.push_back(controlClass);
    String(title);
    words_.push_back(0);  // no creation data
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Dword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void String(const wchar_t* text) {
    do words_.push_back(static_cast<WORD>(*text));
    while (*text++ != L'\0');
  }

  std::vector<WORD> words_;
};

Template MakeConfirmTemplate() {
  Template dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND, L"Confirm", 4);
  dialog.Item(SS_ICON, kIconId, kStaticClass, L"");
  // Wraps words, breaks one too long for a line, and shows any name as it is: an '&' is no
  // access key here.
  dialog.Item(SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kTextId, kStaticClass, L"");
  dialog.Item(WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDYES, kButtonClass, L"&Yes");
  dialog.Item(WS_TABSTOP | BS_PUSHBUTTON, IDNO, kButtonClass, L"&No");
  return dialog;
}

struct Question {
  const char* prompt;
  HFONT font;
  InterruptHoldUntilQuestion* hold;
};

// A user32 call that older Windows lack, looked up once; null where it is missing.
template <typename Call>
Call User32(const char* name) {
  return FindSystemCall<Call>(L"user32.dll", name);
}

// The DPI of the monitor the dialog is on (Windows 10 1607 on), else the system's.
UINT DialogDpi(HWND dialog) {
  static const auto getDpi = User32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (getDpi != nullptr) {
    if (const UINT dpi = getDpi(dialog)) return dpi;
  }
  HDC dc = GetDC(dialog);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(dialog, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The message font and icon size for that DPI, so that the dialog is drawn for its monitor.
void MetricsForDpi(UINT dpi, NONCLIENTMETRICSW& metrics, int& iconWidth, int& iconHeight) {
  static const auto parameters = User32<BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT)>("SystemParametersInfoForDpi");
  static const auto systemMetric = User32<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
  ZeroMemory(&metrics, sizeof metrics);
  metrics.cbSize = sizeof metrics;
  if (parameters == nullptr || !parameters(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  }
  iconWidth = systemMetric ? systemMetric(SM_CXICON, dpi) : GetSystemMetrics(SM_CXICON);
  iconHeight = systemMetric ? systemMetric(SM_CYICON, dpi) : GetSystemMetrics(SM_CYICON);
}

// The message font for the monitor's DPI on every control, then the question's text and icon;
// the icon's size at that DPI.
SIZE ApplyFont(HWND dialog, Question* question) {
  NONCLIENTMETRICSW metrics;
  int iconWidth = 0, iconHeight = 0;
  MetricsForDpi(DialogDpi(dialog), metrics, iconWidth, iconHeight);
  HFONT old = question->font;
  question->font = CreateFontIndirectW(&metrics.lfMessageFont);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(question->font), FALSE);
  }
  if (old) DeleteObject(old);
  SetDlgItemTextA(dialog, kTextId, question->prompt);
  SendDlgItemMessageA(dialog, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_QUESTION)), 0);
  return SIZE{iconWidth, iconHeight};
}

// The work area of the monitor the user looks at: the one with the console window, else the
// primary one.
RECT WorkArea() {
  HWND console = GetConsoleWindow();
  HMONITOR monitor = console ? MonitorFromWindow(console, MONITOR_DEFAULTTOPRIMARY)
                             : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info;
  info.cbSize = sizeof info;
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoA(monitor, &info)) work = info.rcWork;
  return work;
}

// The font's dialog units, so spacing grows with it, and the question's size wrapped at
// `wrapWidth`, measured as the text control draws it (SS_LEFT, SS_NOPREFIX, SS_EDITCONTROL).
struct TextSize {
  int unitX, unitY;
  RECT text;
};
TextSize MeasureText(HWND dialog, const Question& question, int wrapWidth) {
  HDC dc = GetDC(dialog);
  HGDIOBJ oldFont = SelectObject(dc, question.font);
  TEXTMETRICA textMetrics;
  GetTextMetricsA(dc, &textMetrics);
  SIZE alphabet;
  GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
  RECT text = {0, 0, wrapWidth, 0};
  DrawTextA(dc, question.prompt, -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(dc, oldFont);
  ReleaseDC(dialog, dc);
  return TextSize{(alphabet.cx / 26 + 1) / 2, static_cast<int>(textMetrics.tmHeight), text};
}

// Places the icon, the text and the buttons; the window's size. Never larger than the work
// area, at any DPI: a name of no end is cut, the buttons stay.
SIZE PlaceControls(HWND dialog, const TextSize& measured, SIZE icon, const RECT& work) {
  auto dx = [&measured](int n) { return MulDiv(n, measured.unitX, 4); };
  auto dy = [&measured](int n) { return MulDiv(n, measured.unitY, 8); };
  const int margin = dx(8);
  const int buttonWidth = dx(50);
  const int buttonHeight = dy(14);
  const int buttonGap = dx(4);
  const DWORD style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE));
  RECT border = {0, 0, 0, 0};
  AdjustWindowRectEx(&border, style, FALSE, exStyle);
  const int roomHeight = (work.bottom - work.top) - (border.bottom - border.top) - 3 * margin - buttonHeight;
  const int roomWidth = (work.right - work.left) - (border.right - border.left) - 3 * margin - icon.cx;
  const RECT& text = measured.text;
  const int textWidth = std::max(0, std::min<int>(text.right - text.left, roomWidth));
  const int textHeight = std::max(0, std::min<int>(text.bottom - text.top, roomHeight));
  const int topHeight = std::max<int>(icon.cy, textHeight);
  const int clientWidth = 2 * margin + std::max<int>(icon.cx + margin + textWidth, 2 * buttonWidth + buttonGap);
  const int clientHeight = 3 * margin + topHeight + buttonHeight;

  MoveWindow(GetDlgItem(dialog, kIconId), margin, margin, icon.cx, icon.cy, FALSE);
  MoveWindow(GetDlgItem(dialog, kTextId), 2 * margin + icon.cx, margin + (topHeight - textHeight) / 2, textWidth,
             textHeight, FALSE);
  const int buttonsLeft = (clientWidth - 2 * buttonWidth - buttonGap) / 2;
  const int buttonsTop = 2 * margin + topHeight;
  MoveWindow(GetDlgItem(dialog, IDYES), buttonsLeft, buttonsTop, buttonWidth, buttonHeight, FALSE);
  MoveWindow(GetDlgItem(dialog, IDNO), buttonsLeft + buttonWidth + buttonGap, buttonsTop, buttonWidth, buttonHeight,
             FALSE);

  RECT frame = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// Centred on the work area with Yes the default, and in the foreground; or, moved to a monitor
// of another DPI, resized where Windows suggests.
void Raise(HWND dialog, SIZE size, const RECT& work, const RECT* suggested) {
  if (suggested) {
    SetWindowPos(dialog, nullptr, suggested->left, suggested->top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(dialog, nullptr, TRUE);
    return;
  }
  SetWindowPos(dialog, HWND_TOP, work.left + (work.right - work.left - size.cx) / 2,
               work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy, 0);
  SendMessageA(dialog, DM_SETDEFID, IDYES, 0);
  // The foreground lock keeps the question behind the window the user clicked during a long
  // install; then its taskbar button flashes until it is activated.
  if (!SetForegroundWindow(dialog)) {
    FLASHWINFO flash = {sizeof flash, dialog, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
  }
}

// Sizes the dialog to its text in the system's message font at the monitor's DPI and centres
// it, or, when it was moved to a monitor of another DPI, puts it where Windows suggests.
void Layout(HWND dialog, Question* question, const RECT* suggested = nullptr) {
  const SIZE icon = ApplyFont(dialog, question);
  const RECT work = WorkArea();
  const TextSize measured = MeasureText(dialog, *question, (work.right - work.left) / 2);
  Raise(dialog, PlaceControls(dialog, measured, icon, work), work, suggested);
}

INT_PTR CALLBACK ConfirmProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      Layout(dialog, reinterpret_cast<Question*>(lparam));
      reinterpret_cast<Question*>(lparam)->hold->OnScreen();  // at a question, Ctrl+C ends the tool again
      return TRUE;                                            // focus on the first tab stop: Yes
    case WM_DPICHANGED:                                       // moved to a monitor of another DPI
      Layout(dialog, reinterpret_cast<Question*>(GetWindowLongPtrA(dialog, DWLP_USER)),
             reinterpret_cast<const RECT*>(lparam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDYES:
          EndDialog(dialog, IDYES);
          return TRUE;
        case IDNO:
        case IDCANCEL:  // Escape
          EndDialog(dialog, IDNO);
          return TRUE;
      }
      break;
    case WM_CLOSE:  // the close box or Alt+F4: dismissed, not answered
      EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

Answer ConfirmYesNo(const char* prompt, NoAnswer* noAnswer) {
  InterruptHoldUntilQuestion hold;
  if (!DesktopVisible()) {
    noAnswer->notShown = "no desktop is visible to this process";
    return Answer::kDismissed;
  }
  static const Template confirm = MakeConfirmTemplate();
  // The manifest's themed buttons, loaded only now that a question is due: by name, so that the
  // manifest's version 6 is found, from the system folder that start-up limited loading to.
  static const bool styled = [] {
    const auto initialize = FindSystemCall<void(WINAPI*)()>(L"comctl32.dll", "InitCommonControls");
    if (initialize != nullptr) initialize();
    return true;
  }();
  (void)styled;
  Question question = {prompt, nullptr, &hold};
  DWORD error = 0;
  auto show = [&] {
    SetLastError(0);
    const INT_PTR shown = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), confirm.Get(), nullptr, ConfirmProc,
                                                  reinterpret_cast<LPARAM>(&question));
    error = GetLastError();
    return shown;
  };
  INT_PTR result = show();
  // Under Wine the desktop window comes with the first window made, and is waited for a fixed time;
  // on a machine too busy for it to be up by then, the dialog fails with 1400 and is never shown.
  // Asking for the desktop waits for it again: the dialog is tried once more when it answers, for a
  // minute at most (Windows itself never fails so). Once it has answered, a second 1400 is final:
  // Wine with no display gives a desktop but no dialog, and waiting would change nothing.
  const ULONGLONG until = GetTickCount64() + 60000;
  while (result == -1 && error == ERROR_INVALID_WINDOW_HANDLE && GetTickCount64() < until) {
    if (IsWindow(GetDesktopWindow())) {
      result = show();
      break;
    }
    Sleep(100);
  }
  if (question.font) DeleteObject(question.font);
  if (result == -1 || result == 0) {
    noAnswer->notShown = ErrorWords(static_cast<int>(error));
    return Answer::kDismissed;
  }
  // A dialog ended by the application closing is no Yes.
  return result == IDYES ? Answer::kYes : result == IDNO ? Answer::kNo : Answer::kDismissed;
}
