#pragma once

class QCoreApplication;

// Makes Qt's own texts speak Chinese whatever the session's locale: the
// default locale becomes Chinese (China), so calendars read 十二月 and 周一,
// and Qt's Chinese translations (qtbase_zh_CN from Qt's translations folder,
// package qt6-translations-l10n) are installed, so standard buttons read 确定,
// 取消, 是, 否 and file dialogs 文件夹. False when the translations are not
// installed; those texts then stay in English.
bool InstallQtTranslations(QCoreApplication& application);
