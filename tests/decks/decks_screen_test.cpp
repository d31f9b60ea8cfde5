// The screen "Decks" in the whole client on the local server: the list, the editor, the
// palette's taps and filters, the deck panel's stacks and drag, import, export and saving.
#include "decks/card_palette.h"
#include "decks/deck_panel.h"
#include "decks/decks_screen.h"
#include "decks/import_dialog.h"

#include "cards/card_images.h"
#include "cards/card_preview.h"
#include "platform/text.h"
#include "protocol/message_codes.h"
#include "support/client_fixture.h"
#include "support/hex.h"
#include "support/local_decks.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The exact catalog name, as new_deck() compares menu texts in full. "Ashe" alone is a different
// hero, whose decks are Blitz.
const QString ASHE = QStringLiteral("Ashe, Ember Warden");

// Drives the whole client through its widgets, found by object name, and checks labels as well as
// the deck model behind them. SetUp does not sign in; a test calls open_decks() for that, which
// leaves OfflineScreen free to start without a session.
class DecksTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        host_.resize(1400, 900);
        // Switched on before any test signs in, so that the server already answers for decks when
        // open_decks() asks for them.
        server().feature<LocalDecks>()->set_enabled(true);
    }

    // Null while another screen is current, which is why the conditions given to settle() test
    // decks() before they use it.
    Decks* decks() const { return qobject_cast<Decks*>(screen()); }

    // Signs in, opens the screen and waits for the catalog and the deck list.
    void open_decks() {
        resume_to_main_menu();
        button("decks_button")->click();
        // The catalog and the deck list come in separate messages, so both are awaited. The two
        // rows are the starter decks the local server provides, and later counts build on them:
        // one saved deck makes three.
        ASSERT_TRUE(settle([&] { return decks() && !decks()->rules().catalog_empty() && rows().size() >= 2; }));
        EXPECT_EQ(text_of("status_label"), QString());
    }

    // isHidden() looks at the row itself and not at its ancestors, so a row still counts while
    // only something around it is hidden.
    QList<QWidget*> rows() const {
        QList<QWidget*> out;
        for (QWidget* w : screen()->findChildren<QWidget*>(QStringLiteral("deck_row")))
            if (!w->isHidden())
                out << w;
        return out;
    }

    void new_deck(const QString& hero) {
        button("new_deck_button")->click();
        QAction* chosen = nullptr;
        for (QAction* a : decks()->hero_menu()->actions())
            if (a->text() == hero)
                chosen = a;
        // An unknown name stops here, before a null action is triggered. A failed ASSERT leaves
        // only this helper; the calling test goes on.
        ASSERT_NE(chosen, nullptr);
        chosen->trigger();
        decks()->hero_menu()->close();
        ASSERT_TRUE(decks()->editor_showing());
    }

    std::vector<PaletteTile*> tiles() const { return decks()->palette()->tiles(); }
    // A pitch of 0 matches whatever comes first under the name. Cards such as "Ember Strike" exist
    // in three pitches, so a test that means one of them has to give the pitch. Returns null when
    // the filters leave no such tile.
    PaletteTile* tile(const QString& name, qint64 pitch = 0) const {
        for (PaletteTile* t : tiles())
            if (t->card() && QString::fromStdString(t->card()->name) == name && (pitch == 0 || t->card()->pitch == pitch))
                return t;
        return nullptr;
    }
    // Press and release follow each other at the same point, so neither the time limit nor the
    // distance limit of a tap is touched.
    void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Chooses `value` in a dropdown with the keyboard, as a player would.
    void choose(const char* name, const QString& value) {
        auto* box = child<QComboBox>(name);
        ASSERT_NE(box, nullptr);
        // findText() gives -1 for a value that is not in the list, and the loop below could never
        // reach that index; the check has to come first.
        const int target = box->findText(value);
        ASSERT_GE(target, 0) << value.toStdString();
        box->setFocus();
        while (box->currentIndex() != target)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }

    // Typed key by key because QLineEdit emits textEdited for a user's input but not for
    // setText(). The old text is selected and deleted first, or the new one would be added to it.
    void type(const char* name, const QString& text) {
        auto* f = field(name);
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
    }

    std::vector<_CardStack*> stacks(const char* section) const {
        return decks()->deck_panel()->stacks_of(QString::fromUtf8(section));
    }

    ServerConnection* conn() { return server().scripted().last(); }
    // Sends a message from the server's side that the client did not ask for, then lets the loop
    // run until it has taken effect. `until` must be false beforehand; a condition that already
    // holds proves nothing about the message.
    void push(quint8 type, const QByteArray& bytes, const std::function<bool()>& until) {
        conn()->send_frame(type, bytes);
        ASSERT_TRUE(settle(until));
    }
};

// Takes global positions so that a drag can end over another widget while every event still goes
// to the stack where it began, as with Qt's own mouse grab. A move names no button of its own and
// reports the held ones in `buttons`. sendEvent() returns after the event is handled, so the
// result can be checked at once.
void send_mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QPoint centre_of(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

} // namespace

