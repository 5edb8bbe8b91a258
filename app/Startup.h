#pragma once

#include "Settings.h"

#include <functional>

// The program from start to end, on an application object that already exists: the application
// title, the main window, the data module (which opens the connection with the configured
// settings), then the event loop with the main window shown maximised.
//
// When the settings cannot be read or the connection cannot be opened, the one error is shown,
// the main window never appears, and the result is 1. Otherwise the result is the event loop's,
// once the main window has closed; the main window and then the data module are released.
//
// The settings come from loadConnectionConfig(); a test may supply its own.
int runTamsaron(const std::function<ConnectionConfig()> &settings = {});
