#pragma once
#include <QString>

// Values shared by the whole desk process; written on the main thread only.
inline QString ProgramFolder;
inline QString TaxNumber;
inline const QString ProductFlag = QStringLiteral("16");
inline const QString ApplicationTitle = QStringLiteral("衡川电子发票核销软件");