TEST_F(DecksTest, NewDeckByFilterExportImportSaveReopen) {
    open_decks();
    EXPECT_EQ(rows().size(), 2);
    new_deck(ASHE);
    EXPECT_EQ(without_bidi_controls(text_of("hero_label")), "Hero: Ashe, Ember Warden — Warrior (Classic Constructed)");
    EXPECT_EQ(text_of("count_label"), "Deck-cards 0/60 · Inv 0 · Pool 0/80");

    // Weapons only: the three of the hero's class; a tap adds one copy.
    choose("filter_type", QStringLiteral("Weapon"));
    // The tiles are awaited by number first, since a wrong filter would make every later tap mean
    // something else.
    ASSERT_EQ(tiles().size(), 3u);
    PaletteTile* maul = tile(QStringLiteral("Ironbark Maul"));
    ASSERT_NE(maul, nullptr);
    EXPECT_EQ(maul->badge(), QString());
    EXPECT_FALSE(maul->minus()->isVisible());
    tap(maul);
    // The badge reads copies, then the limit. It is empty without copies, and the "−" shows only
    // while there is a copy to take away.
    EXPECT_EQ(maul->badge(), "×1 / 3");
    EXPECT_TRUE(maul->minus()->isVisible());
    tap(tile(QStringLiteral("Dawn Blade"))); // legendary: one at most
    tap(tile(QStringLiteral("Dawn Blade")));
    EXPECT_EQ(tile(QStringLiteral("Dawn Blade"))->badge(), "×1 / 1");

    // All types again, searched by name and by pitch: the red copies take the shared limit.
    choose("filter_type", QStringLiteral("All types"));
    // The search ignores case and leading blanks and finds the three pitches of the card. "+1"
    // reads as the number 1 and leaves only the red one, while "abc" is no number and switches the
    // pitch filter off.
    type("search_field", QStringLiteral("  EMBER strike"));
    ASSERT_EQ(tiles().size(), 3u);
    type("value_pitch", QStringLiteral("+1"));
    ASSERT_EQ(tiles().size(), 1u);
    for (int i = 0; i < 4; ++i)
        tap(tiles()[0]);
    EXPECT_EQ(tiles()[0]->badge(), "×3 / 3");
    type("value_pitch", QStringLiteral("abc")); // off again
    ASSERT_EQ(tiles().size(), 3u);
    // The red card holds all three copies the name allows, so this tap adds nothing and the badge
    // stays empty.
    tap(tile(QStringLiteral("Ember Strike"), 3));
    EXPECT_EQ(tile(QStringLiteral("Ember Strike"), 3)->badge(), QString());
    // Three Ember Strikes are the deck cards; the pool adds one Ironbark Maul and one Dawn Blade,
    // which makes 5.
    EXPECT_EQ(text_of("count_label"), "Deck-cards 3/60 · Inv 0 · Pool 5/80");
    EXPECT_EQ(text_of("pitch_count_R"), "3");
    EXPECT_EQ(stacks("Arena cards").size(), 2u);
    EXPECT_EQ(stacks("Deck cards").size(), 1u);

    button("export_button")->click();
    const QString exported = QGuiApplication::clipboard()->text();
    // The weapons come out by name and not in the order of the taps, which began with Ironbark
    // Maul. Having no pitch colour, they get no suffix.
    EXPECT_EQ(exported, "Name: New deck\nHero: Ashe, Ember Warden\nFormat: Classic Constructed\n\nArena cards\n"
                        "1x Dawn Blade\n1x Ironbark Maul\n\nDeck cards\n3x Ember Strike (red)");
    EXPECT_EQ(text_of("edit_status"), "Decklist copied to clipboard.");

    // Back to the list, and the text imported again.
    button("cancel_button")->click();
    EXPECT_FALSE(decks()->editor_showing());
    button("import_button")->click();
    ImportDialog* dialog = decks()->import_dialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("import_text"))->setPlainText(exported);
    dialog->import_button()->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(decks()->editor_showing());
    EXPECT_EQ(field("name_field")->text(), "New deck");
    // The same numbers as before the export: text and import together lose no card.
    EXPECT_EQ(text_of("count_label"), "Deck-cards 3/60 · Inv 0 · Pool 5/80");

    // One copy set aside before saving.
    ASSERT_EQ(stacks("Deck cards").size(), 1u);
    // Moves one copy to the inventory. "Inv" goes to 1 but the deck cards stay at 3, because
    // copies set aside are still part of them.
    stacks("Deck cards")[0]->move_button()->click();
    EXPECT_EQ(text_of("count_label"), "Deck-cards 3/60 · Inv 1 · Pool 5/80");

    button("save_button")->click();
    // Has to be read before settle() runs the loop, as the server's answer closes the editor and
    // takes this status with it.
    EXPECT_EQ(text_of("edit_status"), "Saving…");
    ASSERT_TRUE(settle([&] { return !decks()->editor_showing() && rows().size() == 3; }));
    QWidget* row = rows().back();
    // The row wraps the name in U+2068 and U+2069 so that its writing direction cannot affect the
    // text around it. Both marks are removed here for the comparison.
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("deck_name"))->text().remove(QChar(0x2068)).remove(QChar(0x2069)), "New deck");
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("deck_count"))->text(), "5 cards");

    row->findChild<QPushButton*>(QStringLiteral("edit_button"))->click();
    ASSERT_TRUE(decks()->editor_showing());
    EXPECT_EQ(text_of("count_label"), "Deck-cards 3/60 · Inv 1 · Pool 5/80");
    ASSERT_EQ(stacks("Inventory (deselected at side)").size(), 1u);
    // Three copies were saved with one of them aside, so the deck stack shows 3 - 1 = 2.
    EXPECT_EQ(stacks("Deck cards")[0]->copies(), 2);
    // The search typed before the save must not carry over to the next deck opened, nor the type
    // chosen then.
    EXPECT_EQ(field("search_field")->text(), QString());
    EXPECT_EQ(child<QComboBox>("filter_type")->currentIndex(), 0);
}

