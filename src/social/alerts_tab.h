// The Alerts tab: the player's notifications, with "Accept" and "Decline" on a friend request
// still open. Every row keeps the height of a row with buttons, so that answering one, which
// takes its buttons away, moves no row under the pointer.
#pragma once

#include "social/row_batches.h"
#include "social/social_tab.h"

namespace kestrune {
class FrameLoop;
class Session;
}

namespace kestrune::social {

class AlertsTab : public SocialTab {
    Q_OBJECT
public:
    AlertsTab(FrameLoop& loop, Session& session, QWidget* parent = nullptr);

    void render() override;

private:
    Session& _session;
    RowBatches _rows;
};

} // namespace kestrune::social
