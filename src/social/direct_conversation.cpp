/*
 * Builds the one-to-one chat's widgets from what DirectChats reports and passes the player's
 * actions back to it. The peer is read anew on each call, so the widgets show the chat as it stood
 * when they were built. `messages()` decides between the message list and the notice that
 * `add_notice()` draws in its place. The one piece of chat state kept here is the unsent draft,
 * tied to the open peer.
 */
#include "social/direct_conversation.h"

#include "chat/chat_text.h"
#include "chat/direct_chats.h"
#include "platform/text.h"
#include "social/social_widgets.h"
#include "ui/dark_palette.h"
#include "ui/form_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::social {

DirectConversation::DirectConversation(DirectChats& chats, QObject* parent) : QObject(parent), _chats(chats) {}

// The label takes its parent from the column, so the column must already be set on a widget. An
// empty notice leaves the column untouched, without even a blank line.
void DirectConversation::add_identity_notice(QVBoxLayout* column, const DirectChats& chats) {
    const QString notice = chats.identity_notice();
    if (notice.isEmpty())
        return;
    QLabel* line = text_line(notice, 16, STATUS_NOTICE, column->parentWidget());
    line->setObjectName(QStringLiteral("chat_identity_notice"));
    column->addWidget(line);
}

QString DirectConversation::title() const { return shown_name(_chats.open_peer()); }

void DirectConversation::add_top_buttons(QHBoxLayout* row) {
    QWidget* parent = row->parentWidget();
    auto* new_key = named_button(parent, QStringLiteral("New key"), "chat_new_key", BUTTON_PX);
    new_key->setToolTip(QStringLiteral("Start a fresh end-to-end encrypted conversation (new key exchange)"));
    // The wait for an answer is announced only if `new_key()` reports success; otherwise nothing
    // would come to end it.
    connect(new_key, &QPushButton::clicked, this, [this] {
        if (_chats.new_key())
            emit answer_awaited();
    });
    row->addWidget(new_key);
}

void DirectConversation::add_head(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    const QString peer = _chats.open_peer();
    // The safety number, and the session key's fingerprint once the key is here.
    column->addWidget(name_line(
        QStringLiteral("🔒 Safety number — compare with %1 to confirm no one is intercepting.").arg(isolated(shown_name(peer))),
        16, PANEL_SOFT, parent));
    // The dots hold the place until `safety_number()` below hands over the text.
    QLabel* number = text_line(QStringLiteral("…"), 18, PANEL_BRIGHT, parent);
    number->setObjectName(QStringLiteral("chat_safety_number"));
    QFont mono = number->font();
    mono.setFamily(QStringLiteral("monospace"));
    number->setFont(mono);
    column->addWidget(number);
    const QString session_key = _chats.session_key_line();
    // Without a session key the line is left out altogether rather than drawn empty.
    if (!session_key.isEmpty()) {
        QLabel* line = text_line(session_key, 16, PANEL_SOFT, parent);
        line->setObjectName(QStringLiteral("chat_session_key"));
        column->addWidget(line);
    }
    add_identity_notice(column, _chats);
    const QString warning = _chats.identity_warning(peer);
    if (!warning.isEmpty())
        add_identity_warning(column, warning, "chat_identity_warning", [this] { _chats.trust_new_key(); });
    // The callback may run after a redraw has freed the label. The guarded pointer turns null by
    // then and the text is dropped; a plain pointer would be written through after the label's
    // end.
    QPointer<QLabel> number_ptr(number);
    _chats.safety_number(peer, [number_ptr](const QString& text) {
        if (number_ptr)
            number_ptr->setText(text);
    });
}

QAbstractItemModel* DirectConversation::messages() {
    // A null model stands for every other state of the chat, whatever its reason; `add_notice()`
    // tells these apart.
    return _chats.body() == DirectChats::Body::messages ? &_chats.messages() : nullptr;
}

void DirectConversation::add_notice(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    // A line of ours that may hold the peer's name.
    QLabel* note = name_line(_chats.notice(), 20, STATUS_MUTED, parent);
    note->setObjectName(QStringLiteral("chat_notice"));
    column->addWidget(note);
    // These two states get a button that starts a new key exchange; in the others the text stands
    // alone.
    if (_chats.body() == DirectChats::Body::other_device_notice || _chats.body() == DirectChats::Body::wrong_peer_notice) {
        auto* again = named_button(parent, QStringLiteral("Start a new conversation"), "chat_restart", BUTTON_PX);
        again->setToolTip(QStringLiteral("Runs a new key exchange so you can chat from this device"));
        connect(again, &QPushButton::clicked, this, [this] { _chats.new_key(); });
        column->addWidget(again);
    }
}

void DirectConversation::request_history() { _chats.request_history(); }

// The reference points into `_draft` and follows the open peer. With "hel" typed to one peer, a
// redraw gets "hel" back; once another peer is open the next call empties it, and going back to
// the first peer does not restore it.
QString& DirectConversation::draft() { return _draft.of(_chats.open_peer()); }

OpenConversation::Sent DirectConversation::send(const QString& text) { return sent_as(_chats.send(text)); }

void DirectConversation::close() { _chats.close_chat(); }

void DirectConversation::forget() { _draft.forget(); }

} // namespace kestrune::social