TEST_F(DecksTest, SaveDeckBytesAndTheServersAnswers) {
    open_decks();
    new_deck(ASHE);
    type("search_field", QStringLiteral("ember strike"));
    tap(tile(QStringLiteral("Ember Strike"), 2));
    tap(tile(QStringLiteral("Ember Strike"), 2));
    stacks("Deck cards")[0]->move_button()->click();
    // The blanks are there to be cut off: the message below holds the name as "Mine".
    type("name_field", QStringLiteral("  Mine "));
    // Signing in has already sent frames, so the save is recognised by the count going up; back()
    // is then the frame just sent.
    const auto before = conn()->frames().size();
    button("save_button")->click();
    ASSERT_TRUE(settle([&] { return conn()->frames().size() > before; }));
    const ReceivedFrame& sent = conn()->frames().back();
    EXPECT_EQ(sent.type, 27);
    // name "Mine"; hero; one DeckCard {quantity 2, ref "War-0-Y", inventory 1}; no id, no blitz.
    EXPECT_EQ(to_hex(sent.payload), to_hex(hex("12 04 4D696E65 1A 12 417368652C20456D626572205761726465 6E"
                                               "22 0D 10 02 1A 07 5761722D302D59 20 01")));
    ASSERT_TRUE(settle([&] { return !decks()->editor_showing(); }));

    // A deck the server refuses keeps the editor with its reason.
    button("import_button")->click();
    // Importing does not stop at a card the hero may not play. The Tidal Staff therefore gets into
    // the deck, and the refusal has to come from the server.
    decks()->import_dialog()->set_text(QStringLiteral("Hero: Ashe, Ember Warden\n3x Ember Strike (red)\n1x Tidal Staff"));
    decks()->import_dialog()->import_button()->click();
    button("save_button")->click();
    ASSERT_TRUE(settle([&] { return text_of("edit_status").startsWith(QLatin1String("Deck rejected: ")); }));
    // The server's reason stands isolated in the line.
    EXPECT_EQ(text_of("edit_status"),
              QStringLiteral("Deck rejected: ") + isolated(QStringLiteral("Tidal Staff is not legal for Ashe, Ember Warden.")));
    EXPECT_TRUE(decks()->editor_showing());

    // Once the connection is lost, Save connects again first, then sends the deck.
    conn()->close();
    // The client learns of the closed connection only while the loop runs. Pressing Save earlier
    // would test a session that still believes it is open.
    ASSERT_TRUE(settle([&] { return !app_->session().is_session_open(); }));
    button("save_button")->click();
    EXPECT_EQ(text_of("edit_status"), "Reconnecting…");
    // The same refusal again shows that the deck itself was sent after the reconnect; a mere
    // sign-in would not produce it.
    ASSERT_TRUE(settle([&] { return text_of("edit_status").startsWith(QLatin1String("Deck rejected: ")); }));
    // A session the client closed itself sends nothing: the player is told, never "Saving…".
    app_->session().close();
    button("save_button")->click();
    EXPECT_EQ(text_of("edit_status"), "Not connected.");
    button("cancel_button")->click();
    rows().front()->findChild<QPushButton*>(QStringLiteral("delete_button"))->click();
    auto* confirm = screen()->findChild<QMessageBox*>(QStringLiteral("delete_dialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "Delete deck \"" + isolated(QStringLiteral("Starter: Ember Vanguard")) + "\"?");
    // A deck name is free text, and a message box left to detect the format could draw markup in
    // it.
    EXPECT_EQ(confirm->textFormat(), Qt::PlainText);
    confirm->button(QMessageBox::Ok)->click();
    EXPECT_EQ(text_of("status_label"), "Not connected.");
    // The two starters and "Mine" are all still listed: a delete that could not be sent must not
    // take the row away.
    EXPECT_EQ(rows().size(), 3);
}

TEST_F(DecksTest, ADeckWhoseSaveWasCutOffIsKeptAcrossScreensAndSavedOnceBack) {
    open_decks();
    new_deck(ASHE);
    type("search_field", QStringLiteral("ember strike"));
    tap(tile(QStringLiteral("Ember Strike"), 2));
    tap(tile(QStringLiteral("Ember Strike"), 2));
    type("name_field", QStringLiteral("Kept"));
    // The connection goes before the answer comes.
    button("save_button")->click();
    EXPECT_EQ(text_of("edit_status"), "Saving…");
    EXPECT_EQ(child<QLabel>("edit_status")->styleSheet(), QString()) << "the ground's own text colour";
    conn()->close();
    // The loop did not run between the save and the close, so the client has seen no answer when
    // the connection goes. The editor has to stay open and say so in red, with the deck untouched.
    ASSERT_TRUE(settle([&] { return text_of("edit_status") == "Connection lost — not saved."; }));
    EXPECT_TRUE(child<QLabel>("edit_status")->styleSheet().contains(decks::DeckRules::LIGHT_RED.name()));
    EXPECT_TRUE(decks()->editor_showing());

    // Another screen, which brings the session back, and the deck is still there.
    app_->screens().change_to(QStringLiteral("MainMenu"));
    ASSERT_TRUE(settle([&] { return screen_name() == QLatin1String("MainMenu") && app_->session().is_session_open(); }));
    button("decks_button")->click();
    // Waits for a stack as well as for the editor, because the checks below read the first one and
    // an editor without cards would not do.
    ASSERT_TRUE(settle([&] { return decks() && decks()->editor_showing() && !stacks("Deck cards").empty(); }));
    EXPECT_EQ(field("name_field")->text(), "Kept");
    EXPECT_EQ(stacks("Deck cards")[0]->copies(), 2);
    button("save_button")->click();
    ASSERT_TRUE(settle([&] { return !decks()->editor_showing() && rows().size() == 3; }));
    EXPECT_EQ(rows().back()->findChild<QLabel*>(QStringLiteral("deck_name"))->text().remove(QChar(0x2068)).remove(QChar(0x2069)), "Kept");
    // The session holds the unsaved deck between screens. Once the save is confirmed it has to let
    // go, or the next visit would open a deck that is already stored.
    EXPECT_EQ(app_->session().unsaved_deck(), nullptr);

    // A cancelled deck is not kept.
    new_deck(ASHE);
    button("cancel_button")->click();
    EXPECT_EQ(app_->session().unsaved_deck(), nullptr);
}

TEST_F(DecksTest, AStarterSavesBackAndAnEditCutOffIsOfferedAgainAfterARestart) {
    open_decks();
    // Waits until the row exists before it takes the index, since the list can be rebuilt after a
    // save or a restart.
    auto edit_row = [&](int i) {
        ASSERT_TRUE(settle([&] { return rows().size() > i; }));
        rows()[i]->findChild<QPushButton*>(QStringLiteral("edit_button"))->click();
    };
    // A starter deck saved unchanged is taken.
    edit_row(0);
    ASSERT_TRUE(decks()->editor_showing());
    button("save_button")->click();
    ASSERT_TRUE(settle([&] { return !decks()->editor_showing(); })) << text_of("edit_status").toStdString();

    // An edit whose save the connection cuts.
    edit_row(0);
    type("name_field", QStringLiteral("Ember, mine"));
    const QString kept_path = QDir(dir_->path()).filePath(decks::UnsavedDeckFile::FILE_NAME);
    // Typing the name is enough to write the file: Save has not been pressed yet. The masked
    // permissions must come out empty, so that neither the group nor others can read or write the
    // kept deck.
    ASSERT_TRUE(QFile::exists(kept_path));
    EXPECT_EQ(QFileInfo(kept_path).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    button("save_button")->click();
    conn()->close();
    ASSERT_TRUE(settle([&] { return text_of("edit_status") == "Connection lost — not saved."; }));

    // The client closes and starts again: the list first, and the edit when that deck is edited.
    app_.reset();
    resume_to_main_menu();
    button("decks_button")->click();
    ASSERT_TRUE(settle([&] { return decks() && !decks()->rules().catalog_empty() && rows().size() >= 2; }));
    // A new deck kept in a running client reopens the editor by itself, as the test before shows.
    // An edit of a stored deck read back after a restart waits until that same deck is edited.
    EXPECT_FALSE(decks()->editor_showing());
    EXPECT_EQ(rows()[0]->findChild<QLabel*>(QStringLiteral("deck_name"))->text().remove(QChar(0x2068)).remove(QChar(0x2069)), "Starter: Ember Vanguard");
    edit_row(1);
    EXPECT_EQ(field("name_field")->text(), "Starter: Tidal Court") << "another deck opens as stored";
    button("cancel_button")->click();
    EXPECT_FALSE(QFile::exists(kept_path)) << "cancelled, nothing is kept";

    // Cancelling the other deck dropped the kept edit: start again with one kept and restored.
    edit_row(0);
    // No save this time; the changed name alone has to survive the restart.
    type("name_field", QStringLiteral("Ember, mine"));
    app_.reset();
    resume_to_main_menu();
    button("decks_button")->click();
    ASSERT_TRUE(settle([&] { return decks() && !decks()->rules().catalog_empty() && rows().size() >= 2; }));
    edit_row(0);
    ASSERT_TRUE(decks()->editor_showing());
    EXPECT_EQ(field("name_field")->text(), "Ember, mine");
    // The status tells the player that this is the kept edit, since the row in the list still
    // shows the stored name.
    EXPECT_EQ(text_of("edit_status"), QString::fromUtf8(Decks::RESTORED));
    button("save_button")->click();
    ASSERT_TRUE(settle([&] { return !decks()->editor_showing() && rows().size() == 2; }));
    // There are two rows before and after this save, as it replaces a stored deck instead of
    // adding one. Only the new name shows that the fresh list has arrived.
    ASSERT_TRUE(settle([&] {
        return rows()[0]->findChild<QLabel*>(QStringLiteral("deck_name"))->text().remove(QChar(0x2068)).remove(QChar(0x2069)) == QLatin1String("Ember, mine");
    }));
    EXPECT_FALSE(QFile::exists(kept_path)) << "saved, nothing is kept";
}

TEST_F(DecksTest, ASaveAnsweredAfterTheEditorWasLeftIsNotKeptAsUnsaved) {
    open_decks();
    new_deck(ASHE);
    type("name_field", QStringLiteral("Gone"));
    button("save_button")->click();
    // The player leaves before the answer: it comes while no editor is open.
    app_->screens().change_to(QStringLiteral("MainMenu"));
    // The answer has to clear the kept copy although no editor is there to receive it. The third
    // row below then shows that the deck was really stored.
    ASSERT_TRUE(settle([&] { return app_->session().unsaved_deck() == nullptr; }));
    button("decks_button")->click();
    ASSERT_TRUE(settle([&] { return decks() && rows().size() == 3; }));
    EXPECT_FALSE(decks()->editor_showing()) << "a saved deck never comes back as unsaved";
}

TEST_F(DecksTest, OfflineScreen) {
    // The screen is opened directly and no sign-in is made, so neither a catalog nor a deck list
    // ever comes.
    make_client(false);
    app_->screens().change_to(QStringLiteral("Decks"));
    ASSERT_NE(decks(), nullptr);
    EXPECT_EQ(text_of("status_label"), "Offline — connect from the menu.");
    // Without a catalog there are no heroes to offer and no names to look up. New deck and Import
    // therefore only set the status, and the import dialog is not even created.
    button("new_deck_button")->click();
    EXPECT_EQ(text_of("status_label"), "Catalog not loaded yet…");
    button("import_button")->click();
    EXPECT_EQ(text_of("status_label"), "Catalog still loading — try again in a moment.");
    EXPECT_EQ(decks()->import_dialog(), nullptr);
    EXPECT_TRUE(rows().isEmpty());
    // An empty list is not the same as an unknown one: the note that there are no decks must not
    // appear before the server has said so.
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("no_decks")), nullptr);
}

