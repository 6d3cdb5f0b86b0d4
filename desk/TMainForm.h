#pragma once
#include <QWidget>

// The desk's main window.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};
