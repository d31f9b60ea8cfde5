/*
 * Builds the open group's widgets from GroupChats and turns button presses into group commands.
 * `add_head()` takes one snapshot of the group and draws from it, in order, the rename row, the
 * members, the add row and the identity warnings; what the player may do decides which buttons
 * exist. Each command's outcome leaves as a signal, either `answer_awaited` or `not_connected`,
 * and the changed group is seen when the view draws it again. Messages are offered once GroupChats
 * has the key, and until then `add_notice()` fills their place.
 */
#include "social/group_conversation.h"

#include "chat/chat_text.h"
#include "chat/group_chats.h"
#include "chat/identity_keys.h"
#include "chat/social_texts.h"
#include "platform/text.h"
#include "shell/session.h"
#include "social/social_widgets.h"
#include "ui/dark_palette.h"
#include "ui/form_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::social {

GroupConversation::GroupConversation(GroupChats& groups, Session& session, QObject* parent)
    : QObject(parent), _groups(groups), _session(session) {}

QString GroupConversation::title() const { return _groups.title(); }

void GroupConversation::add_head(QVBoxLayout* column) {
    QWidget* parent = column->parentWidget();
    // May be null; then the name, member and add rows are left out and only the identity warnings
    // are drawn.
    const auto group = _groups.open_group();
    if (group && group->you_can_manage) {
        auto* row = new QHBoxLayout;
        QLineEdit* name = line_field(QStringLiteral("group name"), "group_name_field", parent);
        name->setMaxLength(int(MAX_CHAT_NAME_CHARS));
        name->setText(_groups.title());
        auto* rename = named_button(parent, QStringLiteral("Rename"), "group_rename", BUTTON_PX);
        // `_went_out()` has already announced the outcome when `renamed` follows, and a rename
        // that was not sent leaves the title as it is.
        connect(rename, &QPushButton::clicked, this, [this, name] {
            if (_went_out(_groups.rename(name->text())))
                emit renamed();
        });
        row->addWidget(name, 1);
        row->addWidget(rename);
        column->addLayout(row);
    }
    if (group) {
        const QString creator = QString::fromStdString(group->creator);
        column->addWidget(text_line(QStringLiteral("Members"), 16, STATUS_MUTED, parent));
        qsizetype shown = 0;
        // Inactive members are skipped before the count, so they use up none of the allowance.
        for (const auto& m : group->members()) {
            if (!m || !m->active)
                continue;
            // The count is compared before it grows. Were MAX_ROWS 3, the members numbered 0, 1
            // and 2 would get rows and the fourth active one would end the loop.
            if (shown++ == MAX_ROWS)
                break;
            const QString name = QString::fromStdString(m->username);
            auto* row = new QWidget(parent);
            row->setObjectName(QStringLiteral("group_member"));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            // Account names differ by more than case.
            const bool is_creator = IdentityKeys::same_player(name, creator);
            // The creator's star comes first, so a creator who can also manage shows the star and
            // not the gear.
            const QString mark =
                is_creator ? QStringLiteral("  ★") : m->can_manage ? QStringLiteral("  ⚙") : QString();
            QLabel* label = name_line((m->online ? QStringLiteral("● ") : QStringLiteral("○ ")) +
                                          isolated(shown_name(name)) + mark,
                                      18, m->online ? STATUS_SUCCESS : STATUS_MUTED, row);
            label->setObjectName(QStringLiteral("group_member_label"));
            layout->addWidget(label, 1);
            // Neither the player's own row nor the creator's is offered a change.
            if (!is_creator && !IdentityKeys::same_player(name, _session.username())) {
                // The two rights are checked separately: the creator hands out and revokes
                // management, while anyone who can manage may remove members. A creator with both
                // rights gets both buttons in a row.
                if (group->you_are_creator) {
                    // The value is frozen when the row is drawn, so a press asks for the opposite
                    // of what its label showed: "Revoke mgr" sends false and "Make mgr" sends
                    // true.
                    const bool can = m->can_manage;
                    auto* b = named_button(row, can ? QStringLiteral("Revoke mgr") : QStringLiteral("Make mgr"),
                                           "group_manager", BUTTON_PX);
                    connect(b, &QPushButton::clicked, this, [this, name, can] {
                        // `set_manager()` and `remove_member()` answer with a plain bool, so the
                        // signals are chosen here and not through `_went_out()`.
                        if (!_groups.set_manager(name, !can))
                            emit not_connected();
                        else
                            emit answer_awaited();
                    });
                    layout->addWidget(b);
                }
                if (group->you_can_manage) {
                    auto* b = named_button(row, QStringLiteral("Remove"), "group_remove", BUTTON_PX);
                    connect(b, &QPushButton::clicked, this, [this, name] {
                        if (!_groups.remove_member(name))
                            emit not_connected();
                        else
                            emit answer_awaited();
                    });
                    layout->addWidget(b);
                }
            }
            column->addWidget(row);
        }
        if (group->you_can_manage) {
            auto* row = new QHBoxLayout;
            QLineEdit* add = line_field(QStringLiteral("add friend by name"), "group_add_field", parent);
            add->setMaxLength(int(MAX_CHAT_NAME_CHARS));
            auto* b = named_button(parent, QStringLiteral("Add"), "group_add", BUTTON_PX);
            // An input the command turns down gives no signal; the text simply stays in the field
            // for the player to correct.
            connect(b, &QPushButton::clicked, this, [this, add] {
                // The field keeps its text unless the name went out.
                if (_went_out(_groups.add_member(add->text())))
                    add->clear();
            });
            row->addWidget(add, 1);
            row->addWidget(b);
            column->addLayout(row);
        }
    }
    // One warning per changed member, bounded like the member rows.
    const QStringList changed = _groups.changed_members();
    // Counts warnings drawn, not names looked at. Were MAX_ROWS 2, with A, B and C changed and B's
    // warning empty, A and C would both be shown.
    qsizetype warned = 0;
    for (const QString& name : changed) {
        if (warned == MAX_ROWS)
            break;
        const QString warning = _groups.identity_warning(name);
        if (warning.isEmpty())
            continue;
        ++warned;
        // The name is captured by copy: `name` refers into a list local to this method, and the
        // press comes long after it has returned.
        add_identity_warning(column, warning, "group_identity_warning", [this, name] { _groups.trust_new_key(name); });
    }
    add_more_note(column, changed.size(), warned);
}

