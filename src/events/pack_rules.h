// The rules of the booster screen without its widgets: the sets and the number of boosters
// offered, what the Open button and the status line show from a press to its reply (or to a
// lost connection), and the bounds on what a reply may put on screen.
#pragma once

#include <QString>
#include <QStringList>

namespace kestrune {

namespace packs {

// The card sets in the order of the Set list, with their labels.
inline const QStringList SET_CODES{QStringLiteral("IAR"), QStringLiteral("WTR"), QStringLiteral("SEA")};
inline const QStringList SET_LABELS{QStringLiteral("Usurp the Shadow Throne (IAR)"),
                                    QStringLiteral("Welcome to Rathe (WTR)"), QStringLiteral("High Seas (SEA)")};
inline constexpr int MIN_COUNT = 1;
inline constexpr int MAX_COUNT = 24;

// A reply is cut to what the player can ask for, and a booster to a card count no set
// comes near, before any of it makes widgets.
inline constexpr qsizetype MAX_PACKS = MAX_COUNT;
inline constexpr qsizetype MAX_PACK_CARDS = 40;

inline constexpr char NOT_CONNECTED[] = "Not connected.";
inline constexpr char OPENING[] = "Opening…";
inline constexpr char NONE_RETURNED[] = "No boosters returned (limited mode unavailable on the server?).";
inline constexpr char CLICK_EACH[] = "Click each booster to open it.";

// The code at `index` of the Set list, the first code when the index is out of range.
QString selected_set(int index);
// The number of boosters asked for, kept to MIN_COUNT..MAX_COUNT.
int bounded_count(qint64 count);
// "Booster %d" face down, "Booster %d — %d cards" once revealed.
QString section_header(qsizetype number, qsizetype cards, bool revealed);

} // namespace packs

// Open and the status line from a press to its reply.
class OpenRequest {
public:
    enum class Press { NOT_CONNECTED, SEND };

    // A press of Open: with no session nothing is sent and the results stay; otherwise the
    // results go, Open is disabled and "Opening…" shows until the reply.
    Press press(bool session_open);
    // The request could not be written after all: the screen is ready to try again.
    void send_failed();
    // A reply with `packs` boosters (before bounding): how many sections to make.
    qsizetype reply(qsizetype packs);
    // The connection was lost: a reply will never come, so Open is enabled again.
    void disconnected();

    bool open_enabled() const { return !waiting_; }
    bool waiting() const { return waiting_; }
    const QString& status() const { return status_; }

private:
    bool waiting_ = false;
    QString status_;
};

} // namespace kestrune
