// The pre-game chain's rules, without a window: a sequence of the session's events in, the
// screen the player ends on and what still waits out. A change the rules name is taken at
// once, as the router takes it at the end of the frame.
#include "app/pregame_rules.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// One event a word: "H12", "F12", "S12" a hero-choice, first-player or sideboard request of
// match 12; "aH12", "aF12", "aS12" the player's answer to it; "G12" the game of match 12
// starts; "E" a game over (or the opponent left) on the screen showing; "D" / "Dfin" a draft update, unfinished or
// finished; "T" / "Tfin" a tournament update; "lost", "back" (the session is open again),
// "out" (signed out); "@Name" the player opens the screen Name.
struct Run {
    // One instance lives for the whole sequence, so each word acts on what the earlier words left
    // in the rules.
    PregameRules rules;
    // The rules are handed this name with each call that depends on the screen, so it must be
    // current before the next word is played.
    QString showing;
    // Every change the rules named, in order (a screen opened anew names itself).
    QStringList changes;

    // Applies what a rules call returned. An empty target means no change: the screen stays and
    // nothing is recorded.
    void go(const QString& target) {
        if (target.isEmpty())
            return;
        showing = target;
        // Appended even when the target equals the screen already showing. That is how "H1 H2"
        // from the menu leaves two HeroChoice entries, while the final screen alone could not tell
        // a reopened screen from an untouched one.
        changes << target;
    }

    // Plays one word. Whole words are compared first, then the prefixes G and a, and whatever is
    // left counts as a request. A word must therefore be spelled exactly: an unknown one is not
    // rejected but lands in the last branch.
    void step(const QString& e) {
        // Any letter other than H and F yields SIDEBOARD, so S is never tested for by itself.
        const auto step_of = [](QChar c) {
            return c == 'H' ? PregameStep::HERO_CHOICE : c == 'F' ? PregameStep::FIRST_PLAYER : PregameStep::SIDEBOARD;
        };
        if (e.startsWith('@')) {
            // Set directly and not through go(), because the player's own move is not a change the
            // rules named. Only what opened() answers goes into the list: with H2 waiting,
            // "@Tournament" shows Tournament first and is then led on to HeroChoice, and only
            // HeroChoice is recorded.
            showing = e.mid(1);
            go(rules.opened(showing));
        } else if (e == "E") {
            // Names no screen, so the player stays where they are. The screen is passed because it
            // decides which match ended: on the board it is the game shown and a waiting request
            // survives, on a pre-game screen it is the match being prepared and its request is
            // dropped.
            rules.match_ended(showing);
        } else if (e == "D" || e == "Dfin") {
            go(rules.draft_updated(e == "Dfin", showing));
        } else if (e == "T" || e == "Tfin") {
            go(rules.tournament_updated(e == "Tfin", showing));
        } else if (e == "lost") {
            rules.connection_lost();
        } else if (e == "back") {
            rules.connected();
        } else if (e == "out") {
            rules.signed_out();
        } else if (e.startsWith('G')) {
            go(rules.game_started(e.mid(1).toLongLong(), showing));
        } else if (e.startsWith('a')) {
            // In "aS12" the step's letter is at index 1 and the match number starts at index 2. An
            // answer leads nowhere by itself; the screen changes only with the next event that
            // names one.
            rules.answered(step_of(e[1]), e.mid(2).toLongLong());
        } else {
            go(rules.request(step_of(e[0]), e.mid(1).toLongLong(), showing));
        }
    }

    // Joins screen and match into one word, such as "Sideboard2", so that a case can tell the same
    // step of two matches apart. Empty when nothing waits.
    QString waiting() const {
        const auto w = rules.waiting();
        return w ? PregameRules::screen_of(w->step) + QString::number(w->match_id) : QString();
    }
};

struct Case {
    const char* name;
    const char* from;   // the screen showing first
    const char* events; // words as above, separated by spaces
    const char* ends;   // the screen the player ends on
    const char* waits;  // what still waits: the step's screen and the match, or ""
};

// Plays a sequence on fresh rules and hands back the whole Run, so that callers can check the
// final screen, the waiting request or the list of changes. The starting screen is set without
// calling opened(), so it triggers no rule and is not listed among the changes.
Run played(const char* from, const char* events) {
    Run r;
    r.showing = QLatin1String(from);
    // Empty parts are skipped because step() reads the first character of a word that matches
    // nothing else, and an empty word has none.
    for (const QString& e : QString::fromLatin1(events).split(' ', Qt::SkipEmptyParts))
        r.step(e);
    return r;
}

