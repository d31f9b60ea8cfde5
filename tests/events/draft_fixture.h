// The whole client signed in on the local server, for the booster and draft screens: the
// pre-game fixture's pushes and reads, and the screens' tiles.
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

    size_t frames_of(quint8 type) {
        size_t n = 0;
        for (const auto& f : conn()->frames())
            n += f.type == type;
        return n;
    }
};

inline com::CardInfo card(const char* ref, bool foil = false) {
    com::CardInfo c;
    c.ref = ref;
    c.foil = foil;
    return c;
}

} // namespace kestrune::test
