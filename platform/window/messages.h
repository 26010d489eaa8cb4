// Window messages as Win32 numbers them, and the record in which the window
// thread hands every message of an engine window to the window listeners.
//
// The window thread turns X events into these records (see
// event_translator.h), so that listeners written against window messages
// read like their design and can be tested by feeding records.
#pragma once

#include <cstdint>

namespace platform::window {

// An X window id; 0 is no window.
typedef unsigned long WindowHandle;

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_SETICON = 0x0080;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_USER = 0x0400;

// WM_ACTIVATE's low word.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
constexpr uint32_t WA_CLICKACTIVE = 2;

// The button and key state of mouse messages (wParam; WM_MOUSEWHEEL: its
// low word).
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// One wheel notch.
constexpr int WHEEL_DELTA = 120;

// WM_SYSCOMMAND's commands the engine swallows.
constexpr uint32_t SC_SCREENSAVE = 0xF140;
constexpr uint32_t SC_MONITORPOWER = 0xF170;

// WM_SETICON's wParam.
constexpr uint32_t ICON_SMALL = 0;
constexpr uint32_t ICON_BIG = 1;

struct Message {
    WindowHandle window = 0;
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    // The tick count (platform::sys::tickCount) at which the window thread
    // received the event, never the X server's time.
    uint32_t time = 0;
};

// Two signed 16-bit words in one lParam, x (or the low word) first.
inline intptr_t makeLParam(int low, int high) {
    return intptr_t(uint32_t(uint16_t(int16_t(low))) | (uint32_t(uint16_t(int16_t(high))) << 16));
}
inline uintptr_t makeWParam(uint32_t low, uint32_t high) {
    return uintptr_t((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
// The signed low and high words (GET_X_LPARAM, GET_Y_LPARAM,
// GET_WHEEL_DELTA_WPARAM).
inline int lowWord(intptr_t value) { return int16_t(uint16_t(uintptr_t(value) & 0xFFFF)); }
inline int highWord(intptr_t value) { return int16_t(uint16_t((uintptr_t(value) >> 16) & 0xFFFF)); }

// The thread's message being handled: its receipt time, as GetMessageTime
// gives it on Win32. 0 on a thread that handles no message.
uint32_t currentMessageTime();
// Set by whoever dispatches a message on this thread.
void setCurrentMessageTime(uint32_t time);

}  // namespace platform::window
