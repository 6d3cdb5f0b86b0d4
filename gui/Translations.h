#pragma once

class QCoreApplication;

// Installs Qt's own Chinese translations (qtbase_zh_CN from Qt's translations
// folder) into the application, so standard buttons read 确定, 取消, 是, 否.
// False when they are not installed; the buttons then stay in English.
bool InstallQtTranslations(QCoreApplication& application);
