// Registration records of the handheld's window classes.
#include "client/controls/WindowClasses.h"

#include "platform/gui/Controls.h"
#include "platform/gui/System.h"

using namespace gui;

SuperclassInfo g_wcBitmapSkinButton{u"CBitmapSkinButton", WC_BUTTON};
SuperclassInfo g_wcFRQBmpBtn{u"FRQBmpBtn", WC_BUTTON};
SuperclassInfo g_wcFRQCheckListCtrl{u"FRQCheckListCtrl", WC_LISTVIEW};
SuperclassInfo g_wcFRQComboBox{u"FRQComboBox", WC_COMBOBOX};
SuperclassInfo g_wcFRQRadioButton{u"CFRQRadioButton", WC_BUTTON};
SuperclassInfo g_wcFRQCourcesComboCtrl{u"CFRQCourcesComboCtrl", WC_COMBOBOX};
// The edit box's class has a made-up name; it redraws when resized, takes double clicks and paints the window colour.
SuperclassInfo g_wcEditBox{u"FRQ:EDIT", WC_EDIT, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, SysColorClassBrush(COLOR_WINDOW)};
SuperclassInfo g_wcFRQEditSeatsListCtrl{u"CFRQEditSeatsListCtrl", WC_LISTVIEW};
// The opened-seats list's class name is spelled exactly so.
SuperclassInfo g_wcFRQOpenedSeatsListCtrl{u"CFRQSeatsCFRQOpenedSeatsListCtrlListCtrl", WC_LISTVIEW};
SuperclassInfo g_wcFRQPacketListCtrl{u"CFRQPacketListCtrl", WC_LISTVIEW};
SuperclassInfo g_wcFRQPreviewOrderListCtrl{u"CFRQPreviewOrderListCtrl", WC_LISTVIEW};
SuperclassInfo g_wcFRQSeatsListCtrl{u"CFRQSeatsListCtrl", WC_LISTVIEW};

void NotifyParent(HWND parent, UINT msg, UINT controlId, bool post) {
  if (post) {
    PostMessage(parent, msg, controlId, 0);
    return;
  }
  SendMessage(parent, msg, controlId, 0);
}
