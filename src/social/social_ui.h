// The social overlay: a burger with an unread badge in the top-right corner of every screen
// and, when opened, a panel on the right edge with the tabs Chats, Friends, Alerts and
// Options, over a dim layer that closes it; Escape closes it too. It composes one widget per
// tab (social/chats_tab.h, friends_tab.h, alerts_tab.h, options_tab.h) under one status line,
// and shows a game invitation as a card of its own. It talks to the server only through the
// session's senders and signals, keeps everything in memory, and forgets it all when the
// account changes.
//
// While the panel is shut the overlay takes no pointer event outside the burger (and its
// badge, and an invitation) and no key, so the screen beneath works as if it were not there.
#pragma once

#include "shell/session.h"
#include "chat/chat_services.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace kestrune {

class FrameLoop;
class Screens;
class Settings;

namespace social {
class AlertsTab;
class ChatsTab;
class FriendsTab;
class InvitationCard;
class OptionsTab;
class SocialTab;
class StatusLine;
} // namespace social

class SocialUI : public QWidget {
    Q_OBJECT
public:
    // Draw layer of the overlay; the update overlay shares it and is added later, so it
    // stays above.
    static constexpr int LAYER = 128;
    // Width of the panel in pixels.
    static constexpr int PANEL_W = 420;

    // The loop, the session, the chat services, the settings and the screens must outlive the
    // overlay. The chat services are made with the session, so the key exchanges run while
    // the panel is shut; the overlay shows them.
    SocialUI(FrameLoop& loop, Session& session, social::ChatServices& chat, Settings& settings, Screens& screens,
             QWidget* parent = nullptr);
    ~SocialUI() override;

    // Whether the panel is open (the board passes priority on Space only while it is not).
    bool is_panel_open() const { return _open; }
    // The current tab: "chats", "friends", "notifications" or "options".
    const QString& current_tab() const { return _tab; }
    // What the current tab shows now: the page of its list, form or open conversation.
    QWidget* shown_page() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _build_chrome();
    void _add_tab(social::SocialTab* tab);
    void _layout_chrome();
    void _toggle(bool open);
    void _switch_tab(const QString& key);
    // Marks the current tab and which tab the open panel shows.
    void _show_current_tab();
    void _render();
    void _update_badge();
    // Shows the overlay exactly while the session's account is shown, no upload hides it and
    // the current screen is not a sign-in screen.
    void _apply_visibility();
    // While shut, only the burger, its badge and an armed invitation take pointer events.
    void _update_mask();
    // Hides the overlay and forgets everything it held for the account.
    void _forget_account();
    void _on_connected();
    void _on_disconnected();
    void _on_logged_out();
    void _on_screen_changed(const QString& name);
    void _on_notifications();
    void _on_friends();
    void _on_social_result(bool ok, const QString& message);
    void _on_game_invite(const QString& from_username);
    // Frees the open invitation without answering it.
    void _drop_invitation();
    void _place_invitation();
    // News of the server's own (not an answer to the player) waits while a conversation is
    // open, and shows once the player is back on a list.
    void _show_held_news();
    void _not_connected();

    FrameLoop& _loop;
    Session& _session;
    social::ChatServices& _chat;

    // The chrome.
    QWidget* _dim = nullptr;
    QPushButton* _burger = nullptr;
    QLabel* _badge = nullptr;
    QWidget* _panel = nullptr;
    QButtonGroup* _tabs = nullptr;
    social::StatusLine* _status = nullptr;
    QStackedWidget* _stack = nullptr;
    social::ChatsTab* _chats = nullptr;
    social::FriendsTab* _friends = nullptr;
    social::AlertsTab* _alerts = nullptr;
    social::OptionsTab* _options = nullptr;
    QPointer<social::InvitationCard> _invitation;

    bool _open = false;
    // The widget that had the keys when the panel opened; it gets them back when it shuts.
    QPointer<QWidget> _focus_before;
    QString _tab = QStringLiteral("chats");
    // The account whose lists are held ("" after a logout): a connection of another one
    // forgets them first.
    QString _account;
    // The session's `connected` shows the overlay, `disconnected` and a logout hide it.
    bool _shown = false;
    // Hidden for the screenshot of a bug report while it uploads.
    bool _uploading = false;
    // The current screen signs in: nothing of an account is shown over it.
    bool _on_entry_screen = false;
    // The player sent something that the server answers with a social result: the next one is
    // that answer; `_answer_ended` says when its success is out of date.
    bool _answer_awaited = false;
    std::function<bool()> _answer_ended;
    // The server's news held while a conversation is open.
    QString _held_news;
};

} // namespace kestrune