TEST_F(DecksTest, TapsPressesAndRedrawsInsideTheirOwnHandlers) {
    open_decks();
    new_deck(ASHE);
    type("search_field", QStringLiteral("ember strike"));
    PaletteTile* red = tile(QStringLiteral("Ember Strike"), 1);
    ASSERT_NE(red, nullptr);
    const QPoint at = red->rect().center();
    // A press held 351 ms, or released 13 px away, adds nothing; 350 ms and 12 px do.
    const struct {
        qint64 hold_ms;
        int dx;
        const char* badge;
    } presses[] = {{351, 0, ""}, {0, 13, ""}, {350, 12, "×1 / 3"}};
    // The two refused presses come first, so that an empty badge after each proves it added
    // nothing. The last one lies exactly on both limits, which shows that they are inclusive.
    for (const auto& p : presses) {
        QTest::mousePress(red, Qt::LeftButton, {}, at);
        loop_.tick(p.hold_ms);
        QTest::mouseRelease(red, Qt::LeftButton, {}, at + QPoint(p.dx, 0));
        EXPECT_EQ(red->badge(), QString::fromUtf8(p.badge)) << p.hold_ms << " " << p.dx;
    }
    // A right press takes one away; the "−" the last, and hides itself inside its own click.
    tap(red);
    // Only a press is sent, because the right button acts without waiting for the release. The
    // accepted press and the tap made 2 copies; this leaves 1, and the "−" takes that.
    QTest::mousePress(red, Qt::RightButton, {}, at);
    EXPECT_EQ(red->badge(), "×1 / 3");
    red->minus()->click();
    EXPECT_EQ(red->badge(), QString());
    EXPECT_FALSE(red->minus()->isVisible());

    // Stacks: a click on a deck stack at its limit changes nothing; its "−" removes the stack
    // inside the button's own handler (it is deleted later).
    for (int i = 0; i < 3; ++i)
        tap(red);
    ASSERT_EQ(stacks("Deck cards").size(), 1u);
    _CardStack* stack = stacks("Deck cards")[0];
    EXPECT_EQ(stack->shown(), 3);
    tap(stack);
    EXPECT_EQ(stack->copies(), 3);
    // Puts one copy aside, leaving 2 in the deck. The tap on the inventory stack brings it back,
    // so the deck holds 3 again and three clicks on "−" are needed to empty it.
    stack->move_button()->click();
    _CardStack* inv = stacks("Inventory (deselected at side)")[0];
    tap(inv); // back into the deck, and the inventory stack goes inside its own release
    EXPECT_TRUE(stacks("Inventory (deselected at side)").empty());
    // A QPointer turns null when its object is destroyed, which is how the deletion is observed
    // below. The stack is looked up again here and before each click, since a change of copies may
    // have replaced it.
    QPointer<_CardStack> gone = stacks("Deck cards")[0];
    for (int i = 0; i < 3; ++i)
        stacks("Deck cards")[0]->minus()->click();
    EXPECT_TRUE(stacks("Deck cards").empty());
    loop_.tick(0);
    // deleteLater() only posts an event, and it is delivered here explicitly so that the check
    // does not depend on when the loop would get to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(DecksTest, DragBetweenSidesWithTheGhost) {
    open_decks();
    new_deck(ASHE);
    type("search_field", QStringLiteral("ember strike"));
    for (int i = 0; i < 2; ++i)
        tap(tile(QStringLiteral("Ember Strike"), 1));
    tap(tile(QStringLiteral("Ember Strike"), 1));
    DeckPanel* panel = decks()->deck_panel();
    QWidget* inventory = panel->section(QStringLiteral("Inventory (deselected at side)"));
    QWidget* deck_section = panel->section(QStringLiteral("Deck cards"));

    // A row with `onto` null and a long travel drops outside both sections. `travel` is the real
    // distance only up to 8 px, which still counts as a click; beyond that it just marks a drag,
    // and the end point comes from the target.
    struct Drop {
        QWidget* onto;
        int travel;
        qint64 inventory_after;
    };
    const QPoint outside = decks()->mapToGlobal(QPoint(2, 2));
    // The first three drops must leave the inventory at 0, so each can start from the same full
    // deck stack. Only the last changes anything, and it takes all three copies along, not one.
    for (const Drop& d : {Drop{deck_section, 40, 0}, Drop{nullptr, 40, 0}, Drop{inventory, 8, 0}, Drop{inventory, 40, 3}}) {
        _CardStack* stack = stacks("Deck cards")[0];
        const QPoint from = centre_of(stack);
        send_mouse(stack, QEvent::MouseButtonPress, from, Qt::LeftButton);
        const QPoint to = d.travel <= 8 ? from + QPoint(d.travel, 0) : d.onto ? centre_of(d.onto) : outside;
        send_mouse(stack, QEvent::MouseMove, to, Qt::LeftButton);
        if (d.travel > 8) {
            // State 2 means the drag is under way; after the release it must be back at 0,
            // wherever the drop ended.
            ASSERT_EQ(panel->drag_state(), 2);
            ASSERT_TRUE(panel->ghost() && panel->ghost()->isVisible());
            EXPECT_EQ(panel->ghost()->size(), QSize(96, 134));
            // The ghost is 96 by 134, so its middle lies at 48, 67 and has to sit right under the
            // pointer. It is placed in the screen's coordinates, hence mapFromGlobal().
            EXPECT_EQ(panel->ghost()->pos() + QPoint(48, 67), decks()->mapFromGlobal(to));
        }
        send_mouse(stack, QEvent::MouseButtonRelease, to, Qt::NoButton);
        EXPECT_EQ(panel->drag_state(), 0);
        EXPECT_FALSE(panel->ghost() && panel->ghost()->isVisible());
        if (d.travel <= 8) { // a click: one copy more, but the card is at its limit
            EXPECT_EQ(decks()->rules().total_of(QStringLiteral("War-0-R")), 3);
        }
        EXPECT_EQ(decks()->rules()._inv_copies(QStringLiteral("War-0-R")), d.inventory_after);
        // The deck stack is gone after this drop, and another round would find no first stack to
        // drag.
        if (d.inventory_after == 3)
            break;
    }
    ASSERT_EQ(stacks("Inventory (deselected at side)").size(), 1u);
    EXPECT_TRUE(stacks("Deck cards").empty());
}

