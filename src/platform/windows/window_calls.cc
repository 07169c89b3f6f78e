// The window DLLs' calls, bound at their first use rather than by the import table: a run with
// nothing to ask (the common one) never loads user32 or gdi32, which under Wine costs as much as
// the scan itself. The compiler calls a DLL's function through its import slot (`__imp_` and the
// name, on 32-bit Windows `__imp__` and the stdcall name `Name@N`); those slots are defined here,
// each holding at first a stub that looks the call up in the system folder's DLL, puts it in the
// slot and makes the call. No toolchain delay-import thunk is involved.

#include <windows.h>

#include <string>

#include "platform/error_line.h"
#include "platform/windows/system.h"
#include "platform/windows/wide_text.h"

// Each call: its DLL, its name, and the bytes of its arguments on 32-bit Windows (the `@N` of its
// name there). A call the layer makes that is missing here, or has the wrong size, is linked
// from the import library instead, which tests/wine/check_exe.sh refuses; that script reads this
// table too, for the calls that Windows 7 must have.
#ifdef _WIN64
// Calls of their own on 64-bit Windows; on 32-bit windows.h makes them the two without "Ptr".
#define USBOFFER_WINDOW_LONG_PTR_CALLS(CALL) \
  CALL(user32, GetWindowLongPtrA, 8)         \
  CALL(user32, SetWindowLongPtrA, 12)
#else
#define USBOFFER_WINDOW_LONG_PTR_CALLS(CALL)
#endif
#define USBOFFER_WINDOW_CALLS(CALL)        \
  CALL(user32, AdjustWindowRectEx, 16)     \
  CALL(user32, CharLowerBuffW, 8)          \
  CALL(user32, DialogBoxIndirectParamA, 20) \
  CALL(user32, DrawTextA, 20)              \
  CALL(user32, EndDialog, 8)               \
  CALL(user32, FlashWindowEx, 4)           \
  CALL(user32, GetDC, 4)                   \
  CALL(user32, GetDesktopWindow, 0)        \
  CALL(user32, GetDlgItem, 8)              \
  CALL(user32, GetMonitorInfoA, 8)         \
  CALL(user32, GetProcessWindowStation, 0) \
  CALL(user32, GetSystemMetrics, 4)        \
  CALL(user32, GetUserObjectInformationA, 20) \
  CALL(user32, GetWindow, 8)               \
  CALL(user32, GetWindowLongA, 8)          \
  USBOFFER_WINDOW_LONG_PTR_CALLS(CALL)     \
  CALL(user32, InvalidateRect, 12)         \
  CALL(user32, IsIconic, 4)                \
  CALL(user32, IsWindow, 4)                \
  CALL(user32, IsWindowVisible, 4)         \
  CALL(user32, LoadIconA, 8)               \
  CALL(user32, MonitorFromPoint, 12)       \
  CALL(user32, MonitorFromWindow, 8)       \
  CALL(user32, MoveWindow, 24)             \
  CALL(user32, ReleaseDC, 8)               \
  CALL(user32, SendDlgItemMessageA, 20)    \
  CALL(user32, SendMessageA, 16)           \
  CALL(user32, SetDlgItemTextA, 12)        \
  CALL(user32, SetForegroundWindow, 4)     \
  CALL(user32, SetWindowLongA, 12)         \
  CALL(user32, SetWindowPos, 28)           \
  CALL(user32, SystemParametersInfoW, 16)  \
  CALL(gdi32, CreateFontIndirectW, 4)      \
  CALL(gdi32, DeleteObject, 4)             \
  CALL(gdi32, GetDeviceCaps, 8)            \
  CALL(gdi32, GetTextExtentPoint32A, 16)   \
  CALL(gdi32, GetTextMetricsA, 8)          \
  CALL(gdi32, SelectObject, 8)

namespace {

enum WindowCall {
#define USBOFFER_CALL_INDEX(dll, name, bytes) k##name,
  USBOFFER_WINDOW_CALLS(USBOFFER_CALL_INDEX)
#undef USBOFFER_CALL_INDEX
};

struct CallPlace {
  const wchar_t* dll;
  const char* name;
};

#define USBOFFER_WIDE(text) L##text
#define USBOFFER_CALL_PLACE(dll, name, bytes) {USBOFFER_WIDE(#dll ".dll"), #name},
constexpr CallPlace kPlaces[] = {USBOFFER_WINDOW_CALLS(USBOFFER_CALL_PLACE)};
#undef USBOFFER_CALL_PLACE

// The call itself, never null: a system DLL without a call that Windows 7 already has is no
// Windows the tool can ask on, and calling on would jump to address 0.
FARPROC Bind(WindowCall call) {
  const CallPlace& place = kPlaces[call];
  if (const FARPROC found = FindSystemCall(place.dll, place.name)) return found;
  const int error = static_cast<int>(GetLastError());
  ReportFailure(std::string("find ") + place.name + " in " + Narrow(place.dll), error, "no question can be asked");
  ExitProcess(0);
}

template <typename Call>
struct FirstUse;

// The stub a slot holds until its first call: binds the slot, then calls through it. Its type is
// the call's own, calling convention included, so the arguments arrive and leave as the
// caller put them.
template <typename Result, typename... Arguments>
struct FirstUse<Result(WINAPI*)(Arguments...)> {
  using Call = Result(WINAPI*)(Arguments...);
  template <WindowCall kCall, Call* slot>
  static Result WINAPI Stub(Arguments... arguments) {
    const Call bound = reinterpret_cast<Call>(reinterpret_cast<void*>(Bind(kCall)));
    *slot = bound;
    return bound(arguments...);
  }
};

}  // namespace

#ifdef _WIN64
#define USBOFFER_SLOT_NAME(name, bytes) "__imp_" #name
#else
#define USBOFFER_SLOT_NAME(name, bytes) "__imp__" #name "@" #bytes
#endif

#define USBOFFER_CALL_SLOT(dll, name, bytes)                                                      \
  extern "C" decltype(&::name) usboffer_slot_##name asm(USBOFFER_SLOT_NAME(name, bytes));        \
  decltype(&::name) usboffer_slot_##name = &FirstUse<decltype(&::name)>::Stub<k##name, &usboffer_slot_##name>;
USBOFFER_WINDOW_CALLS(USBOFFER_CALL_SLOT)