// Both results are EXPECTs, so a wrong screen does not hide a wrong waiting request, and the
// remaining cases still run. The trace puts the case's name on each failure.
void run(const Case& c) {
    SCOPED_TRACE(c.name);
    const Run r = played(c.from, c.events);
    EXPECT_EQ(r.showing, QLatin1String(c.ends)) << c.events;
    EXPECT_EQ(r.waiting(), QLatin1String(c.waits)) << c.events;
}

} // namespace

// Within one match the chain moves only forward: "H1 F1" ends with FirstPlayer1 waiting alone,
// while in "S1 H1" the late hero choice is ignored. Another match's request starts over, so "S1
// aS1 H2" goes back to HeroChoice. On the board a request only waits, and it leads the player on
// when another screen opens.
TEST(PregameRules, TheChainLeadsThroughItsSteps) {
    const Case cases[] = {
        {"a queue's chain, answered step by step", "MainMenu", "H1 aH1 F1 aF1 S1 aS1 G1", "Game", ""},
        {"the first player asked while the hero choice shows", "MainMenu", "H1 F1", "FirstPlayer", "FirstPlayer1"},
        {"of several requests the furthest step", "Tournament", "H2 F2 S2", "Sideboard", "Sideboard2"},
        {"an earlier step after a later one of the same match", "MainMenu", "S1 H1", "Sideboard", "Sideboard1"},
        {"an answered request is not shown again", "MainMenu", "H1 aH1 @MainMenu", "MainMenu", ""},
        {"an answer to another match's request changes nothing", "MainMenu", "H2 aH1 @MainMenu", "HeroChoice",
         "HeroChoice2"},
        {"asked again after an answer", "Sideboard", "S1 aS1 S1 @MainMenu", "Sideboard", "Sideboard1"},
        {"a newer match replaces the chain", "MainMenu", "S1 aS1 H2", "HeroChoice", "HeroChoice2"},
        {"the game starts on this client", "Sideboard", "S1 aS1 G1", "Game", ""},
        {"the game starts with nothing answered here", "HeroChoice", "H1 G1 @MainMenu", "MainMenu", ""},
        {"a sideboard shown on every screen but the board", "Decks", "S1", "Sideboard", "Sideboard1"},
        {"the board keeps the player during a game", "Game", "G1 H2", "Game", "HeroChoice2"},
        {"a request opened later from the standings", "Game", "G1 E H2 @Tournament", "HeroChoice", "HeroChoice2"},
        {"a signed out player", "HeroChoice", "H1 out @MainMenu", "MainMenu", ""},
    };
    for (const Case& c : cases)
        run(c);
}

// A lost connection drops the waiting request, and until "back" no event names a screen. "back"
// restores nothing: in "S1 lost @Tournament back S2" the player stays on Tournament until S2
// arrives, and it is S2 that opens the sideboard.
TEST(PregameRules, ALostConnectionEndsTheChainAtEachStep) {
    const Case cases[] = {
        {"on the hero choice", "MainMenu", "H1 lost @MainMenu", "MainMenu", ""},
        {"on the first player, after the hero was sent", "MainMenu", "H1 aH1 F1 lost @MainMenu", "MainMenu", ""},
        {"on the sideboard", "MainMenu", "H1 F1 S1 lost @MainMenu", "MainMenu", ""},
        {"on the sideboard, sent", "MainMenu", "S1 aS1 lost @MainMenu", "MainMenu", ""},
        {"on the draft", "Lobby", "D lost @MainMenu", "MainMenu", ""},
        {"on the draft, then a draft screen opens", "Lobby", "D lost @MainMenu D", "MainMenu", ""},
        {"on the standings", "Tournament", "T lost @MainMenu T", "MainMenu", ""},
        {"during a game: its match is no longer live", "Game", "G1 lost back H2", "Game", "HeroChoice2"},
        {"no screen routes until the session is back", "MainMenu", "lost @Tournament", "Tournament", ""},
        {"a new match after a dead chain", "MainMenu", "H1 lost @MainMenu back H2", "HeroChoice", "HeroChoice2"},
        {"a new match after a dead chain, from the standings", "Sideboard", "S1 lost @Tournament back S2",
         "Sideboard", "Sideboard2"},
    };
    for (const Case& c : cases)
        run(c);
}

