// The handheld's own window classes, each registered once per run as a superclass of a system class, and the
// message numbers its controls and screens exchange.
#pragma once

#include "platform/gui/WindowImpl.h"

// Window classes (the name, the system class it is based on; registered on first use by gui::WindowImpl::Create).
extern gui::SuperclassInfo g_wcBitmapSkinButton;        // CBitmapSkinButton, on BUTTON
extern gui::SuperclassInfo g_wcFRQBmpBtn;               // CFRQBmpBtn (picture kind), on BUTTON
extern gui::SuperclassInfo g_wcFRQCheckListCtrl;        // CFRQCheckListCtrl, on SysListView32
extern gui::SuperclassInfo g_wcFRQComboBox;             // CFRQComboBox, on COMBOBOX
extern gui::SuperclassInfo g_wcFRQRadioButton;          // CFRQRadioButton, on BUTTON
extern gui::SuperclassInfo g_wcFRQCourcesComboCtrl;     // CFRQCourcesComboCtrl, on COMBOBOX
extern gui::SuperclassInfo g_wcEditBox;                 // CEditBox, on EDIT
extern gui::SuperclassInfo g_wcFRQEditSeatsListCtrl;    // CFRQEditSeatsListCtrl, on SysListView32
extern gui::SuperclassInfo g_wcFRQOpenedSeatsListCtrl;  // CFRQOpenedSeatsListCtrl, on SysListView32
extern gui::SuperclassInfo g_wcFRQPacketListCtrl;       // CFRQPacketListCtrl, on SysListView32
extern gui::SuperclassInfo g_wcFRQPreviewOrderListCtrl; // CFRQPreviewOrderListCtrl, on SysListView32
extern gui::SuperclassInfo g_wcFRQSeatsListCtrl;        // CFRQSeatsListCtrl, on SysListView32

// Messages between controls and their parents.
// A list's item-changed notification (reflected 0x204E with LVN_ITEMCHANGED) passed on to the parent.
constexpr gui::UINT WM_FRQ_ITEMCHANGED = 0x0401;
// A command key of the on-screen keyboard, sent to its target; the first parameter is one of the codes below.
constexpr gui::UINT WM_FRQ_KEYBOARD = 0x0402;
constexpr gui::WPARAM KBD_CARET_LEFT = 100;
constexpr gui::WPARAM KBD_CARET_RIGHT = 101;
constexpr gui::WPARAM KBD_BACKSPACE = 102;
constexpr gui::WPARAM KBD_ENTER = 103;

// Controls tell their parent of a tap, a release or a focus with the message's own number, their control
// identifier as first parameter and 0 as second (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETFOCUS).
void NotifyParent(gui::HWND parent, gui::UINT msg, gui::UINT controlId, bool post = false);
