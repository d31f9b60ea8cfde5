// Where each character of a line lands when it is laid out left to right, as the lines of ours
// (a line label, a button) draw it: for checking that outside text moves nothing around it.
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <vector>

namespace kestrune::test {

inline std::vector<qreal> x_of_each(const QString& line, const QFont& font = QFont()) {
    QTextLayout layout(line, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    l.setLineWidth(4000);
    layout.endLayout();
    std::vector<qreal> xs;
    for (int i = 0; i < line.size(); ++i)
        xs.push_back(l.cursorToX(i));
    return xs;
}

} // namespace kestrune::test
