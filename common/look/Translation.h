#pragma once

// Qt's own texts in Thai (message box buttons, the save dialog, context menus), whatever the
// system's locale: the program's interface is Thai. Installed once on the application; false
// when the translation could not be loaded (the texts then stay English).
namespace Translation {
bool installQtThai();
} // namespace Translation
