// The board inside the whole client: signed in on the local server over TLS, snapshots pushed
// by the server, and what the client sent read back from the server's side.
#pragma once

#include "support/client_fixture.h"

#include "board_states.h"

#include "board/game_board.h"
#include "platform/text.h"
#include "protocol/com.h"
#include "shell/settings.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace kestrune::test {

class BoardFixture : public ClientFixture {
public:
    // Signs in and opens the board with `gs` as the game start.
    void open_board(const std::shared_ptr<com::GameState>& gs) {
        resume_to_main_menu();
        conn_ = server().scripted().last();
        conn_->send_frame(Net::MSG_GAME_START, gs->SerializeToBytes());
        ASSERT_TRUE(settle([&] { return board() && board()->state() && !board()->render_pending(); }));
    }
    GameBoard* board() const { return qobject_cast<GameBoard*>(screen()); }

    // Pushes a snapshot and waits until the board shows it.
    void push(const std::shared_ptr<com::GameState>& gs) {
        const com::GameState* before = board()->state();
        conn_->send_frame(Net::MSG_GAME_UPDATE, gs->SerializeToBytes());
        ASSERT_TRUE(settle([&] { return board()->state() != before && !board()->render_pending(); }));
    }
    // The kinds of the GameActions the client sent, in order.
    std::vector<qint64> actions() const {
        std::vector<qint64> out;
        for (const auto& f : conn_->frames())
            if (f.type == Net::MSG_GAME_ACTION) {
                com::GameAction a;
                a.ParseFromBytes(f.payload);
                out.push_back(a.kind);
            }
        return out;
    }
    int frames_of(quint8 type) const {
        int n = 0;
        for (const auto& f : conn_->frames())
            n += f.type == type;
        return n;
    }
    // The GameActions the client sent, in order.
    std::vector<com::GameAction> sent_actions() const {
        std::vector<com::GameAction> out;
        for (const auto& f : conn_->frames())
            if (f.type == Net::MSG_GAME_ACTION) {
                out.emplace_back();
                out.back().ParseFromBytes(f.payload);
            }
        return out;
    }
    // A mouse event at a board position, as the view's viewport gets it.
    void mouse(QEvent::Type type, QPointF board_pos, Qt::MouseButton button = Qt::LeftButton) {
        GameBoard* b = board();
        const QPointF local = b->viewport()->mapFrom(b, b->mapFromScene(board_pos));
        QMouseEvent e(type, local, b->viewport()->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(b->viewport(), &e);
    }
    void click_at(QPointF board_pos) {
        mouse(QEvent::MouseMove, board_pos);
        mouse(QEvent::MouseButtonPress, board_pos);
        mouse(QEvent::MouseButtonRelease, board_pos);
    }
    // Lets what the client sent reach the server.
    void flush() {
        const int pings = frames_of(Net::MSG_PING);
        ASSERT_TRUE(app_->session().ping(42));
        ASSERT_TRUE(settle([&] { return frames_of(Net::MSG_PING) > pings; }));
    }

    QPushButton* board_button(const char* name) const { return board()->findChild<QPushButton*>(QLatin1String(name)); }
    QWidget* board_widget(const char* name) const { return board()->findChild<QWidget*>(QLatin1String(name)); }
    // What a label shows: its text without the isolates around the names in it.
    QString board_text(const char* name) const {
        auto* l = board()->findChild<QLabel*>(QLatin1String(name));
        return l ? without_bidi_controls(l->text()) : QStringLiteral("<none>");
    }
    size_t zone(const char* z) const { return board()->nodes_in_zone(QLatin1String(z)).size(); }

    ServerConnection* conn_ = nullptr;
};

} // namespace kestrune::test
