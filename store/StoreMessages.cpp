#include "store/StoreMessages.h"

#include <QList>

namespace {

struct Cause {
    QString engineText;  // a part of the engine's message that names the cause
    QString words;
};

const QList<Cause>& causes()
{
    static const QList<Cause> table{
        // SQLite, of a damaged file or one that is not a database at all.
        {QStringLiteral("file is not a database"), QStringLiteral("数据库文件已损坏或不是数据库")},
        {QStringLiteral("database disk image is malformed"), QStringLiteral("数据库文件已损坏")},
    };
    return table;
}

}  // namespace

QString StoreMessage(const QString& engineText)
{
    for (const Cause& cause : causes()) {
        if (engineText.contains(cause.engineText, Qt::CaseInsensitive))
            return cause.words + QStringLiteral("（") + engineText.trimmed() + QStringLiteral("）");
    }
    return engineText;
}
