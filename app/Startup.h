#pragma once

#include "core/Settings.h"

#include <functional>

class CredentialStore;

// The program from start to end, on an application object that already exists: the application
// title, the main window, the data module (which opens the connection with the configured
// settings), then the event loop with the main window shown maximised.
//
// Without a settings file, the connection dialog comes first; cancelling it ends the program
// with 1. When the settings cannot be read or the connection cannot be opened, one error box
// says why and asks whether to open the connection dialog: No (or cancelling the dialog) ends
// with 1 and the main window never appears; Yes opens it, filled from the settings, and the
// program starts with what it saved. Otherwise the result is the event loop's, once the main
// window has closed; the main window and then the data module are released.
//
// The settings come from the settings file and the system's credential store; a test may
// supply its own settings (then no settings file is looked for) or its own store.
int runTamsaron(const std::function<ConnectionConfig()> &settings = {}, CredentialStore *store = nullptr);