TEST_F(DecksTest, StoredDecksOutsideTextsAndImages) {
    open_decks();
    // A catalog of the test's own: a hero with "&" and markup, cards without references with
    // images of their own, one whose image name leaves the folder.
    com::CatalogResponse catalog;
    // Every card is Generic, so the hero may play all of them and none is missing from the palette
    // for a reason of class.
    auto card = [&](const char* name, const char* ref, const char* image, const char* type = "Action") {
        auto c = catalog.add_cards();
        c->name = name;
        c->ref = ref;
        c->image_path = image;
        c->add_types(type);
        c->klass = "Generic";
        c->pitch = 1;
        return c;
    };
    card("Rock & <b>Roll</b>", "H1", "", "Hero");
    card("Alpha", "", "ember_strike.png");
    card("Beta", "", "tidal_ward.png");
    card("Gamma", "G", "../index.json");
    card("Five", "FIVE", "rook_plate.png");
    push(22, catalog.SerializeToBytes(), [&] { return decks()->rules().catalog().size() == 5; });

    button("new_deck_button")->click();
    ASSERT_EQ(decks()->hero_menu()->actions().size(), 1);
    // In a menu a single "&" marks the shortcut letter and is not drawn, so it has to be doubled.
    // The markup stays as it is.
    EXPECT_EQ(decks()->hero_menu()->actions()[0]->text(), "Rock && <b>Roll</b>");
    decks()->hero_menu()->close();

    // A stored deck: five copies all set aside, a key pushed twice, names as plain text.
    com::DecksResponse list;
    auto d = list.add_decks();
    d->deck_id = 9;
    d->name = "<i>Mine</i> & co";
    d->hero = "Rock & <b>Roll</b>";
    auto dc = d->add_cards();
    dc->ref = "FIVE";
    dc->quantity = 5;
    dc->inventory_quantity = 5;
    dc = d->add_cards();
    dc->ref = "G";
    dc->quantity = 2;
    dc->inventory_quantity = 2;
    dc = d->add_cards();
    dc->ref = "G";
    dc->quantity = 1; // replaces the total and the inventory
    // The pushed list replaces the one from the server: the two starter rows give way to this
    // single deck.
    push(24, list.SerializeToBytes(), [&] { return rows().size() == 1; });
    auto* name = rows()[0]->findChild<QLabel*>(QStringLiteral("deck_name"));
    EXPECT_EQ(name->text(), isolated(QStringLiteral("<i>Mine</i> & co")));
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    rows()[0]->findChild<QPushButton*>(QStringLiteral("edit_button"))->click();
    ASSERT_TRUE(decks()->editor_showing());
    EXPECT_EQ(label("hero_label")->textFormat(), Qt::PlainText);
    ASSERT_EQ(stacks("Inventory (deselected at side)").size(), 1u);
    // A stack draws at most three cards however many it holds; copies() still reports all five.
    EXPECT_EQ(stacks("Inventory (deselected at side)")[0]->shown(), 3);
    EXPECT_EQ(stacks("Inventory (deselected at side)")[0]->copies(), 5);
    ASSERT_EQ(stacks("Deck cards").size(), 1u);
    EXPECT_EQ(stacks("Deck cards")[0]->copies(), 1);
    // FIVE brings 5 copies, all aside, and G ends at 1 with none aside, since its second record
    // replaced the first. That makes 6 deck cards with 5 in the inventory.
    EXPECT_EQ(text_of("count_label"), "Deck-cards 6/60 · Inv 5 · Pool 6/80");

    // Images by the file each record names: no record borrows another's.
    CardImages& images = CardImages::shared();
    QHash<QString, qint64> keys;
    // cacheKey() is the same only for images that share their contents, so equal keys prove which
    // file was used. Alpha and Beta both lack a reference and could be confused if images went by
    // that. Gamma's path leads out of the folder, so it gets the card back.
    for (PaletteTile* t : tiles())
        keys.insert(QString::fromStdString(t->card()->name), t->image().cacheKey());
    EXPECT_EQ(keys.value("Alpha"), images.image(QStringLiteral("ember_strike.png")).cacheKey());
    EXPECT_EQ(keys.value("Beta"), images.image(QStringLiteral("tidal_ward.png")).cacheKey());
    EXPECT_EQ(keys.value("Gamma"), images.back().cacheKey());

    // The preview opens over a tile the pointer rests on.
    PaletteTile* beta = nullptr;
    for (PaletteTile* t : tiles())
        if (t->card()->name == "Beta")
            beta = t;
    ASSERT_NE(beta, nullptr);
    // The pointer's position and button state come from these functions, so the preview can be
    // tested without moving a real cursor. It opens only after the clock has moved on.
    decks()->preview()->set_pointer([beta] { return centre_of(beta); }, [] { return false; });
    loop_.tick(16);
    loop_.tick(16);
    EXPECT_TRUE(decks()->preview()->is_previewing());
    EXPECT_EQ(decks()->preview()->source(), beta);
}

