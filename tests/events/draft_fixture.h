// The whole client signed in on the local server, for the booster and draft screens: the
// pre-game fixture's pushes and reads, the screens' tiles, and a round trip that lets every
// frame sent so far arrive.
#pragma once

#include "match/pregame_fixture.h"

#include "events/pack_tile.h"

#include "cards/card_tile.h"

#include <QTest>

namespace kestrune::test {

class CardScreenFixture : public PregameFixture {
public:
    void SetUp() override {
        PregameFixture::SetUp();
        resume_to_main_menu();
        register_missing_screens();
    }

    // The card tiles that show, in order.
    QList<PackTile*> tiles() const { return all<PackTile>("pack_tile"); }
    static void left_press(QWidget* w) { QTest::mousePress(w, Qt::LeftButton, {}, QPoint(20, 20)); }
    static void right_press(QWidget* w) { QTest::mousePress(w, Qt::RightButton, {}, QPoint(20, 20)); }

    // Once the server's answer to a ping is back, every frame sent before it has arrived.
    void sync() {
        const qint64 nonce = ++nonce_;
        bool back = false;
        const auto c = QObject::connect(&app_->session(), &Session::pong, [&](qint64 n) { back = back || n == nonce; });
        ASSERT_TRUE(app_->session().ping(nonce));
        ASSERT_TRUE(settle([&] { return back; }));
        QObject::disconnect(c);
    }
    size_t frames_of(quint8 type) {
        size_t n = 0;
        for (const auto& f : conn()->frames())
            n += f.type == type;
        return n;
    }

    qint64 nonce_ = 0;
};

inline com::CardInfo card(const char* ref, bool foil = false) {
    com::CardInfo c;
    c.ref = ref;
    c.foil = foil;
    return c;
}

} // namespace kestrune::test
