// The deck prompt window's model and the name picker's filter: what each deck prompt shows,
// how its items move, and what its answer carries. Plain classes, tested by tables.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace kestrune::deck_prompt {

struct Item {
    int key = 0;
    QImage tex;
    QString label;
    qint64 value = 0;
};

enum class Source { PITCH_BY_CARD, HAND_BY_CARD, CONTEXT_CARD, BY_LABEL };
enum class Cells { SHIFT, SWAP, CHOOSE, SELECT, NONE };

struct Layout {
    QString title;
    bool top_shown = false;
    QString bottom_caption;
    Source source = Source::BY_LABEL;
    Cells cells = Cells::NONE;
};

// The window's parts for a deck prompt (`max` fills the "search_multi" title).
Layout layout_for(const std::string& prompt, qint64 max);

// The confirm button: hidden for the prompts answered by "Choose".
struct Confirm {
    bool shown = true;
    QString text;
    bool enabled = true;
};

// The window's state for one opening: the two rows and the selection of "search_multi".
class Vision {
public:
    void open(const std::string& mode);
    Item& add(bool top, QImage tex, QString label, qint64 value);
    // Moves the item one place within its row; nothing at either end.
    bool shift(int key, int step);
    // Moves the item to the end of the other row.
    void swap(int key);
    void toggle(qint64 value);
    bool is_selected(qint64 value) const;
    Confirm confirm(qint64 min, qint64 max) const;
    // What the confirm button sends.
    std::vector<qint64> answer() const;

    const std::string& mode() const { return mode_; }
    const std::vector<Item>& top() const { return top_; }
    const std::vector<Item>& bottom() const { return bottom_; }
    const std::vector<qint64>& selected() const { return selected_; }

private:
    std::string mode_;
    std::vector<Item> top_, bottom_;
    int next_key_ = 0;
    std::vector<qint64> selected_;
};

// The question the window was built for: a new one rebuilds it even under the same prompt.
struct Question {
    std::string prompt;
    std::vector<qint64> candidates;
    std::string labels;
    qint64 context_card = 0;
    qint64 min = 0, max = 0;
    bool operator==(const Question&) const = default;
};

} // namespace kestrune::deck_prompt

namespace kestrune::name_picker {

constexpr int NAME_MAX_SHOWN = 150;

struct Filtered {
    std::vector<int> shown; // indexes into the full list, at most NAME_MAX_SHOWN
    int matches = 0;
    QString count_line;
};

// `lower` is the full list in lower case (made once per opening).
Filtered filter(const QStringList& lower, const QString& typed);

} // namespace kestrune::name_picker
