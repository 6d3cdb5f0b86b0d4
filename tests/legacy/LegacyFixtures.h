#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The Access files of older installations in tests/legacy/fixtures, made by a
// Jet 4 writer, and the rows each is known to hold.
QString LegacyFixture(const QString& name);

// The rows of a fixture's .csv (UTF-8, header dropped), each cell as text.
QList<QStringList> LegacyFixtureRows(const QString& csvName);

// A copy of a fixture with one UTF-16 name in it replaced by another of the
// same length (a table or column the program does not know).
QByteArray RenamedInFixture(const QString& name, const QString& from, const QString& to);

// A copy of a fixture with the first run of bytes `from` replaced by `to`, of
// the same length: a value of a text column the Jet writer stored compressed.
QByteArray ChangedInFixture(const QString& name, const QByteArray& from, const QByteArray& to);
