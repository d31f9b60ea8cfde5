/*
 * Decides the action bar's content from the snapshot, the selection and the replay flag, holding
 * no state of its own. build tries the situations in a fixed order and the first that fits names
 * the prompt and the buttons: payment, yes or no, labelled choice, other choices, defense, and
 * Menu when none applies. Card names for the prompts come from name_of, which searches the table
 * by instance id.
 */
#include "board/action_bar_rules.h"

#include "board/board_rules.h"
#include "board/info_lines.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrune::action_bar {

namespace rules = board_rules;

namespace {

// Prompts answered by Yes and No instead of a selection.
constexpr std::array<std::string_view, 6> YESNO_PROMPTS = {"may",          "may_destroy", "may_banish_gy",
                                                           "attack_again", "boost",       "pay_extra"};
// Prompts for which build leaves the bar empty.
constexpr std::array<std::string_view, 9> DECK_PROMPTS = {"order_pitch",    "put_on_deck",     "put_where",
                                                          "order_triggers", "order_to_bottom", "search",
                                                          "search_banish",  "search_multi",    "reveal_ack"};

// Compares by content, so a prompt must match an entry exactly.
template <typename List>
bool in(const List& list, const std::string& s) {
    return std::find(list.begin(), list.end(), std::string_view(s)) != list.end();
}

// Null entries are skipped. Empty means not found, so a card with an empty name lets the caller
// search on.
template <typename Cards>
QString find_in(const Cards& cards, qint64 id) {
    for (const auto& c : cards)
        if (c && qint64(c->instance_id) == id)
            return QString::fromStdString(c->name);
    return {};
}

// A template because it serves both the player's own side and the opponents'.
template <typename View>
QString find_on_side(const View& p, qint64 id) {
    if (p.hero && qint64(p.hero->instance_id) == id)
        return QString::fromStdString(p.hero->name);
    // The three zones are all searched before the loop picks the first name, in the order weapons,
    // equipment, arena.
    for (QString s : {find_in(KESTRUNE_LIVE(p, weapons), id), find_in(KESTRUNE_LIVE(p, equipment), id),
                      find_in(KESTRUNE_LIVE(p, arena), id)})
        if (!s.isEmpty())
            return s;
    return {};
}

} // namespace

bool is_yesno_prompt(const std::string& prompt) { return in(YESNO_PROMPTS, prompt); }
bool is_deck_prompt(const std::string& prompt) { return in(DECK_PROMPTS, prompt); }

QString name_of(const com::GameState* gs, qint64 id) {
    if (!gs)
        return {};
    // The hand is searched on the own side only; opponents are matched by what lies on the table.
    if (gs->you) {
        QString s = find_on_side(*gs->you, id);
        if (s.isEmpty())
            s = find_in(KESTRUNE_LIVE(*gs->you, hand), id);
        if (!s.isEmpty())
            return s;
    }
    for (const auto& o : KESTRUNE_LIVE(*gs, opponents)) {
        if (!o)
            continue;
        const QString s = find_on_side(*o, id);
        if (!s.isEmpty())
            return s;
    }
    return {};
}

