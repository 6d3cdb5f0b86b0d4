#pragma once
#include <QString>

#include <optional>

// Tells a scanner's typing from a person's by its pace, where the keyboard
// is not taken for the scan (manual entry, the records window): a run of at
// least MinimumLength characters, each key within MaximumGapMs of the one
// before, that ends in Enter is a scanner's payload.
class KeyboardWedge {
public:
    static constexpr int MinimumLength = 8;
    static constexpr qint64 MaximumGapMs = 30;  // a gap of this many ms starts a new run

    // A key went down at `timeMs` (event time) typing `text`, which is empty
    // for keys that type nothing. When it is the Enter that ends a scanner's
    // run, the run's text; `runStarted` tells whether this key began a run.
    std::optional<QString> press(qint64 timeMs, int qtKey, const QString& text, bool* runStarted = nullptr);

private:
    QString run_;
    int characters_ = 0;
    std::optional<qint64> lastPress_;
};
