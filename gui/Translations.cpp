#include "gui/Translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts that Qt's own translations of this version lack, since they moved
// into a context of their own: the type column of the file dialogs.
class MissingQtTranslations final : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const QHash<QByteArray, QString> words {
            {"Drive", QStringLiteral("驱动器")},
            {"Folder", QStringLiteral("文件夹")},
            {"File Folder", QStringLiteral("文件夹")},
            {"Shortcut", QStringLiteral("快捷方式")},
            {"Alias", QStringLiteral("替身")},
            {"Unknown", QStringLiteral("未知")},
        };
        return words.value(sourceText);
    }
};

}  // namespace

bool InstallQtTranslations(QCoreApplication& application)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Calendars and file dialogs take their month and day names from the
    // default locale, which would otherwise follow the session's.
    QLocale::setDefault(chinese);
    auto* translator = new QTranslator(&application);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator) &&
        QCoreApplication::installTranslator(new MissingQtTranslations(&application));
}
