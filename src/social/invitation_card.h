// A game invitation, shown inside the overlay: the title "Game invitation", "<name> invites
// you to play." and "Accept?", with "Accept" and "Decline". It takes no keys when it shows,
// and for its first ARM_MS on the loop's clock no press either: a press already on its way to
// what lies beneath reaches it. Escape on it declines.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace kestrune {
class FrameLoop;
}

namespace kestrune::social {

class InvitationCard : public QFrame {
    Q_OBJECT
public:
    // How long after it shows the card lets presses through.
    static constexpr qint64 ARM_MS = 600;
    static constexpr int WIDTH = 340;

    InvitationCard(FrameLoop& loop, const QString& from_username, QWidget* parent);
    ~InvitationCard() override;

    const QString& inviter() const { return _inviter; }
    // Whether it takes presses yet.
    bool armed() const { return _armed; }

signals:
    // The player's answer; the card hides itself and is freed after.
    void answered(bool accepted);
    // It began or stopped taking presses.
    void armed_changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _answer(bool accepted);

    FrameLoop& _loop;
    int _frame_cb = 0;
    qint64 _arm_at = 0;
    bool _armed = false;
    bool _done = false;
    QString _inviter;
};

} // namespace kestrune::social
