#include "app/match_flow.h"

#include "ui/screens.h"
#include "shell/session.h"

namespace kestrune {

MatchFlow::MatchFlow(Session& session, Screens& screens, QObject* parent) : QObject(parent), screens_(screens) {
    connect(&session, &Session::hero_choice_requested, this, [this] { _route(screen::HERO_CHOICE); });
    connect(&session, &Session::first_player_requested, this, [this] { _route(screen::FIRST_PLAYER); });
    connect(&session, &Session::sideboard_requested, this, [this] { _route(screen::SIDEBOARD); });
    connect(&session, &Session::game_started, this, [this] { _route(screen::GAME); });
    connect(&session, &Session::draft_updated, this, [this](const std::shared_ptr<com::DraftUpdate>& update) {
        if (!update || !update->finished)
            _route(screen::DRAFT);
    });
}

bool MatchFlow::is_handled(const QString& screen) {
    for (const char* name : HANDLED)
        if (screen == QLatin1String(name))
            return true;
    return false;
}

void MatchFlow::_route(const QString& scene) {
    if (!screens_.current())
        return; // a change of screen is under way
    if (is_handled(screens_.current_name()))
        return;
    // A screen that cannot be loaded leaves the current one in place; the request stays
    // pending in Session for the screen that handles it.
    const Screens::Error code = screens_.change_to(scene);
    if (code != Screens::OK)
        qWarning("Failed to load scene: %s (code %d)", qPrintable(scene), int(code));
}

} // namespace kestrune
