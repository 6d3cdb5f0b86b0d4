#pragma once
#include "base/ProgramContext.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class DeskStore;
class QTimer;
class QWidget;
class ScanKeyboardCapture;
struct DeskCount;

// The number of stored rows that both entry panels show. A count that fails
// shows the database's message in a box owned by the window, logs it, and
// counts "0". Once asked, it asks again every few seconds while the store is
// idle, so that other desks' recordings show; those counts fail silently.
class RecordCount : public QObject {
    Q_OBJECT
public:
    RecordCount(const ProgramContext& context, DeskStore& store, ScanKeyboardCapture& capture, QWidget* window);

    // Asks the store for the count.
    void refresh();
    // The count that came with a new row, if it came.
    void show(const std::optional<DeskCount>& counted);

signals:
    void changed(const QString& count);

private:
    void show(const std::optional<QString>& count, const QString& problem);
    void refreshQuietly();

    ProgramContext context_;
    DeskStore& store_;
    ScanKeyboardCapture& capture_;
    QPointer<QWidget> window_;
    QTimer* followTimer_;
};
