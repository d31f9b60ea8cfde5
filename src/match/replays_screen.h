// The screen "Replays": the account's replay files, newest first, each with "Watch" (opens the
// board on it) and "Delete" (at once, without a question). The list is a view over a model, so
// only the rows in sight are ever drawn, whatever the number of files.
#pragma once

#include <QRect>
#include <QWidget>

class QListView;

namespace kestrune {

class ReplayRecorder;
class ReplayListModel;
class Screens;

class Replays : public QWidget {
    Q_OBJECT
public:
    enum class Button { Watch, Delete };

    Replays(Screens& screens, ReplayRecorder& recorder, QWidget* parent = nullptr);

    // The replay file names of the account folder, newest first.
    static QStringList replay_names(const QString& folder);
    // A row's line as drawn (the file name without its extension): "<stamp> <me> vs
    // <opponent> #<id>" with each player's name isolated, so that a name in a right-to-left
    // script keeps its own direction without carrying " vs " or the match number across it; a
    // name not in that shape is shown whole. Drawn left to right.
    static QString row_line(const QString& shown);

    // Reads the folder again.
    void _refresh();

    // Where a row's button is drawn, in the list's viewport; empty for a row out of range.
    QRect button_rect(int row, Button which) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _watch(int row);
    void _delete(int row);

    Screens& screens_;
    ReplayRecorder& recorder_;
    ReplayListModel* model_ = nullptr;
    QListView* list_ = nullptr;
};

} // namespace kestrune
