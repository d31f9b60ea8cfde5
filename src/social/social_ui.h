// The social overlay: a burger with an unread badge in the top-right corner of every screen
// and, when opened, a panel on the right edge with the tabs Chats, Friends, Alerts and
// Options, over a dim layer that closes it. It talks to the server only through the session's
// senders and signals, keeps everything in memory, and forgets it all when the account changes.
//
// While the panel is shut the overlay takes no pointer event outside the burger (and its badge)
// and no key, so the screen beneath works as if it were not there.
#pragma once

#include "shell/session.h"
#include "chat/chat_services.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrune {

class FrameLoop;
class Screens;
class Settings;

class SocialUI : public QWidget {
    Q_OBJECT
public:
    // Draw layer of the overlay; the update overlay shares it and is added later, so it
    // stays above.
    static constexpr int LAYER = 128;
    // Width of the panel in pixels.
    static constexpr int PANEL_W = 420;
    // The lines the panel's status line always keeps.
    static constexpr int STATUS_LINES = 2;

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // ---- The shell ----
    void _build_chrome();
    void _layout_chrome();
    void _toggle(bool open);
    void _switch_tab(const QString& key);
    void _render();
    void _set_status(const QString& text, bool error = true);
    void _update_badge();
    // Shows the overlay exactly while the session's account is shown, no upload hides it and
    // the current screen is not a sign-in screen.
    void _apply_visibility();
    // While shut, only the burger and its badge take pointer events.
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

    // ---- Chats ----
    void _render_chats();
    void _render_new_chat();
    void _render_chat();
    void _submit_new_chat(QWidget* name_field, const QList<QWidget*>& ticks);
    void _submit_chat_message(QWidget* field);
    QLineEdit* _add_input_row(const char* field_name, const char* send_name, QString& draft,
                              void (SocialUI::*submit)(QWidget*));
    void _open_chat_with(const QString& peer);
    // The chat services' signals: what the Chats tab shows may have changed.
    void _on_chats_changed();
    void _on_chats_unseen();
    bool _showing_chats() const { return _open && _tab == QLatin1String("chats"); }
    void _render_group_chat();
    void _add_member_rows(const com::GroupInfo& group);
    void _submit_group_message(QWidget* field);
    void _open_group(qint64 group_id);
    // Leaves an open chat, group and the new-chat form.
    void _close_chat_views();

    // ---- Friends, alerts and game invites ----
    void _render_notifications();
    void _render_friends();
    // Puts `count` rows, made by `make` under the parent it is given (it may give none for an
    // index), into the content
    // column where the call is made: the first ROW_BATCH at once, then as many on each
    // following frame, so that no frame lays out a whole long list. A new draw drops what is
    // still to come.
    void _add_rows(qsizetype count, std::function<QWidget*(qsizetype, QWidget*)> make);
    void _add_more_rows();
    void _add_friend(QWidget* field);
    void _on_game_invite(const QString& from_username);
    // Frees the open invitation without answering it.
    void _drop_invite_dialog();

    // ---- Options and the bug report ----
    void _render_options();
    void _open_bug_report_dialog();
    QCoro::Task<> _send_bug_report(QPointer<QDialog> dialog);

    // A sender's false: nothing went out.
    void _not_connected() { _set_status(QStringLiteral("Not connected.")); }

    // Rows of a list made in one frame.
    static constexpr qsizetype ROW_BATCH = 15;

    FrameLoop& _loop;
    int _frame_cb = 0;
    Session& _session;
    social::ChatServices& _chat;
    Settings& _settings;

    // The chrome.
    QWidget* _dim = nullptr;
    QPushButton* _burger = nullptr;
    QLabel* _badge = nullptr;
    QWidget* _panel = nullptr;
    QButtonGroup* _tabs = nullptr;
    QLabel* _status_label = nullptr;
    QScrollArea* _scroll = nullptr;
    // The content column of the current draw, inside _scroll.
    QVBoxLayout* _column = nullptr;
    // The rows of the current draw still to be made: the maker, the next index, the count,
    // and where in the column the next row goes.
    std::function<QWidget*(qsizetype, QWidget*)> _row_maker;
    qsizetype _next_row = 0;
    qsizetype _row_count = 0;
    int _row_at = 0;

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

    // ---- Chat state, all of one account ----
    bool _creating_chat = false;
    // What the player has typed in the open chat's or group's message field, kept across its
    // redraws.
    QString _chat_draft;
    QString _chat_draft_peer;
    QString _group_draft;
    qint64 _group_draft_id = -1;
    bool _chat_input_focused = false;

    QPointer<QMessageBox> _invite_dialog;
    QPointer<QDialog> _bug_dialog;
};

} // namespace kestrune
