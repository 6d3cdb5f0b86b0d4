#pragma once
#include "base/DeskInstance.h"

class QWidget;

// The desk's requests carried out on its main window: "raise" restores and
// activates it, "close" closes it. Once the window is gone, a close succeeds.
DeskInstance::DeskRequests WindowRequests(QWidget* mainWindow);
