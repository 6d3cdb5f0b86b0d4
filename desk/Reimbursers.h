#pragma once
#include "desk/ReimburserFile.h"

#include <QObject>
#include <QString>

class QStringListModel;

// The names of bxr.txt as the one list model that every reimburser choice of
// the desk shows, and the current reimburser that the desk records with.
// Each choice keeps its own selection; names are only ever added.
class Reimbursers : public QObject {
    Q_OBJECT
public:
    explicit Reimbursers(const QString& path, QObject* parent = nullptr);

    // Reads bxr.txt (created empty when missing) and makes its last name
    // current. Throws FileError when it cannot be read.
    void load();

    QStringListModel* model() const { return model_; }
    // The row of the name (exact, case-sensitive), or -1.
    int indexOf(const QString& name) const;

    const QString& current() const { return current_; }
    void setCurrent(const QString& name) { current_ = name; }

    // Makes the name current and, unless it is listed, lists it and appends
    // it to bxr.txt. Throws FileError when the file cannot be written; the
    // name is listed and current all the same.
    void add(const QString& name);

    // What a recording with no reimburser chosen is refused with.
    static QString noneChosenText();

private:
    ReimburserFile file_;
    QStringListModel* model_;
    QString current_;
};