TEST_F(DecksTest, ImportDialogMadeOnceAndEmptiedAtEachOpening) {
    open_decks();
    button("import_button")->click();
    ImportDialog* dialog = decks()->import_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Import deck");
    // As wide as it asks where the screen has room, and within the screen's free area.
    const QRect room = dialog->screen()->availableGeometry();
    // The dialog wants 960 px but leaves 8 px of the screen free: on one 800 px wide, 792 are
    // enough.
    EXPECT_GE(dialog->width(), std::min(960, room.width() - 8));
    EXPECT_TRUE(room.contains(dialog->geometry()));
    dialog->set_text(QStringLiteral("Hero: Nobody\n1x Ember Strike"));
    dialog->import_button()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->status(), "Hero not found: \"Nobody\". Use the exact card name of an Adult hero available in KESTRUNE.");
    // The hero is now found, in lower case too, so the import gets as far as the cards. With none
    // of them known it still opens no editor and keeps the dialog with its text.
    dialog->set_text(QStringLiteral("Hero: ashe\n1x Nothing Here"));
    dialog->import_button()->click();
    EXPECT_EQ(dialog->status(), "No card could be resolved. Check names/colors.");
    EXPECT_FALSE(decks()->editor_showing());
    dialog->close();
    button("import_button")->click();
    // The same object is used again, so both the text and the last error have to be cleared on
    // opening.
    EXPECT_EQ(decks()->import_dialog(), dialog);
    EXPECT_EQ(dialog->text(), QString());
    EXPECT_EQ(dialog->status(), QString());

    // A young hero makes a blitz deck; what is missing is listed in orange.
    dialog->set_text(QStringLiteral("Hero: ashe \n2x Ember Strike (blue)\n1x Nothing Here (red)"));
    dialog->import_button()->click();
    ASSERT_TRUE(decks()->editor_showing());
    EXPECT_EQ(without_bidi_controls(text_of("hero_label")), "Hero: Ashe — Warrior (Blitz)");
    EXPECT_EQ(text_of("edit_status"), "Imported. Not in KESTRUNE pool (1): 1x Nothing Here (red)");
    // The text has no Name line, so the editor fills in a name of its own.
    EXPECT_EQ(field("name_field")->text(), "Imported deck");
    EXPECT_EQ(text_of("count_label"), "Deck-cards 2/40 · Inv 0 · Pool 2/52");
}