// A command has outcomes besides sent and not connected. Those emit nothing and return false, so
// callers must not take false to mean that the connection is missing.
bool GroupConversation::_went_out(GroupChats::Command command) {
    if (command == GroupChats::Command::sent)
        emit answer_awaited();
    else if (command == GroupChats::Command::not_connected)
        emit not_connected();
    return command == GroupChats::Command::sent;
}

// Asked again at each drawing: null before the key is here, the model after. The model belongs to
// GroupChats.
QAbstractItemModel* GroupConversation::messages() { return _groups.has_key() ? &_groups.messages() : nullptr; }

void GroupConversation::add_notice(QVBoxLayout* column) {
    QLabel* note = muted_note(GroupChats::SECURING_NOTE, column->parentWidget());
    note->setObjectName(QStringLiteral("group_notice"));
    column->addWidget(note);
}

void GroupConversation::request_history() { _groups.request_history(); }

// Nothing the player writes could be read by anyone: no message field at all.
QString GroupConversation::closed_notice() const { return _groups.removed() ? GroupChats::REMOVED_NOTE : QString(); }

// Keyed by the group's id, not its title, so a rename keeps what the player has typed. Moving from
// group 7 to group 9 empties the text.
QString& GroupConversation::draft() { return _draft.of(_groups.open_group_id()); }

OpenConversation::Sent GroupConversation::send(const QString& text) { return sent_as(_groups.send(text)); }

void GroupConversation::close() { _groups.close(); }

void GroupConversation::forget() { _draft.forget(); }

} // namespace kestrune::social