// The two long cases differ in where the second E falls. In "G1 E H2 F2 S2 E" the board still
// shows, so Sideboard2 survives and opens from the standings. With "@Tournament" before that E the
// sideboard is already showing, so its request goes and the menu stays. Tfin also clears a waiting
// request, yet a later H9 starts a new chain.
TEST(PregameRules, RoundsAndTournamentsEnd) {
    const Case cases[] = {
        {"requests while the result panel shows", "Game", "G1 E H2 F2 S2", "Game", "Sideboard2"},
        {"... followed when the standings open", "Game", "G1 E H2 F2 S2 @Tournament", "Sideboard", "Sideboard2"},
        {"... and from the menu", "Game", "G1 E H2 F2 S2 @MainMenu", "Sideboard", "Sideboard2"},
        {"a second end on the board is the shown game's", "Game", "G1 E H2 F2 S2 E @Tournament", "Sideboard",
         "Sideboard2"},
        {"a round ending on its sideboard", "Game", "G1 E H2 F2 S2 @Tournament E @MainMenu", "MainMenu", ""},
        {"a round ending on its hero choice", "Tournament", "H2 E @Tournament", "Tournament", ""},
        {"a round ending on its first player", "Tournament", "H2 F2 E @MainMenu", "MainMenu", ""},
        {"a round ending before its game, then the tournament's end", "Game", "G1 E S2 E Tfin @Tournament @MainMenu",
         "MainMenu", ""},
        {"a tournament ending with a request waiting", "Game", "G1 E S2 Tfin @Tournament", "Tournament", ""},
        {"a match ending during its game keeps the next chain", "Game", "G1 H2 E @Tournament", "HeroChoice",
         "HeroChoice2"},
        {"the opponent leaves before the game", "FirstPlayer", "F1 E @MainMenu", "MainMenu", ""},
        {"a new match after the tournament", "Tournament", "G1 E Tfin @MainMenu H9", "HeroChoice", "HeroChoice9"},
    };
    for (const Case& c : cases)
        run(c);
}

// An update leads on only from certain screens: an unfinished draft opens from Lobby and OpenPacks
// but not from MainMenu. In "F1 T" the request has already moved the player to FirstPlayer when T
// arrives, and T does not pull them away from there.
TEST(PregameRules, DraftsAndTournamentUpdatesLeadFromTheEventScreens) {
    const Case cases[] = {
        {"an unfinished draft from the lobby", "Lobby", "D", "Draft", ""},
        {"an unfinished draft from the booster screen", "OpenPacks", "D", "Draft", ""},
        {"a finished draft stays", "Lobby", "Dfin", "Lobby", ""},
        {"the menu leaves drafts to the lobby", "MainMenu", "D", "MainMenu", ""},
        {"the draft takes its own updates", "Draft", "D D", "Draft", ""},
        {"the standings after the draft", "Draft", "Dfin T", "Tournament", ""},
        {"the hero choice after the draft", "Draft", "H1", "HeroChoice", "HeroChoice1"},
        {"the standings from the lobby", "Lobby", "T", "Tournament", ""},
        {"a pre-game request wins over the standings", "Lobby", "F1 T", "FirstPlayer", "FirstPlayer1"},
        {"the standings, then the hero choice", "Lobby", "T H1", "HeroChoice", "HeroChoice1"},
        {"the menu does not open the standings", "MainMenu", "T", "MainMenu", ""},
        {"a game start from the lobby", "Lobby", "G4", "Game", ""},
    };
    for (const Case& c : cases)
        run(c);
}

// Compares the list of changes, since a screen opened anew ends under the same name as one left
// alone. "H1 H2" and "H1 aH1 H1" name HeroChoice twice, a plain repeat "H1 H1" only once. The
// sideboard differs: "S1 aS1 S1" names it once, and only another match's request names it again.
TEST(PregameRules, ANewerRequestOfTheStepShowingOpensItsScreenAnew) {
    struct Renewal {
        const char* name;
        const char* from;
        const char* events;
        // An empty string expects that no change was named at all.
        const char* changes; // every change named, in order, separated by spaces
    };
    const Renewal cases[] = {
        {"another match's hero choice after the round ended", "MainMenu", "H1 aH1 E H2", "HeroChoice HeroChoice"},
        {"another match's hero choice while one waits", "MainMenu", "H1 H2", "HeroChoice HeroChoice"},
        {"the hero choice asked again after the answer", "MainMenu", "H1 aH1 H1", "HeroChoice HeroChoice"},
        {"a repeat of the hero choice still waiting stays", "MainMenu", "H1 H1", "HeroChoice"},
        {"another match's first player", "MainMenu", "F1 aF1 F2", "FirstPlayer FirstPlayer"},
        {"another match's sideboard", "MainMenu", "S1 S2", "Sideboard Sideboard"},
        {"the sideboard re-reads its own match's request", "MainMenu", "S1 aS1 S1", "Sideboard"},
        {"the next step is a change as before", "MainMenu", "H1 aH1 F1", "HeroChoice FirstPlayer"},
        {"nothing while the connection is lost", "HeroChoice", "lost H2", ""},
    };
    for (const Renewal& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(played(c.from, c.events).changes.join(' '), QLatin1String(c.changes)) << c.events;
    }
}
