// The view of an open conversation, one-to-one or group alike: the top row ("←", the title,
// the conversation's own buttons), what the conversation shows above its messages (scrolling,
// at most about half the view), the messages or the notice in their place, and at the bottom,
// always in sight, the message field with "Send" (or the notice that nothing would be sent).
#pragma once

#include <QWidget>

class QLineEdit;
class QScrollArea;

namespace kestrune::social {

class OpenConversation;

class ConversationView : public QWidget {
    Q_OBJECT
public:
    // `conversation` must outlive the view.
    ConversationView(OpenConversation& conversation, QWidget* parent = nullptr);

    // The message field, or none when the conversation takes no message.
    QLineEdit* field() const { return _field; }

signals:
    void back();
    // Nothing could be sent: the text stays in the field.
    void refused();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _submit();
    // Gives the head the height its content needs, up to half the view.
    void _fit_head();

    OpenConversation& _conversation;
    QScrollArea* _head_scroll = nullptr;
    QWidget* _head = nullptr;
    QLineEdit* _field = nullptr;
};

} // namespace kestrune::social
