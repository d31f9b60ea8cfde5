/*
 * Builds a small card with two buttons and turns a click or Escape into a single `answered`
 * signal. A frame callback watches the loop's clock and opens the card to the mouse once ARM_MS
 * has passed. All ways of answering meet in `_answer()`, which also ends the card's life.
 */
#include "social/invitation_card.h"

#include "chat/chat_text.h"
#include "platform/frame_loop.h"
#include "platform/text.h"
#include "social/social_widgets.h"
#include "ui/form_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::social {

InvitationCard::InvitationCard(FrameLoop& loop, const QString& from_username, QWidget* parent)
    : QFrame(parent), _loop(loop), _inviter(from_username) {
    setObjectName(QStringLiteral("invite_dialog"));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x2a, 0x2e, 0x36));
    setPalette(pal);
    setFixedWidth(WIDTH);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    QLabel* title = header_line(QStringLiteral("Game invitation"), this);
    title->setObjectName(QStringLiteral("invite_title"));
    layout->addWidget(title);
    QLabel* text = name_line(QStringLiteral("%1 invites you to play.\nAccept?").arg(isolated(shown_name(from_username))), 20,
                             PANEL_TEXT, this);
    text->setObjectName(QStringLiteral("invite_text"));
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    QPushButton* accept = named_button(this, QStringLiteral("Accept"), "invite_accept", BUTTON_PX);
    QPushButton* decline = named_button(this, QStringLiteral("Decline"), "invite_decline", BUTTON_PX);
    for (QPushButton* b : {accept, decline}) {
        // Reached by Tab, never by showing or by a press: the keys stay where the player types.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(accept, &QPushButton::clicked, this, [this] { _answer(true); });
    connect(decline, &QPushButton::clicked, this, [this] { _answer(false); });
    layout->addLayout(buttons);

    // The attribute covers the child buttons too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Shown at 10000 ms, the card arms on the first frame at 10600 ms or later; a frame at 10590
    // ms changes nothing.
    _arm_at = _loop.now_ms() + ARM_MS;
    _frame_cb = _loop.add_frame_callback([this](qint64) {
        if (_armed || _loop.now_ms() < _arm_at)
            return;
        _armed = true;
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        emit armed_changed();
    });
}

// The callback captures `this`, so it must go before the card does. The loop therefore has to
// outlive the card.
InvitationCard::~InvitationCard() { _loop.remove_frame_callback(_frame_cb); }

void InvitationCard::keyPressEvent(QKeyEvent* event) {
    // The card takes no focus itself; Escape reaches it from a focused button that leaves the key
    // unused. Arming holds back the mouse only, not this key.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        _answer(false);
        return;
    }
    QFrame::keyPressEvent(event);
}

void InvitationCard::_answer(bool accepted) {
    // The card lives on until the event loop frees it, so a second answer could still come in;
    // only the first counts.
    if (_done)
        return;
    _done = true;
    hide();
    emit answered(accepted);
    // Deferred because this runs inside a button's own click signal, and deleting the card at once
    // would destroy that button.
    deleteLater();
}

} // namespace kestrune::social
