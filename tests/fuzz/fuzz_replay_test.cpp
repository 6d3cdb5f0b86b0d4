/*
 * Turns each file in the fuzzing folders into one data row, then feeds its raw bytes to the
 * matching parser's entry point. Qt Test calls replay_data() once to build the rows, then replay()
 * once for each row. A row carries an index into Parsers, so both methods depend on that one
 * table.
 */
#include "fuzz/FuzzEntryPoints.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Replays the fuzzing seeds (fuzz/corpus/<parser>/) and every input that once
// broke a parser (fuzz/crashes/<parser>/) through the entry points the
// fuzzers use, so a fault once fixed stays fixed. Inputs named in
// fuzz/crashes/unfixed.txt still break their parser and are skipped.
class FuzzReplayTest : public QObject {
    Q_OBJECT

    using EntryPoint = int (*)(const uint8_t*, size_t);
    struct Parser {
        const char* folder;
        EntryPoint entry;
    };
    // The folder name is used under both corpus and crashes, and as the prefix of names in
    // unfixed.txt.
    static constexpr Parser Parsers[] = {
        {"xls_reader", FuzzXlsReader},
        {"xlsx_reader", FuzzXlsxReader},
        {"xlsx_workbook", FuzzXlsxWorkbookPart},
        {"xlsx_relationships", FuzzXlsxRelationships},
        {"xlsx_shared_strings", FuzzXlsxSharedStrings},
        {"xlsx_styles", FuzzXlsxStyles},
        {"xlsx_sheet", FuzzXlsxSheet},
        {"ini_file", FuzzIniFile},
        {"comma_text", FuzzCommaText},
        {"update_reply", FuzzUpdateReply},
        {"ofd_reader", FuzzOfdReader},
        {"ofd_root", FuzzOfdRoot},
        {"ofd_document", FuzzOfdDocument},
        {"ofd_page", FuzzOfdPage},
        {"ofd_resources", FuzzOfdResources},
        {"ofd_attachment", FuzzOfdAttachment},
        {"ofd_tags", FuzzOfdTags},
    };

    // A list that can't be opened gives no names, so nothing is skipped. Only a # in the first
    // column marks a comment; an indented one is read as a name.
    static QStringList unfixed()
    {
        QFile list(QStringLiteral(FPHX_FUZZ_DIR "/crashes/unfixed.txt"));
        QStringList names;
        if (list.open(QIODevice::ReadOnly))
            for (const QByteArray& line : list.readAll().split('\n'))
                if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                    names.append(QString::fromUtf8(line.trimmed()));
        return names;
    }

private slots:
    void replay_data()
    {
        QTest::addColumn<int>("parser");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("knownToBreak");
        const QStringList open = unfixed();
        int inputs = 0;
        for (int p = 0; p < int(std::size(Parsers)); ++p) {
            for (const char* kind : {"corpus", "crashes"}) {
                const QString relative = QStringLiteral("%1/%2").arg(kind, Parsers[p].folder);
                const QDir dir(QStringLiteral(FPHX_FUZZ_DIR "/") + relative);
                // A folder that doesn't exist lists no files, so a parser without crashes simply
                // adds no rows.
                for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                    const QString row = relative + u'/' + name;
                    // Names in the list leave out the kind: ini_file/a matches both
                    // corpus/ini_file/a and crashes/ini_file/a.
                    QTest::newRow(qPrintable(row))
                        << p << dir.filePath(name)
                        << open.contains(QString::fromLatin1(Parsers[p].folder) + u'/' + name);
                    ++inputs;
                }
            }
        }
        // Without this check, a wrong FPHX_FUZZ_DIR would leave the test with nothing to replay.
        QVERIFY2(inputs > 0, FPHX_FUZZ_DIR " holds no inputs");
    }

    void replay()
    {
        QFETCH(int, parser);
        QFETCH(QString, file);
        QFETCH(bool, knownToBreak);
        // Skipped before the call, because a parser that crashes would end the process and the
        // remaining rows with it.
        if (knownToBreak)
            QSKIP("named in fuzz/crashes/unfixed.txt: the parser does not handle it yet");
        QFile input(file);
        QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray bytes = input.readAll();
        QCOMPARE(Parsers[parser].entry(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), 0);
    }
};

QTEST_GUILESS_MAIN(FuzzReplayTest)
#include "fuzz_replay_test.moc"
