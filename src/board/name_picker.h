// The name picker: a card name to choose from a long list, narrowed by typing. A pick answers
// with the name's index in the whole list; the picker stays while the next snapshot asks the
// same, and takes a pick again as soon as one is asked for.
#pragma once

#include "board/board_widgets.h"
#include "protocol/com.h"

#include <optional>
#include <string>

class QLineEdit;
class QVBoxLayout;

namespace kestrune {

class NamePicker : public BoardWindow {
    Q_OBJECT
public:
    explicit NamePicker(QWidget* board);

    // Opens, keeps or closes the picker for the snapshot's question; `answered` leaves its
    // buttons off. Returns whether the question wants the picker; `may_open` false keeps a
    // closed picker closed.
    bool follow(const com::GameState* gs, bool answered, bool may_open);
    // An answer left: no second pick until the next snapshot.
    void lock();
    void close_picker();

signals:
    void picked(int index);

protected:
    // Enter takes the one match, or the first of several.
    bool take_key(int key) override;

private:
    void filter();

    QLineEdit* search_;
    QLabel* count_;
    QWidget* buttons_;
    QVBoxLayout* list_;
    QStringList all_;
    QStringList lower_;
    std::vector<int> shown_;
    std::optional<std::string> open_for_;
    bool answered_ = false;
};

} // namespace kestrune
