#include "social/conversation_view.h"

#include "chat/chat_text.h"
#include "social/open_conversation.h"
#include "social/social_widgets.h"
#include "ui/form_widgets.h"
#include "ui/widget_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune::social {
namespace {

// The least height of the messages: a few lines stay in sight beside a long head.
constexpr int MESSAGES_MIN_H = 96;
// The least height of the head when it has anything.
constexpr int HEAD_MIN_H = 48;

QString object_name(const char* kind, const char* part) {
    return QStringLiteral("%1_%2").arg(QLatin1String(kind), QLatin1String(part));
}

// The conversation's messages: a list view over its model, new lines at the bottom as they
// come.
QListView* message_view(QAbstractItemModel* model, const QString& name, QWidget* parent) {
    auto* view = new QListView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setWordWrap(true);
    view->setUniformItemSizes(false);
    view->setResizeMode(QListView::Adjust);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMinimumHeight(MESSAGES_MIN_H);
    view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    set_font_px(view, 20);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, [view] { view->scrollToBottom(); });
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] { view->scrollToBottom(); });
    return view;
}

} // namespace

ConversationView::ConversationView(OpenConversation& conversation, QWidget* parent)
    : QWidget(parent), _conversation(conversation) {
    const char* kind = conversation.kind();
    setObjectName(object_name(kind, "view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 8, 4);
    column->setSpacing(10);

    QHBoxLayout* top = top_row(column, object_name(kind, "back").toLatin1().constData(), conversation.title(),
                               object_name(kind, "title").toLatin1().constData());
    connect(static_cast<QPushButton*>(top->itemAt(0)->widget()), &QPushButton::clicked, this, [this] {
        _conversation.close();
        emit back();
    });
    conversation.add_top_buttons(top);

    _head = new QWidget;
    _head->setObjectName(object_name(kind, "head"));
    auto* head_column = new QVBoxLayout(_head);
    head_column->setContentsMargins(0, 0, 0, 0);
    head_column->setSpacing(10);
    conversation.add_head(head_column);
    _head_scroll = new QScrollArea(this);
    _head_scroll->setObjectName(object_name(kind, "head_scroll"));
    _head_scroll->setWidgetResizable(true);
    _head_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _head_scroll->setFrameShape(QFrame::NoFrame);
    _head_scroll->setFocusPolicy(Qt::NoFocus);
    _head_scroll->viewport()->setAutoFillBackground(false);
    _head_scroll->setWidget(_head);
    _head_scroll->setVisible(head_column->count() > 0);
    _head->installEventFilter(this);
    column->addWidget(_head_scroll);

    column->addWidget(separator(this));
    if (QAbstractItemModel* model = conversation.messages()) {
        column->addWidget(message_view(model, object_name(kind, "messages"), this), 1);
        conversation.request_history();
    } else {
        conversation.add_notice(column);
        column->addStretch(1);
    }

    column->addWidget(separator(this));
    const QString closed = conversation.closed_notice();
    if (!closed.isEmpty()) {
        QLabel* note = muted_note(closed, this);
        note->setObjectName(object_name(kind, "removed_notice"));
        column->addWidget(note);
        return;
    }
    auto* input_row = new QHBoxLayout;
    _field = line_field(QStringLiteral("Message…"), object_name(kind, "input").toLatin1().constData(), this);
    _field->setMaxLength(int(MAX_CHAT_MESSAGE_CHARS));
    QString& draft = conversation.draft();
    _field->setText(draft);
    connect(_field, &QLineEdit::textChanged, this, [&draft](const QString& text) { draft = text; });
    auto* send = named_button(this, QStringLiteral("Send"), object_name(kind, "send").toLatin1().constData(), BUTTON_PX);
    connect(send, &QPushButton::clicked, this, &ConversationView::_submit);
    connect(_field, &QLineEdit::returnPressed, this, &ConversationView::_submit);
    input_row->addWidget(_field, 1);
    input_row->addWidget(send);
    column->addLayout(input_row);
}

void ConversationView::_submit() {
    switch (_conversation.send(_field->text())) {
    case OpenConversation::Sent::empty:
        return;
    case OpenConversation::Sent::sent:
        // Shown when the server sends it back.
        _field->clear();
        return;
    case OpenConversation::Sent::refused:
        // The text stays for another try.
        emit refused();
        return;
    }
}

void ConversationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fit_head();
}

bool ConversationView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _head && event->type() == QEvent::LayoutRequest)
        _fit_head();
    return QWidget::eventFilter(watched, event);
}

void ConversationView::_fit_head() {
    if (_head_scroll->isHidden())
        return;
    const int width = std::max(1, _head_scroll->viewport()->width());
    const int wanted = _head->hasHeightForWidth() ? _head->heightForWidth(width) : _head->sizeHint().height();
    _head_scroll->setFixedHeight(std::clamp(wanted, std::min(wanted, HEAD_MIN_H), std::max(HEAD_MIN_H, height() / 2)));
}

} // namespace kestrune::social
