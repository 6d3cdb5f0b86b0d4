#pragma once
// A desk on a program folder of its own: fake dialogs, no input devices
// unless a test adds some, and the main window shown offscreen in scan mode.
#include "base/Codec.h"
#include "desk/ClickableLabel.h"
#include "desk/DeskLook.h"
#include "desk/InputDevices.h"
#include "desk/TMainForm.h"
#include "store/DatabaseConnection.h"
#include "tests/desk/DeskKeys.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

inline const QString SamplePayload =
    QStringLiteral("01,10,044031800111,12345678,88.50,20190401,12345678901234567890,A1B2,");

class DeskFixture {
public:
    // bxr.txt is written with these lines (GB18030, CR LF) unless null.
    explicit DeskFixture(const QStringList& reimbursers = {}, bool writeReimburserFile = true)
    {
        OverrideInputDeviceRoot(devices.path());
        if (writeReimburserFile) {
            QFile file(folder.companyFolder() + QStringLiteral("/bxr.txt"));
            if (file.open(QIODevice::WriteOnly)) {
                for (const QString& name : reimbursers)
                    file.write(Codec::toGb18030(name + QStringLiteral("\r\n")));
            }
        }
    }
    ~DeskFixture()
    {
        form.reset();
        OverrideInputDeviceRoot(QString());
    }

    TMainForm& open()
    {
        form = std::make_unique<TMainForm>(folder.context());
        form->show();
        return *form;
    }

    QObject* window() const { return DeskKeys::windowOf(form.get()); }
    void scan(const QString& payload) const { DeskKeys::type(window(), payload, true); }

    int rowCount() const
    {
        DatabaseConnection connection(folder.databasePath());
        QSqlQuery query = connection.run(QStringLiteral("SELECT count(*) FROM 发票报销"));
        return query.next() ? query.value(0).toInt() : -1;
    }

    // The stored row of an invoice key, column name to value; empty when there is none.
    QVariantMap row(const QString& code, const QString& number) const
    {
        DatabaseConnection connection(folder.databasePath());
        QSqlQuery query = connection.run(
            QStringLiteral("SELECT * FROM 发票报销 WHERE 发票代码 = ? AND 发票号码 = ?"), {code, number});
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
    std::unique_ptr<TMainForm> form;
};
