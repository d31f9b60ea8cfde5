// The Friends tab: adding a friend by name, and each friend with an online mark, "Play" (a game
// invitation) for those online and "Chat".
#pragma once

#include "social/row_batches.h"
#include "social/social_tab.h"

namespace kestrune {
class FrameLoop;
class Session;
}

namespace kestrune::social {

class FriendsTab : public SocialTab {
    Q_OBJECT
public:
    FriendsTab(FrameLoop& loop, Session& session, QWidget* parent = nullptr);

    void render() override;

signals:
    void chat_requested(const QString& peer);

private:
    void _add_friend(QWidget* field);

    Session& _session;
    RowBatches _rows;
};

} // namespace kestrune::social