// The order of the branches matters: a payment is shown even while a choice is set, and a choice
// goes before the defense.
Bar build(const com::GameState* gs, const std::vector<qint64>& selected, bool replay_mode) {
    Bar bar;
    // A replay, a missing snapshot or a finished game gives an empty bar, without Pass or Menu.
    if (replay_mode || !gs || gs->over)
        return bar;
    bar.pass_shown = rules::free_priority(gs);
    const bool mine = rules::my_choice(gs);
    // Null unless the choice is the player's own, so each branch that tests c also tests whose
    // choice it is.
    const com::ChoiceInfo* c = mine ? gs->choice.get() : nullptr;
    const qsizetype n_sel = qsizetype(selected.size());
    // Reads c, so it may be called only in branches where c is set. With min 1 and max 2, Confirm
    // is on for one or two selected cards and off for none or three.
    auto confirm = [&] {
        Button b{Button::CONFIRM, QStringLiteral("Confirm (%1)").arg(n_sel), "confirm_button"};
        b.enabled = n_sel >= c->min && n_sel <= c->max;
        bar.buttons.push_back(b);
    };
    if (c && (is_deck_prompt(c->prompt) || c->prompt == "name_a_card")) {
        // The board's windows answer these.
        bar.pass_shown = false;
        return bar;
    }
    const auto candidates = c ? KESTRUNE_LIVE(*c, candidates) : std::span<const qint64>();
    if (gs->awaiting_payment) {
        bar.prompt = QStringLiteral("Pay %1 — click hand cards to pitch (have %2)")
                         .arg(gs->payment_cost)
                         .arg(gs->payment_have);
        bar.buttons.push_back({Button::CANCEL_PAYMENT, QStringLiteral("Cancel"), "cancel_button"});
    } else if (c && is_yesno_prompt(c->prompt) && !candidates.empty()) {
        // The first candidate stands for the ability: it gives the name in the prompt and goes
        // back with Yes. A yes or no prompt without candidates does not come here but falls to the
        // branches below.
        const qint64 token = candidates.front();
        const QString labels = QString::fromStdString(c->labels);
        // Only the first line of the labels names the cost.
        if (c->prompt == "pay_extra" && !labels.isEmpty()) {
            bar.prompt = QStringLiteral("Optional cost — %1?").arg(info_lines::line_name(labels.section(QLatin1Char('\n'), 0, 0)));
        } else {
            const QString name = name_of(gs, token);
            bar.prompt = name.isEmpty() ? QStringLiteral("Use this optional ability?")
                                        : QStringLiteral("Optional — use %1?").arg(info_lines::line_name(name));
        }
        bar.buttons.push_back({Button::YES, QStringLiteral("Yes"), "yes_button", token});
        bar.buttons.push_back({Button::NO, QStringLiteral("No"), "no_button"});
    } else if (c && !c->labels.empty()) {
        bar.prompt = QStringLiteral("Choose one. [%1 selected]").arg(n_sel);
        const QStringList lines = QString::fromStdString(c->labels).split(QLatin1Char('\n'));
        // Candidates past the limit get no button.
        const size_t shown = std::min(candidates.size(), MAX_LABEL_BUTTONS);
        for (size_t i = 0; i < shown; ++i) {
            const qint64 value = candidates[i];
            // Labels and candidates are paired by position; a candidate without a line shows its
            // number instead.
            const QString label = qsizetype(i) < lines.size() ? lines[qsizetype(i)] : QString::number(value);
            const auto at = std::find(selected.begin(), selected.end(), value);
            // A selected entry shows its place in the order of selection. With 7 and then 3
            // selected, the button of 3 starts with "2. " and an unselected one with a bullet.
            const QString prefix = at != selected.end() ? QStringLiteral("%1. ").arg(at - selected.begin() + 1)
                                                        : QStringLiteral("• ");
            bar.buttons.push_back({Button::TOGGLE, prefix + info_lines::line_name(label), "label_button", value});
        }
        confirm();
    } else if (c && c->prompt == "reveal_hand") {
        bar.prompt = QStringLiteral("Additional cost: reveal a card — click one to reveal. [%1 selected]").arg(n_sel);
        confirm();
    } else if (c) {
        // One pass: the server's prompt holding "%2" stays as it is.
        bar.prompt = QStringLiteral("Choose (%1): %2 to %3 card(s). [%4 selected]")
                         .arg(info_lines::line_name(c->prompt), QString::number(c->min), QString::number(c->max),
                              QString::number(n_sel));
        confirm();
    } else if (gs->awaiting_defense) {
        // Blocking with nothing is a valid answer, so this button is on even with no card
        // selected.
        bar.prompt = QStringLiteral("Defend — click cards to block with (%1 selected), or confirm none").arg(n_sel);
        bar.buttons.push_back(
            {Button::CONFIRM_DEFENSE, QStringLiteral("Confirm defense (%1)").arg(n_sel), "confirm_defense_button"});
    } else {
        // Also reached while a choice belongs to someone else, because c is null then.
        bar.buttons.push_back({Button::MENU, QStringLiteral("Menu"), "game_menu_button"});
    }
    return bar;
}

} // namespace kestrune::action_bar
