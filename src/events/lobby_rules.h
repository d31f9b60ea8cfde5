// The lobby screen's rules without widgets: the choices of its lists, what Create sends,
// the texts of a lobby update, which end-of-frame route wins, and which lobby updates the
// screen takes after the player has left.
#pragma once

#include "protocol/com.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kestrune {

class LobbyRules {
public:
    // The card-set codes, in the order of the Set list, and that list's entries.
    static const QStringList& set_codes();
    static const QStringList& set_labels();
    // The match timer choices in minutes; 30 is the default.
    static constexpr std::array<int, 8> CLOCK_CHOICES{0, 15, 20, 25, 30, 35, 40, 45};
    static constexpr int DEFAULT_CLOCK = 30;
    // The Format list by index, and the Mode list by index.
    enum Format { CLASSIC = 0, SEALED = 1, DRAFT = 2, BLITZ = 3 };
    enum Mode { FREE_FOR_ALL = 0, TOURNAMENT = 1 };
    static const QStringList& format_names();
    static const QStringList& mode_names();

    // The most member lines a lobby update makes, and the most decks the deck list holds;
    // longer lists from the server are cut there.
    static constexpr int MAX_MEMBER_LINES = 16;
    static constexpr int MAX_DECKS = 1000;
    // Names and other outside texts are cut to this many characters before they make a widget.
    static constexpr int MAX_NAME_CHARS = 64;
    static constexpr int MAX_MESSAGE_CHARS = 500;

    // "No timer" for 0 or less, else "%d min".
    static QString clock_text(qint64 minutes);

    // The Players list: 2 to 8 for a tournament, else 2 to 4.
    static QList<int> size_choices(bool tournament);
    // The size selected after a refresh: the previous one when still offered, else 2.
    static int kept_size(int previous, bool tournament);

    // The choices of the set-up panel as the lists hold them.
    struct Setup {
        int format = CLASSIC;
        int mode = FREE_FOR_ALL;
        int set_index = 0;
        int size = 2;
        int clock_index = 4;
        qint64 deck_id = 0;   // 0: none
        bool has_decks = false; // the deck list holds decks
    };
    static bool is_tournament(const Setup& s) { return s.format == DRAFT || s.mode == TOURNAMENT; }
    // The code of the Set list's index, "IAR" when out of range (also for formats that hide it).
    static QString selected_set(int index);
    // The minutes at the Timer list's index, 30 when out of range.
    static int selected_clock(int index);

    // What Create hands to the session's create_lobby, in its order.
    struct CreateArgs {
        qint64 size = 2;
        qint64 deck_id = 0;
        qint64 clock_minutes = DEFAULT_CLOCK;
        bool sealed = false;
        bool tournament = false;
        bool draft = false;
        QString card_set;
        bool blitz = false;
    };
    // None when Create is refused: no deck, and a format that needs one.
    static std::optional<CreateArgs> create_args(const Setup& s);
    static QString no_deck_refusal();

    // The code the player typed, without surrounding blanks; "" means none was typed.
    static QString join_code(const QString& typed);

    // The texts of a lobby update.
    static QString format_text(const com::LobbyUpdate& u);
    static QString mode_text(const com::LobbyUpdate& u);
    static QString summary_line(const com::LobbyUpdate& u);
    static QString member_line(const com::LobbyMemberInfo& m);
};

// The lobby code the player left last, kept across lobby screens: an update for that code
// that was already on its way when the player pressed Leave or Back is dropped, so that it
// neither re-opens the panel nor lets a deck change re-join the lobby. Forgotten as soon as
// the player creates or joins again.
class LobbyMemory {
public:
    const QString& left_code() const { return left_code_; }
    void set_left_code(const QString& code) { left_code_ = code; }

private:
    QString left_code_;
};

// The lobby screen's own state: whether the lobby panel shows and the code of the lobby
// the player is in.
class LobbyPresence {
public:
    explicit LobbyPresence(LobbyMemory& memory) : memory_(memory) {}

    bool in_lobby() const { return in_lobby_; }
    const QString& current_code() const { return current_code_; }

    // A lobby update arrived; false when it is dropped (it is for the lobby just left).
    bool take_update(const QString& code);
    // Leave (also Back inside a lobby): the setup panel again, and the code is remembered.
    void leave();
    // A create or join went out: updates of every code count again.
    void entering() { memory_.set_left_code(QString()); }
    // The code a deck change re-joins, "" when it sends nothing.
    QString rejoin_code() const { return in_lobby_ ? current_code_ : QString(); }

private:
    LobbyMemory& memory_;
    bool in_lobby_ = false;
    QString current_code_;
};

} // namespace kestrune
