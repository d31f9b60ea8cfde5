// The screen "Replays": the account's replay files, newest first, each with "Watch" (opens the
// board on it) and "Delete" (at once, without a question).
#pragma once

#include <QWidget>

class QVBoxLayout;

namespace kestrune {

class ReplayRecorder;
class Screens;

class Replays : public QWidget {
    Q_OBJECT
public:
    Replays(Screens& screens, ReplayRecorder& recorder, QWidget* parent = nullptr);

    // The replay file names of the account folder, newest first.
    static QStringList replay_names(const QString& folder);

    void _refresh();

private:
    Screens& screens_;
    ReplayRecorder& recorder_;
    QWidget* _list = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

} // namespace kestrune
