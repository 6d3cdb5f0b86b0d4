#pragma once
// A desk on a program folder of its own: fake dialogs, no input devices
// unless a test adds some, and the desk window shown offscreen in scan mode.
// Tests reach the window's widgets by their object names.
#include "base/Codec.h"
#include "desk/DeskLook.h"
#include "desk/DeskStore.h"
#include "desk/DeskTabBar.h"
#include "desk/DeskWindow.h"
#include "desk/PlainButton.h"
#include "desk/Reimbursers.h"
#include "desk/ScanKeyboardCapture.h"
#include "tests/desk/DeskKeys.h"
#include "tests/support/EngineShell.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantMap>

#include <memory>

inline const QString SamplePayload =
    QStringLiteral("01,10,044031800111,12345678,88.50,20190401,12345678901234567890,A1B2,");

class DeskFixture {
public:
    // bxr.txt is written with these lines (GB18030, CR LF) unless null.
    explicit DeskFixture(const QStringList& reimbursers = {}, bool writeReimburserFile = true)
    {
        if (writeReimburserFile) {
            QFile file(folder.companyFolder() + QStringLiteral("/bxr.txt"));
            if (file.open(QIODevice::WriteOnly)) {
                for (const QString& name : reimbursers)
                    file.write(Codec::toGb18030(name + QStringLiteral("\r\n")));
            }
        }
    }
    ~DeskFixture() { form.reset(); }

    DeskWindow& open()
    {
        form = std::make_unique<DeskWindow>(folder.context(), devices.path());
        form->loadReimbursers();
        form->show();
        waitForStore();
        return *form;
    }

    // Until the desk's store has answered every call asked of it.
    void waitForStore() const
    {
        const DeskStore* store = child<DeskStore>("deskStore");
        QDeadlineTimer deadline(30000);
        while (store->isBusy() && !deadline.hasExpired())
            QTest::qWait(2);
        if (store->isBusy())
            qFatal("the desk's store did not answer");
    }

    // The window's widget (or timer) of this object name; the test ends when there is none.
    template <typename Child>
    Child* child(const char* name) const
    {
        auto* found = form->findChild<Child*>(QString::fromLatin1(name));
        if (!found)
            qFatal("the desk window has no %s", name);
        return found;
    }

    // A left click on a link, the 立即检测 button, or a mode's tab ("scanTab", "manualTab"); then the
    // store's answers.
    void click(const char* name) const
    {
        const QByteArray tab(name);
        if (tab == "scanTab" || tab == "manualTab") {
            auto* tabs = child<DeskTabBar>("modeTabs");
            const int index = tab == "scanTab" ? DeskTabBar::ScanTab : DeskTabBar::ManualTab;
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        } else {
            QTest::mouseClick(child<QWidget>(name), Qt::LeftButton);
        }
        waitForStore();
    }

    QObject* window() const { return DeskKeys::windowOf(form.get()); }
    // The payload typed as a scanner types it, and the store's answer.
    void scan(const QString& payload) const
    {
        DeskKeys::type(window(), payload, true);
        waitForStore();
    }

    bool scanMode() const { return child<DeskTabBar>("modeTabs")->currentIndex() == DeskTabBar::ScanTab; }
    bool capturingKeys() const { return child<ScanKeyboardCapture>("scanKeyboardCapture")->isActive(); }
    QString currentReimburser() const { return child<Reimbursers>("reimbursers")->current(); }
    // What the scan has taken since its last payload.
    QString pendingScanText() const { return child<ScanKeyboardCapture>("scanKeyboardCapture")->pendingText(); }

    int rowCount() const
    {
        EngineShell connection(folder.databasePath());
        QSqlQuery query = connection.run(QStringLiteral("SELECT count(*) FROM 发票报销"));
        return query.next() ? query.value(0).toInt() : -1;
    }

    // The stored row of an invoice key, column name to value; empty when there is none.
    QVariantMap row(const QString& code, const QString& number) const
    {
        EngineShell connection(folder.databasePath());
        QSqlQuery query = connection.run(QStringLiteral("SELECT * FROM 发票报销 WHERE 发票代码 = ? AND 发票号码 = ?"),
            {code.isNull() ? QStringLiteral("") : code, number});
        QVariantMap values;
        if (query.next()) {
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                values.insert(record.fieldName(i), record.value(i));
        }
        return values;
    }

    static QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

    QTemporaryDir devices;
    ProgramFolderFixture folder;
    FakeDialogs dialogs;
    std::unique_ptr<DeskWindow> form;
};
