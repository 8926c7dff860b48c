// The form components in one include: application, form, pages, grid, label, edit, group box, picture button,
// timer, notification-area icon and pop-up menu.
#pragma once

#include "platform/forms/Application.h"
#include "platform/forms/Control.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/GroupBox.h"
#include "platform/forms/Label.h"
#include "platform/forms/NotifyIcon.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/PictureButton.h"
#include "platform/forms/PopupMenu.h"
#include "platform/forms/StringGrid.h"
#include "platform/forms/Timer.h"
