// Text helpers of the entry forms.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kestrune {

// `text` without the characters of code 32 or less at either end (spaces, tabs, line breaks
// and the other control characters). Unlike QString::trimmed, other Unicode spaces stay.
QString trim_blanks(const QString& text);

// The number of Unicode code points of `text` (a pair of UTF-16 surrogates counts once).
qsizetype code_point_count(const QString& text);

// The translated text of a key, such as a failure code.
QString tr_key(const QString& key);

// A label that shows text from outside: never interpreted as markup.
QLabel* plain_label(QWidget* parent);

} // namespace kestrune
