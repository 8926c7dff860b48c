// The whole window system in one include: windows, messages, dialogs, drawing, controls, input, resources, menus.
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Input.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Messaging.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Styles.h"
#include "platform/gui/System.h"
#include "platform/gui/Types.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowImpl.h"