TEST_F(DecksTest, ScrollKeptAndANewCatalogShownAtTheNextRedraw) {
    open_decks();
    new_deck(ASHE);
    QScrollBar* bar = decks()->palette()->verticalScrollBar();
    // 1500 has to lie well inside the range, or a jump to the end could pass for a kept position.
    ASSERT_GT(bar->maximum(), 2000);
    bar->setValue(1500);
    PaletteTile* first = tiles().front();
    tap(first);
    EXPECT_EQ(first->badge(), "×1 / 3");
    EXPECT_EQ(bar->value(), 1500);
    type("value_cost", QStringLiteral("2"));
    // The cost filter leaves fewer cards. The position stays if the shorter list still reaches
    // that far and otherwise moves to its new end.
    EXPECT_EQ(bar->value(), std::min(1500, bar->maximum()));

    // A catalog that arrives while the editor is open changes nothing on screen, and scrolling
    // still draws the cards shown; the next change of copies draws the new catalog.
    const size_t shown = decks()->palette()->cards().size();
    com::CatalogResponse small;
    auto hero = small.add_cards();
    hero->name = ASHE.toStdString();
    hero->ref = "H";
    hero->klass = "Warrior";
    hero->add_types("Hero");
    auto only = small.add_cards();
    only->name = "Only Card";
    only->ref = "ONLY";
    only->klass = "Warrior";
    only->add_types("Action");
    only->cost = 2; // the cost filter is still on
    push(22, small.SerializeToBytes(), [&] { return decks()->rules().catalog().size() == 2; });
    // The model already holds two cards while the palette keeps its old list. Scrolling from end
    // to end makes tiles take other cards from that list, which must stay usable after the catalog
    // behind it was replaced.
    EXPECT_EQ(decks()->palette()->cards().size(), shown);
    bar->setValue(0);
    bar->setValue(bar->maximum());
    // The tap changes a count and so brings on the redraw. Of the new catalog only "Only Card" is
    // left: it passes the cost filter of 2, and heroes are not offered.
    tap(tiles().front());
    ASSERT_EQ(tiles().size(), 1u);
    EXPECT_EQ(tiles().front()->card_ref(), "ONLY");
}

