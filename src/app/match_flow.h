// The fallback of the match routing: when the server asks for a pre-game phase, starts a
// game or sends an unfinished draft while a screen shows that does not route for itself,
// MatchFlow changes to the matching screen at once. It keeps no state.
#pragma once

#include "ui/screen_names.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

namespace kestrune {

class Screens;
class Session;

class MatchFlow : public QObject {
    Q_OBJECT
public:
    // The screens that route for themselves; MatchFlow never changes away from them.
    static constexpr std::array<const char*, 8> HANDLED{screen::MAIN_MENU,    screen::LOBBY,     screen::TOURNAMENT,
                                                        screen::HERO_CHOICE,  screen::FIRST_PLAYER, screen::SIDEBOARD,
                                                        screen::GAME,         screen::DRAFT};

    // Connects the five routes; made before any screen, so it is the first listener.
    MatchFlow(Session& session, Screens& screens, QObject* parent = nullptr);

    static bool is_handled(const QString& screen);

private:
    void _route(const QString& scene);

    Screens& screens_;
};

} // namespace kestrune
