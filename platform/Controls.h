// The controls the windows are made of, each a thin layer over its Qt widget with the names
// the program's code uses. The one header the window descriptions (.ui) and the forms include;
// each kind of control has its own header beside it.
#pragma once

#include "platform/Announcement.h"
#include "platform/Buttons.h"
#include "platform/Colors.h"
#include "platform/Component.h"
#include "platform/Edits.h"
#include "platform/Labels.h"
#include "platform/Menus.h"
#include "platform/Panel.h"
