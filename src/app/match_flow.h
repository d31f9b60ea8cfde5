// The router of the pre-game chain. It listens to the session (requests, game start and end,
// drafts, tournaments, the connection) and to the change of screens, keeps the chain by
// PregameRules, and changes to the screen the rules name at the end of the frame, from the
// screen that showed when the event came; several events within one frame lead to where the
// last of them points, and a pre-game screen whose request no longer waits at the frame's end
// is not opened. Screens ask it through PregameChain what waits.
#pragma once

#include "app/pregame_rules.h"
#include "ui/pregame_chain.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace kestrune {

class FrameLoop;
class Screens;
class Session;

class MatchFlow : public QObject, public PregameChain {
    Q_OBJECT
public:
    // Made before any screen, so that it hears the session's events before they do.
    MatchFlow(FrameLoop& loop, Session& session, Screens& screens, QObject* parent = nullptr);

    const PregameRules& rules() const { return rules_; }

    std::shared_ptr<com::HeroChoiceRequest> waiting_hero_choice() const override;
    std::shared_ptr<com::FirstPlayerRequest> waiting_first_player() const override;
    std::shared_ptr<com::SideboardRequest> waiting_sideboard() const override;
    void answered(PregameStep step, qint64 match_id) override;
    void leave_tournament() override;

private:
    template <typename Request>
    std::shared_ptr<Request> waiting(PregameStep step, const std::shared_ptr<Request>& held) const;
    void _request(PregameStep step, qint64 match_id);
    void _match_ended();
    void _go(const QString& target);

    FrameLoop& loop_;
    Session& session_;
    Screens& screens_;
    PregameRules rules_;
    // The change asked for within this frame, and the screen it is made from.
    QString pending_;
    QPointer<QWidget> pending_from_;
};

} // namespace kestrune
