// An open conversation as the chat view draws it, whether with one player or a group: its
// title, what it shows above its messages, its messages or the notice in their place, and
// sending. The view (social/conversation_view.h) draws any of them the same way.
#pragma once

#include <QString>

class QAbstractItemModel;
class QHBoxLayout;
class QVBoxLayout;

namespace kestrune::social {

class OpenConversation {
public:
    enum class Sent { empty, sent, refused };

    virtual ~OpenConversation() = default;

    // The start of its widgets' object names: "chat" or "group" ("chat_input", "group_back"…).
    virtual const char* kind() const = 0;
    virtual QString title() const = 0;
    // Buttons of its own after the title.
    virtual void add_top_buttons(QHBoxLayout* row) = 0;
    // What shows above the messages (the safety number, the members…); it scrolls.
    virtual void add_head(QVBoxLayout* column) = 0;
    // The messages, or none while they cannot be read here (then `add_notice` says why).
    virtual QAbstractItemModel* messages() = 0;
    virtual void add_notice(QVBoxLayout* column) = 0;
    // Asks for the whole history; each draw does.
    virtual void request_history() = 0;
    // The text that replaces the message field when nothing written here would be sent, else "".
    virtual QString closed_notice() const = 0;
    // What the player has typed in the message field, kept across redraws of the same
    // conversation.
    virtual QString& draft() = 0;
    virtual Sent send(const QString& text) = 0;
    // "←": the conversation closes.
    virtual void close() = 0;

    // A chat service's outcome of sending, whose enumeration names the same three.
    template <typename Result> static Sent sent_as(Result result) {
        switch (result) {
        case Result::empty:
            return Sent::empty;
        case Result::sent:
            return Sent::sent;
        case Result::refused:
            break;
        }
        return Sent::refused;
    }
};

} // namespace kestrune::social
