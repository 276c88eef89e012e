#pragma once

#include <QTranslator>
#include <memory>

// Qt's own translation of its standard texts (the buttons of message boxes,
// the file dialogs, the context menus of text fields) into the program's
// language, Simplified Chinese, from the system's Qt translations; nothing
// when the system has none, and Qt's built-in texts stay.
std::unique_ptr<QTranslator> LoadQtTranslation();
