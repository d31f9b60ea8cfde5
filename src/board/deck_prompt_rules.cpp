/*
 * Decides, without widgets, what a deck question shows and sends, and which card names match a
 * typed text. The prompt name picks the wording, where the cards come from and which buttons their
 * cells carry; the same name, given to open(), later steers confirm() and answer(). The two rows
 * and the selection persist between openings, so open() has to run before the first add(). The
 * name filter keeps no state and works on a list already in lower case.
 */
#include "board/deck_prompt_rules.h"

#include <algorithm>

namespace kestrune::deck_prompt {

// A prompt not named below, "reveal_ack" among them, falls through to the last return, which shows
// the cards without buttons.
Layout layout_for(const std::string& prompt, qint64 max) {
    const QString matching = QStringLiteral("Matching cards in your deck");
    const QString under = QStringLiteral("Bottom of deck (left = bottom-most, drawn last)");
    if (prompt == "order_pitch")
        return {QStringLiteral("End of turn — order your pitched cards going under the deck"), false, under,
                Source::PITCH_BY_CARD, Cells::SHIFT};
    if (prompt == "put_on_deck")
        return {QStringLiteral("Look — choose a card to put on your deck"), false, QStringLiteral("Choose one"),
                Source::HAND_BY_CARD, Cells::CHOOSE};
    if (prompt == "put_where")
        return {QStringLiteral("Opt — put this card on top or bottom of your deck"), true,
                QStringLiteral("Bottom of deck (left = bottom-most)"), Source::CONTEXT_CARD, Cells::SWAP};
    if (prompt == "order_triggers")
        return {QStringLiteral("Order the triggers — leftmost is placed on the stack first"), false,
                QStringLiteral("⚠ First placed on the stack resolves LAST — so the RIGHTMOST resolves first"),
                Source::BY_LABEL, Cells::SHIFT};
    if (prompt == "order_to_bottom")
        return {QStringLiteral("Order these cards going under your deck"), false, under, Source::BY_LABEL,
                Cells::SHIFT};
    if (prompt == "search")
        return {QStringLiteral("Search your deck — choose a card to put into your hand"), false, matching,
                Source::BY_LABEL, Cells::CHOOSE};
    if (prompt == "search_banish")
        return {QStringLiteral("Search your deck — the card is banished face up (you may play it)"), false, matching,
                Source::BY_LABEL, Cells::CHOOSE};
    if (prompt == "search_multi")
        return {QStringLiteral("Search your deck — choose up to %1 card(s)").arg(max), false, matching,
                Source::BY_LABEL, Cells::SELECT};
    return {QStringLiteral("Your opponent reveals from their deck"), false, QStringLiteral("Revealed card(s)"),
            Source::BY_LABEL, Cells::NONE};
}

void Vision::open(const std::string& mode) {
    mode_ = mode;
    top_.clear();
    bottom_.clear();
    next_key_ = 0;
    selected_.clear();
}

// The reference points into the row's vector, so the next add() to that row may leave it dangling.
Item& Vision::add(bool top, QImage tex, QString label, qint64 value) {
    auto& row = top ? top_ : bottom_;
    row.push_back({next_key_++, std::move(tex), std::move(label), value});
    return row.back();
}

bool Vision::shift(int key, int step) {
    for (auto* row : {&top_, &bottom_}) {
        auto it = std::find_if(row->begin(), row->end(), [key](const Item& i) { return i.key == key; });
        if (it == row->end())
            continue;
        const auto pos = it - row->begin();
        const auto to = pos + step;
        // In a row of three, position 2 with step 1 gives 3 and is refused, as is position 0 with
        // step -1.
        if (to < 0 || to >= qsizetype(row->size()))
            return false;
        std::swap((*row)[size_t(pos)], (*row)[size_t(to)]);
        return true;
    }
    return false;
}

void Vision::swap(int key) {
    auto move = [key](std::vector<Item>& from, std::vector<Item>& to) {
        auto it = std::find_if(from.begin(), from.end(), [key](const Item& i) { return i.key == key; });
        if (it == from.end())
            return false;
        to.push_back(std::move(*it));
        from.erase(it);
        return true;
    };
    // The second move runs when the first found nothing; running both would carry a top item down
    // and straight back up.
    if (!move(top_, bottom_))
        move(bottom_, top_);
}

// Selected values keep the order in which they were pressed, and answer() sends them in that
// order.
void Vision::toggle(qint64 value) {
    auto it = std::find(selected_.begin(), selected_.end(), value);
    if (it != selected_.end())
        selected_.erase(it);
    else
        selected_.push_back(value);
}

bool Vision::is_selected(qint64 value) const {
    return std::find(selected_.begin(), selected_.end(), value) != selected_.end();
}

Confirm Vision::confirm(qint64 min, qint64 max) const {
    if (mode_ == "put_on_deck" || mode_ == "search" || mode_ == "search_banish")
        return {false, {}, false};
    if (mode_ == "search_multi") {
        // With min 1 and max 2, no selection gives a disabled "Confirm (0)", one or two enable it
        // and a third disables it again: toggle() itself sets no limit.
        const qint64 n = qint64(selected_.size());
        return {true, QStringLiteral("Confirm (%1)").arg(n), n >= min && n <= max};
    }
    if (mode_ == "reveal_ack")
        return {true, QStringLiteral("Continue"), true};
    return {true, QStringLiteral("Confirm"), true};
}

std::vector<qint64> Vision::answer() const {
    std::vector<qint64> out;
    if (mode_ == "order_pitch" || mode_ == "order_to_bottom") {
        for (const Item& i : bottom_)
            out.push_back(i.value);
    } else if (mode_ == "order_triggers") {
        // Read from right to left: a row with the values 5, 7, 9 is sent as 9, 7, 5.
        for (auto it = bottom_.rbegin(); it != bottom_.rend(); ++it)
            out.push_back(it->value);
    } else if (mode_ == "put_where") {
        // The row counts here, not the card's value: 1 while the card is on top, 0 once swap() has
        // emptied that row.
        out.push_back(top_.empty() ? 0 : 1);
    } else if (mode_ == "search_multi") {
        out = selected_;
    }
    return out;
}

} // namespace kestrune::deck_prompt

namespace kestrune::name_picker {

Filtered filter(const QStringList& lower, const QString& typed) {
    Filtered f;
    const QString query = typed.trimmed().toLower();
    for (qsizetype i = 0; i < lower.size(); ++i) {
        if (!query.isEmpty() && !lower[i].contains(query))
            continue;
        // Counting goes on past the cap so the line below can tell the total: 400 hits fill shown
        // with 150 and read "400 matches — showing first 150, refine your search".
        ++f.matches;
        if (f.shown.size() < size_t(NAME_MAX_SHOWN))
            f.shown.push_back(int(i));
    }
    if (f.matches == 0)
        f.count_line = QStringLiteral("No card matches \"%1\"").arg(typed);
    else if (size_t(f.matches) > f.shown.size())
        f.count_line = QStringLiteral("%1 matches — showing first %2, refine your search").arg(f.matches).arg(f.shown.size());
    else
        f.count_line = QStringLiteral("%1 match(es)").arg(f.matches);
    return f;
}

} // namespace kestrune::name_picker
