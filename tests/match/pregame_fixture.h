// The whole client signed in on the local server, with helpers to push the server's pre-game
// requests and to read what the client sent back.
#pragma once

#include "support/client_fixture.h"

#include "protocol/com.h"

#include <QLabel>
#include <QPushButton>

namespace kestrune::test {

class PregameFixture : public ClientFixture {
public:
    ServerConnection* conn() { return server().scripted().last(); }

    // A plain screen for every target of the match routing that the client does not build yet.
    void register_missing_screens() {
        for (const char* name : {"HeroChoice", "FirstPlayer", "Sideboard", "Game", "Draft", "Lobby", "Tournament",
                                 "Decks", "OpenPacks", "Replays"})
            if (!app_->screens().has_screen(QLatin1String(name)))
                app_->screens().register_screen(QLatin1String(name), [] { return new QWidget; });
    }

    // Sends one frame to the client and steps frames until the client has logged it (and
    // the end-of-frame changes of screen have run).
    void push(quint8 type, const com::Message& msg) { push_bytes(type, msg.SerializeToBytes()); }
    void push_bytes(quint8 type, const QByteArray& payload) {
        const qsizetype before = app_->session().net_log().line_count();
        conn()->send_frame(type, payload);
        ASSERT_TRUE(settle([&] { return app_->session().net_log().line_count() != before; }));
        loop_.tick(0);
    }

    // The frames of `type` the client sent, decoded.
    template <typename M>
    std::vector<M> sent(quint8 type) {
        std::vector<M> out;
        for (const auto& f : conn()->frames())
            if (f.type == type) {
                M m;
                m.ParseFromBytes(f.payload);
                out.push_back(m);
            }
        return out;
    }
    // Steps frames until the client's frame of `type` has reached the server.
    template <typename M>
    bool wait_sent(quint8 type, size_t count = 1) {
        return settle([&] { return sent<M>(type).size() >= count; });
    }

    // The visible widgets of one kind and name on the current screen, in creation order.
    template <typename T>
    QList<T*> all(const char* name) const {
        QList<T*> out;
        for (T* w : screen()->findChildren<T*>(QLatin1String(name)))
            if (w->isVisibleTo(screen()))
                out << w;
        return out;
    }
    // A visible, enabled button of the current screen by its text.
    QPushButton* visible_button(const QString& text) const {
        if (QWidget* s = screen())
            for (auto* b : s->findChildren<QPushButton*>())
                if (b->text() == text && b->isVisibleTo(s) && b->isEnabled())
                    return b;
        return nullptr;
    }
    QColor colour_of(QWidget* w) const { return w->palette().color(QPalette::WindowText); }

    // Loses the connection from the server's side and waits for the client to notice.
    void lose_connection() {
        conn()->close();
        ASSERT_TRUE(settle([&] { return !app_->session().is_session_open(); }));
        loop_.tick(0);
    }
};

inline QColor rgbf(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

} // namespace kestrune::test
