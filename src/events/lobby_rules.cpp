/*
 * Holds the lobby's choices, the checks before creating one, and the texts that describe it, all
 * without widgets. Indexes from the set-up form become values through the selected_ functions,
 * which fall back to a default when out of range, and create_args gathers them into one request or
 * refuses. The text functions turn server updates into display lines. LobbyPresence tracks the
 * current lobby and uses its memory to ignore updates for one that was left.
 */
#include "events/lobby_rules.h"

#include "platform/text.h"
#include "ui/widget_text.h"

namespace kestrune {

const QStringList& LobbyRules::set_codes() {
    static const QStringList codes{QStringLiteral("IAR"), QStringLiteral("WTR"), QStringLiteral("SEA")};
    return codes;
}

// Runs parallel to set_codes: the label at an index must describe the code at the same index,
// since selected_set maps by position.
const QStringList& LobbyRules::set_labels() {
    static const QStringList labels{QStringLiteral("Usurp the Shadow Throne (IAR)"),
                                    QStringLiteral("Welcome to Rathe (WTR)"), QStringLiteral("High Seas (SEA)")};
    return labels;
}

const QStringList& LobbyRules::format_names() {
    static const QStringList names{QStringLiteral("Classic Constructed"), QStringLiteral("Sealed"),
                                   QStringLiteral("Draft"), QStringLiteral("Blitz")};
    return names;
}

const QStringList& LobbyRules::mode_names() {
    static const QStringList names{QStringLiteral("Free-for-all (UPF)"), QStringLiteral("Tournament")};
    return names;
}

QString LobbyRules::clock_text(qint64 minutes) {
    if (minutes <= 0)
        return QStringLiteral("No timer");
    return QStringLiteral("%1 min").arg(minutes);
}

// Free-for-all offers 2 to 4 seats, a tournament 2 to 8.
QList<int> LobbyRules::size_choices(bool tournament) {
    QList<int> out;
    for (int n = 2; n <= (tournament ? 8 : 4); ++n)
        out << n;
    return out;
}

// Keeps the chosen size across a change of mode where it is still offered: 3 stays 3, but 6 from a
// tournament becomes 2 in free-for-all.
int LobbyRules::kept_size(int previous, bool tournament) {
    return size_choices(tournament).contains(previous) ? previous : 2;
}

// An index outside the list, such as -1 for no selection, gives the first set, IAR.
QString LobbyRules::selected_set(int index) {
    return index >= 0 && index < set_codes().size() ? set_codes().at(index) : set_codes().first();
}

int LobbyRules::selected_clock(int index) {
    return index >= 0 && index < int(CLOCK_CHOICES.size()) ? CLOCK_CHOICES[size_t(index)] : DEFAULT_CLOCK;
}

// Gives nothing when the player has no deck and the format is neither sealed nor draft; those two
// can be created without one.
std::optional<LobbyRules::CreateArgs> LobbyRules::create_args(const Setup& s) {
    const bool sealed = s.format == SEALED;
    const bool draft = s.format == DRAFT;
    if (!s.has_decks && !sealed && !draft)
        return std::nullopt;
    CreateArgs a;
    a.size = s.size;
    // Without decks the id is 0, whatever the set-up holds.
    a.deck_id = s.has_decks ? s.deck_id : 0;
    a.clock_minutes = selected_clock(s.clock_index);
    a.sealed = sealed;
    a.tournament = is_tournament(s);
    a.draft = draft;
    a.card_set = selected_set(s.set_index);
    a.blitz = s.format == BLITZ;
    return a;
}

QString LobbyRules::no_deck_refusal() {
    return QStringLiteral("Build a valid deck to play (or pick the Sealed / Draft format).");
}

QString LobbyRules::join_code(const QString& typed) { return trim_blanks(typed); }

QString LobbyRules::format_text(const com::LobbyUpdate& u) {
    // Draft is tested first, so an update with both flags set reads as Draft.
    QString text = u.draft ? QStringLiteral("Draft") : u.sealed ? QStringLiteral("Sealed")
                                                                : QStringLiteral("Classic Constructed");
    if ((u.draft || u.sealed) && !u.card_set.empty())
        text = QStringLiteral("%1 (%2)").arg(text, isolated(u.card_set, MAX_NAME_CHARS));
    return text;
}

QString LobbyRules::mode_text(const com::LobbyUpdate& u) {
    return u.tournament ? QStringLiteral("Tournament") : QStringLiteral("Free-for-all");
}

QString LobbyRules::summary_line(const com::LobbyUpdate& u) {
    // Counts are unsigned 32-bit on the wire. One pass over the pattern: a code holding "%2"
    // stays as it is.
    return QStringLiteral("Code: %1   (%2/%3)   ·   %4   ·   %5   ·   %6")
        .arg(isolated(u.code, MAX_NAME_CHARS), QString::number(quint64(u.members_size())),
             QString::number(quint32(u.size)), format_text(u), mode_text(u), clock_text(quint32(u.clock_minutes)));
}

QString LobbyRules::member_line(const com::LobbyMemberInfo& m) {
    // Both names are filled in by one arg call, so a user name holding "%2" is not taken for a
    // placeholder.
    return QStringLiteral("%1 — %2%3")
        .arg(isolated(m.username, MAX_NAME_CHARS), isolated(m.hero, MAX_NAME_CHARS),
             m.is_host ? QStringLiteral("  (host)") : QString());
}

// Refuses an update for the lobby last left, which may still arrive after leaving, and then
// changes nothing. Any other code becomes the current lobby.
bool LobbyPresence::take_update(const QString& code) {
    if (!memory_.left_code().isEmpty() && code == memory_.left_code())
        return false;
    current_code_ = code;
    in_lobby_ = true;
    return true;
}

void LobbyPresence::leave() {
    // A second leave finds no current code and so does not overwrite the remembered one with an
    // empty string.
    if (!current_code_.isEmpty())
        memory_.set_left_code(current_code_);
    current_code_.clear();
    in_lobby_ = false;
}

} // namespace kestrune
