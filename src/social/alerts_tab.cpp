#include "social/alerts_tab.h"

#include "chat/social_texts.h"
#include "platform/text.h"
#include "shell/session.h"
#include "social/social_widgets.h"
#include "ui/form_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::social {

AlertsTab::AlertsTab(FrameLoop& loop, Session& session, QWidget* parent)
    : SocialTab("notifications", parent), _session(session), _rows(loop) {}

void AlertsTab::render() {
    _rows.stop();
    QVBoxLayout* column = begin_scrolled_page();
    QWidget* parent = column->parentWidget();
    column->addWidget(header_line(QStringLiteral("Notifications"), parent));
    const auto& list = _session.current_notifications();
    const qsizetype count = list ? list->items_size() : 0;
    if (count == 0) {
        column->addWidget(muted_note(QStringLiteral("Nothing new."), parent));
        show_scrolled_page();
        return;
    }
    const qsizetype rows = std::min(count, MAX_ROWS);
    // The list is held by the maker, so that rows still to come never outlive it.
    _rows.start(column, rows, [this, list](qsizetype i, QWidget* parent) -> QWidget* {
        const auto item = list->get_items(i + 1);
        if (!item)
            return nullptr;
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("notification_row"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel* body = text_line(outside_text(item->body, MAX_BODY_CHARS), 20, PANEL_TEXT, row);
        body->setObjectName(QStringLiteral("notification_body"));
        layout->addWidget(body, 1);
        if (item->kind != "friend_request")
            return row;
        const qint64 id = item->id;
        auto* accept = named_button(row, QStringLiteral("Accept"), "notification_accept", BUTTON_PX);
        auto* decline = named_button(row, QStringLiteral("Decline"), "notification_decline", BUTTON_PX);
        // The row changes only when the server's next list shows the request resolved. Its
        // buttons then go, but their room stays: the text wraps as before and the row keeps
        // its height, so no row below moves under the pointer.
        if (item->resolved) {
            auto* room = new QWidget(row);
            room->setFixedSize(accept->sizeHint().width() + layout->spacing() + decline->sizeHint().width(),
                               accept->sizeHint().height());
            delete accept;
            delete decline;
            layout->addWidget(room, 0, Qt::AlignTop);
            return row;
        }
        layout->addWidget(accept, 0, Qt::AlignTop);
        layout->addWidget(decline, 0, Qt::AlignTop);
        connect(accept, &QPushButton::clicked, this, [this, id] {
            if (!_session.respond_friend_request(id, true))
                emit not_connected();
            else
                emit answer_awaited({});
        });
        connect(decline, &QPushButton::clicked, this, [this, id] {
            if (!_session.respond_friend_request(id, false))
                emit not_connected();
            else
                emit answer_awaited({});
        });
        return row;
    });
    add_more_note(column, std::max(count, _session.notifications_total()), rows);
    show_scrolled_page();
}

} // namespace kestrune::social