TEST_F(DecksTest, EscapeClosesTheImportDialogAndDeletingAsksWithCancelAsTheDefault) {
    open_decks();
    button("import_button")->click();
    ImportDialog* dialog = decks()->import_dialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // Keys go where the focus is, as a player's do: the dialog's text first.
    auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("import_text"));
    // Focus arrives only once the loop has run after the dialog was shown; keys sent sooner would
    // go to another widget or to none.
    ASSERT_TRUE(settle([&] { return QApplication::focusWidget() == text; }, 3000));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hero: ashe"));
    EXPECT_EQ(text->toPlainText(), "Hero: ashe");
    // The key goes to the text area, which has to let Escape through to the dialog. The hero
    // already typed must not be imported on the way out.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(decks()->editor_showing());

    rows().front()->findChild<QPushButton*>(QStringLiteral("delete_button"))->click();
    auto* confirm = screen()->findChild<QMessageBox*>(QStringLiteral("delete_dialog"));
    ASSERT_NE(confirm, nullptr);
    // Cancel is the default so that a stray Enter cannot delete a deck.
    EXPECT_EQ(confirm->defaultButton(), confirm->button(QMessageBox::Cancel));
    // Enter answers with the default: nothing is deleted.
    QTest::keyClick(confirm, Qt::Key_Return);
    // The box is looked for under the screen by name, so waiting for null shows that it was
    // destroyed and not merely hidden.
    ASSERT_TRUE(settle([&] { return screen()->findChild<QMessageBox*>(QStringLiteral("delete_dialog")) == nullptr; }));
    sync();
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(DecksTest, HebrewAndArabicDeckNamesKeepToTheirPlace) {
    open_decks();
    // Each name gets direction marks of its own further down: U+200F after the first, U+202E and
    // U+061C around the second. All of them must be gone when the names are shown.
    const QString dani = QString::fromUtf8("\u05D3\u05E0\u05D9"), sara = QString::fromUtf8("\u0633\u0627\u0631\u0629");
    com::DecksResponse list;
    auto d = list.add_decks();
    d->deck_id = 1;
    d->name = (dani + QChar(0x200F)).toStdString(); // a mark would pull what follows into the name
    d->hero = ASHE.toStdString();
    d = list.add_decks();
    d->deck_id = 2;
    d->name = (QChar(0x202E) + sara + QChar(0x061C)).toStdString();
    d->hero = ASHE.toStdString();
    // Two rows are there already, so the count alone would be met before the message arrives; the
    // first name decides. Only the isolating marks are removed for the comparison, so a mark left
    // over from the name itself would keep it from matching.
    push(24, list.SerializeToBytes(), [&] {
        return rows().size() == 2 && rows()[0]->findChild<QLabel*>(QStringLiteral("deck_name"))->text().remove(QChar(0x2068)).remove(QChar(0x2069)) == dani;
    });
    QStringList names;
    for (QWidget* row : rows())
        names << row->findChild<QLabel*>(QStringLiteral("deck_name"))->text().remove(QChar(0x2068)).remove(QChar(0x2069));
    EXPECT_EQ(names, (QStringList{dani, sara}));
    EXPECT_EQ(rows()[0]->findChild<QLabel*>(QStringLiteral("deck_name"))->text(), isolated(dani));
    // Qt could otherwise lay the label out from the right for a Hebrew name; the row has to keep
    // its direction whatever the name is.
    EXPECT_EQ(rows()[0]->findChild<QLabel*>(QStringLiteral("deck_name"))->layoutDirection(), Qt::LeftToRight);

    rows()[0]->findChild<QPushButton*>(QStringLiteral("delete_button"))->click();
    auto* confirm = screen()->findChild<QMessageBox*>(QStringLiteral("delete_dialog"));
    ASSERT_NE(confirm, nullptr);
    // The isolating marks keep the closing quote and the question mark behind the name. Without
    // them a right-to-left name could draw that punctuation on its other side.
    EXPECT_EQ(confirm->text(), QStringLiteral("Delete deck \"") + QChar(0x2068) + dani + QChar(0x2069) + QStringLiteral("\"?"));
    confirm->button(QMessageBox::Cancel)->click();

    rows()[1]->findChild<QPushButton*>(QStringLiteral("edit_button"))->click();
    ASSERT_TRUE(decks()->editor_showing());
    EXPECT_EQ(label("hero_label")->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(label("hero_label")->text().startsWith(QStringLiteral("Hero: ") + QChar(0x2068) + ASHE + QChar(0x2069)));
}
