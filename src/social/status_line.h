// The social panel's status line: one text at a time in the colour of what it says (a
// failure, a success, a piece of news), cut to the lines it keeps. It keeps its height, shown
// or not, so that the rows below never move under the pointer; and a text given with the
// condition that ends it goes once that holds (`check`, on every change of the lists).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace kestrune::social {

class StatusLine : public QWidget {
    Q_OBJECT
public:
    // The lines the status line always keeps (a text from outside is cut to them).
    static constexpr int LINES = 2;

    enum class Tone { failure, success, news };

    explicit StatusLine(QWidget* parent);

    // Shows `text` from outside, cut to the lines kept (empty hides the line); `ended`, when
    // given, says when it is out of date.
    void show_text(const QString& text, Tone tone, std::function<bool()> ended = {});
    // Shows a line of ours whose outside parts came through `isolated()`: whole, never cut,
    // the status line growing beyond its lines while it needs to.
    void show_line(const QString& line, Tone tone);
    void clear() { show_text(QString(), Tone::success); }
    // Ends the text when what it says has ended.
    void check();
    const QString& text() const { return _text; }
    Tone tone() const { return _tone; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _fit();

    void _set_tone(QLabel* label, Tone tone);

    QLabel* _label = nullptr;
    // The label of a line of ours.
    QLabel* _own = nullptr;
    QString _text;
    Tone _tone = Tone::success;
    std::function<bool()> _ended;
};

} // namespace kestrune::social
