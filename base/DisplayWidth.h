#pragma once
#include <QStringView>

// The columns a text takes in a terminal or a spreadsheet cell, by the rules
// of wcwidth: an East Asian wide or fullwidth character (汉字, fullwidth forms)
// takes two, a combining mark or an invisible format character none, every
// other character one. A line break counts as one character.
int DisplayWidth(QStringView text);
