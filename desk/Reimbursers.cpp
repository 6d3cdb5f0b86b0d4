#include "desk/Reimbursers.h"

#include <QCoreApplication>
#include <QStringListModel>

Reimbursers::Reimbursers(const QString& path, QObject* parent)
    : QObject(parent), file_(path), model_(new QStringListModel(this))
{
}

void Reimbursers::load()
{
    const QStringList names = file_.load();
    model_->setStringList(names);
    current_ = names.isEmpty() ? QString() : names.last();
}

int Reimbursers::indexOf(const QString& name) const
{
    return int(model_->stringList().indexOf(name));
}

void Reimbursers::add(const QString& name)
{
    current_ = name;
    if (indexOf(name) >= 0)
        return;
    const int row = model_->rowCount();
    model_->insertRows(row, 1);
    model_->setData(model_->index(row), name);
    file_.append(name);
}

QString Reimbursers::noneChosenText()
{
    return QCoreApplication::translate("Reimbursers", "请选择报销人！");
}
