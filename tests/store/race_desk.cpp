// One desk of the race: records invoices exactly as the desk records a scan
// (RecordInvoice on a StoreSession, then the count the desk shows) and prints
// the index of every invoice it was told it recorded, one per line.
//
// race_desk <program folder> <tax number> <server socket folder, or "-" for
// the embedded store> <order seed> <invoices>
#include "base/ProgramContext.h"
#include "store/InvoiceRecording.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    ProgramContext context {ProgramPlaces::besidePrograms(args[1]), args[2], {}};
    if (args[3] != QLatin1String("-")) {
        context.store.engine = StoreSettings::Engine::Postgresql;
        context.store.host = args[3];
        context.store.databaseName = QStringLiteral("fphx");
        context.store.user = QStringLiteral("fphx");
    }
    std::vector<int> order(args[5].toInt());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(args[4].toUInt()));

    QTextStream out(stdout);
    StoreSession store(context);
    try {
        for (int invoice : order) {
            const InvoiceFields fields {QStringLiteral("044001900111"), QString::number(10000000 + invoice),
                QStringLiteral("88.50"), QStringLiteral("20190409"), QStringLiteral("12345678901234567890")};
            const RecordResult result = RecordInvoice(context, store, fields, ScannedMethod, QStringLiteral("张三"));
            if (result.outcome == RecordOutcome::LookupFailed) {
                QTextStream(stderr) << result.problem << '\n';
                return 1;
            }
            if (result.outcome == RecordOutcome::Recorded) {
                out << invoice << '\n';
                store.count();
            }
        }
    } catch (const StoreError& error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
