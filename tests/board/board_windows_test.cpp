// The board's windows on the scripted server: the zone grid plays its framed cards, the stack
// panel lists the top first, the deck prompt window answers in the row order and is rebuilt for
// a new question, and the name picker answers with the index in the full list.
#include "board_fixture.h"

#include "board/board_rules.h"
#include "board/action_bar_rules.h"
#include "board/deck_prompt_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Drives the board's pop-up windows as a player would and checks what reaches the server. A test
// opens the board on a snapshot from table_state or choice_state, clicks or types into the
// widgets, and compares sent() with the expected answers in order. Later snapshots go in through
// push(), and conn_ sends raw frames for the end of a game and for replays. sent() covers the
// whole test so far, so a comparison also shows that no extra action went out. The tests of the
// prompt and name filter rules need no board.
class WindowsTest : public BoardFixture {
public:
    // Gives each action as a pair: the card's id for PLAY_CARD, the action's kind for the others,
    // then the live entries of its card list. Playing card 602 reads {602, {}}, choosing 31 reads
    // {MAKE_CHOICE, {31}}. A played card whose id equals a kind's number would look like that
    // kind.
    std::vector<std::pair<qint64, std::vector<qint64>>> sent() {
        flush();
        std::vector<std::pair<qint64, std::vector<qint64>>> out;
        for (const com::GameAction& a : sent_actions()) {
            const auto cards = board_rules::live(a._cards, a._cards_size);
            out.emplace_back(a.kind == com::GameAction::PLAY_CARD ? qint64(a.card) : qint64(a.kind),
                             std::vector<qint64>(cards.begin(), cards.end()));
        }
        return out;
    }
    // Searches the whole widget tree by object name and drops what is hidden under the board, so
    // hidden leftovers of an earlier layout are not counted. isVisibleTo() looks at the path up to
    // the board only, not at whether the board itself is on screen.
    QList<QPushButton*> buttons(const char* name) {
        QList<QPushButton*> out;
        for (QPushButton* b : board()->findChildren<QPushButton*>(QLatin1String(name)))
            if (b->parent() && b->isVisibleTo(board()))
                out << b;
        return out;
    }
    void press(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};


TEST_F(WindowsTest, TheZoneGridPlaysOnlyItsFramedCards) {
    auto gs = table_state();
    auto& opp = *gs->_opponents.front();
    for (int i = 0; i < 5; ++i)
        opp.add_banished()->instance_id = 600 + i;
    opp.banished_count = 5;
    gs->add_playable_cards(602);
    open_board(gs);
    // Zone names count opponents from 0 while table_state numbers the user names from 1, so opp0
    // here and opp1 in the title are the same player.
    CardNode* top = board()->nodes_in_zone(QStringLiteral("opp0:banished")).front();
    mouse(QEvent::MouseMove, top->pos());
    mouse(QEvent::MouseButtonPress, top->pos());
    mouse(QEvent::MouseButtonRelease, top->pos());
    ASSERT_TRUE(board()->zone_grid()->isVisible());
    EXPECT_EQ(board_text("grid_title"), "opp1's banished (5)  —  green = playable, click to play");
    // findChildren compares the full object name: of the five cells the framed one is called
    // zone_cell_playable, which leaves four.
    const auto cells = board()->zone_grid()->findChildren<QLabel*>(QStringLiteral("zone_cell"));
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells.front()->property("instance_id").toLongLong(), 604); // the top first
    press(cells.front());
    EXPECT_TRUE(board()->zone_grid()->isVisible());
    press(board()->zone_grid()->findChild<QLabel*>(QStringLiteral("zone_cell_playable")));
    EXPECT_FALSE(board()->zone_grid()->isVisible());
    EXPECT_EQ(sent(), (std::vector<std::pair<qint64, std::vector<qint64>>>{{602, {}}}));
    // The backdrop closes it.
    mouse(QEvent::MouseButtonPress, top->pos());
    ASSERT_TRUE(board()->zone_grid()->isVisible());
    QTest::mouseClick(board()->zone_grid(), Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_FALSE(board()->zone_grid()->isVisible());
}

TEST_F(WindowsTest, TheStackPanelListsTheTopFirstWithControlAndTarget) {
    auto gs = table_state();
    for (int i = 0; i < 3; ++i) {
        auto c = gs->add_stack();
        c->name = "Item " + std::to_string(i);
        c->controller_seat = 1;
        // Covers the three forms of a line: item 2 aims at seat 0, the player's own, and reads
        // You; item 1 has only a target name; item 0 has neither, with -1 as no seat, and shows
        // just its controller.
        c->target_seat = i == 2 ? 0 : -1;
        c->target_name = i == 1 ? "the arena" : "";
    }
    open_board(gs);
    ASSERT_TRUE(board()->stack_panel()->isVisible());
    QStringList lines;
    for (QLabel* l : board()->stack_panel()->findChildren<QLabel*>(QStringLiteral("control_line")))
        lines << without_bidi_controls(l->text());
    EXPECT_EQ(lines, (QStringList{"opp1  ▶  You", "opp1  ▶  the arena", "opp1"}));
    push(table_state());
    EXPECT_FALSE(board()->stack_panel()->isVisible());
}

// The row starts as 11, 12, 13. Moving the first card right gives 12, 11, 13, and the answer reads
// the row from its right end: 13, 11, 12.
TEST_F(WindowsTest, OrderTriggersAnswersRightToLeftAfterTheMoves) {
    open_board(choice_state("order_triggers", {11, 12, 13}, "First\nSecond\nThird"));
    ASSERT_TRUE(board()->deck_prompt_window()->isVisible());
    EXPECT_TRUE(buttons("game_menu_button").isEmpty());
    EXPECT_FALSE(board_button("pass_button")->isVisible());
    buttons("vision_right").front()->click();
    // A frame of no time lets the window show the new order before the buttons are looked up
    // again; a pointer kept from before might belong to a replaced button.
    loop_.tick(0);
    buttons("vision_left").front()->click(); // the leftmost: nothing moves
    loop_.tick(0);
    QStringList labels;
    for (QLabel* l : board()->deck_prompt_window()->findChildren<QLabel*>(QStringLiteral("vision_label")))
        if (l->parent() && l->isVisibleTo(board()))
            labels << l->text();
    EXPECT_EQ(labels, (QStringList{"Second", "First", "Third"}));
    // The same question again keeps the player's order.
    push(choice_state("order_triggers", {11, 12, 13}, "First\nSecond\nThird"));
    board_button("vision_confirm")->click();
    EXPECT_FALSE(board()->deck_prompt_window()->isVisible());
    EXPECT_EQ(sent(), (std::vector<std::pair<qint64, std::vector<qint64>>>{{com::GameAction::MAKE_CHOICE, {13, 11, 12}}}));
}

// Both questions use the prompt search, so the prompt alone can't tell them apart. If the window
// were kept, it would still offer 21 and 22, which are not among the new candidates.
TEST_F(WindowsTest, ANewQuestionUnderTheSamePromptRebuildsTheWindow) {
    open_board(choice_state("search", {21, 22}, "Old A\nOld B"));
    ASSERT_EQ(buttons("vision_choose").size(), 2);
    // The player has not answered; the server asks a new search.
    push(choice_state("search", {31}, "New"));
    ASSERT_EQ(buttons("vision_choose").size(), 1);
    buttons("vision_choose").front()->click();
    EXPECT_FALSE(board()->deck_prompt_window()->isVisible());
    EXPECT_EQ(sent(), (std::vector<std::pair<qint64, std::vector<qint64>>>{{com::GameAction::MAKE_CHOICE, {31}}}));
}

TEST_F(WindowsTest, PutWhereSwapsBetweenTheRows) {
    auto gs = choice_state("put_where", {}, "");
    gs->choice->context_card = 101;
    open_board(gs);
    EXPECT_EQ(board()->vision().top().size(), 1u);
    buttons("vision_swap").front()->click();
    loop_.tick(0);
    EXPECT_EQ(board()->vision().bottom().size(), 1u);
    board_button("vision_confirm")->click();
    // The question has been answered, so the same snapshot opens the window afresh with the card
    // back in the top row. The first answer, given from the bottom row, is 0 and the second is 1.
    push(gs);
    board_button("vision_confirm")->click();
    EXPECT_EQ(sent(), (std::vector<std::pair<qint64, std::vector<qint64>>>{{com::GameAction::MAKE_CHOICE, {0}},
                                                                          {com::GameAction::MAKE_CHOICE, {1}}}));
}

TEST_F(WindowsTest, TheNamePickerAnswersTheIndexInTheFullList) {
    QStringList names;
    for (int i = 0; i < 400; ++i)
        names << QStringLiteral("Card %1").arg(i);
    names << QStringLiteral("Zap & <b>Bolt</b>");
    open_board(choice_state("name_a_card", {}, names.join(QLatin1Char('\n')).toUtf8().constData()));
    ASSERT_TRUE(board()->name_picker()->isVisible());
    EXPECT_EQ(buttons("name_button").size(), 150);
    EXPECT_EQ(board_text("name_count"), "401 matches — showing first 150, refine your search");
    auto* search = board()->findChild<QLineEdit*>(QStringLiteral("name_search"));
    search->setText(QStringLiteral("  BOLT "));
    ASSERT_EQ(buttons("name_button").size(), 1);
    // A single & in a button's text marks a shortcut letter, so it is doubled to be shown. The
    // tags stay as typed, since a push button draws plain text.
    EXPECT_EQ(buttons("name_button").front()->text(), "Zap && <b>Bolt</b>");
    EXPECT_EQ(board_text("name_count"), "1 match(es)");
    // The button is the first in the filtered list, but the answer must be 400, the name's place
    // among all 401.
    buttons("name_button").front()->click();
    // One answer per snapshot.
    search->setText(QStringLiteral("nothing"));
    EXPECT_EQ(board_text("name_count"), "No card matches \"nothing\"");
    EXPECT_EQ(sent(), (std::vector<std::pair<qint64, std::vector<qint64>>>{{com::GameAction::MAKE_CHOICE, {400}}}));
}

using namespace kestrune::deck_prompt;

// Checks the rules without a window. order_pitch answers from left to right, so moving 1 past 2
// gives 2, 1, 3; order_triggers reads its row the other way.
TEST(DeckPromptRules, AnswersFollowTheRowsAndTheSelection) {
    Vision v;
    v.open("order_pitch");
    for (qint64 value : {1, 2, 3})
        v.add(false, {}, {}, value);
    EXPECT_FALSE(v.shift(2, +1)) << "the rightmost";
    EXPECT_TRUE(v.shift(0, +1));
    EXPECT_EQ(v.answer(), (std::vector<qint64>{2, 1, 3}));
    v.open("search_multi");
    for (qint64 value : {5, 6, 7})
        v.add(false, {}, {}, value);
    // With limits 1 and 2, no pick and three picks leave the button disabled. The picks 6, 5 come
    // back in the order they were made, not in the row's order 5, 6.
    const std::pair<std::vector<qint64>, bool> cases[] = {{{}, false}, {{6}, true}, {{6, 5}, true}, {{6, 5, 7}, false}};
    for (const auto& [picks, enabled] : cases) {
        v.open("search_multi");
        for (qint64 p : picks)
            v.toggle(p);
        EXPECT_EQ(v.confirm(1, 2).enabled, enabled) << picks.size();
        EXPECT_EQ(v.confirm(1, 2).text, QStringLiteral("Confirm (%1)").arg(picks.size()));
        EXPECT_EQ(v.answer(), picks);
    }
    v.open("put_where");
    EXPECT_EQ(v.answer(), std::vector<qint64>{0});
    v.open("reveal_ack");
    EXPECT_EQ(v.confirm(0, 0).text, "Continue");
    EXPECT_TRUE(v.answer().empty());
    v.open("search");
    EXPECT_FALSE(v.confirm(0, 1).shown);
}

// An empty list gives the same line as a search without a match. The blanks around ET are cut off
// and case is ignored, so it finds beta at index 1 and not alpha.
TEST(NamePickerRules, EmptyListAndBlanks) {
    EXPECT_EQ(name_picker::filter({}, {}).count_line, "No card matches \"\"");
    const auto f = name_picker::filter({"alpha", "beta"}, QStringLiteral(" ET "));
    EXPECT_EQ(f.shown, std::vector<int>{1});
}

} // namespace

#include "support/local_pregame.h"

namespace {

TEST_F(WindowsTest, TheZoneGridClosesOnlyOnItsBackdropAndKeepsItsCellsTogether) {
    auto gs = table_state();
    auto& opp = *gs->_opponents.front();
    // The %1 in the name looks like a placeholder of QString::arg(); a title filled in by one
    // arg() after another would replace it with the next value.
    opp.username = "ev%1l";
    for (int i = 0; i < 2; ++i)
        opp.add_graveyard()->instance_id = 700 + i;
    opp.graveyard_count = 2;
    open_board(gs);
    const QPointF pile = board()->nodes_in_zone(QStringLiteral("opp0:graveyard")).front()->pos();
    click_at(pile);
    QWidget* grid = board()->zone_grid();
    ASSERT_TRUE(grid->isVisible());
    EXPECT_EQ(board_text("grid_title"), "ev%1l's graveyard (2)");
    // The title, the panel's margin and the gap between the cells are the window's own.
    auto* title = grid->findChild<QLabel*>(QStringLiteral("grid_title"));
    QWidget* panel = grid->findChild<QWidget*>(QStringLiteral("zone_grid_panel"));
    const auto cells = grid->findChildren<QLabel*>(QStringLiteral("zone_cell"));
    ASSERT_EQ(cells.size(), 2);
    const QRect a(cells[0]->mapTo(grid, QPoint(0, 0)), cells[0]->size());
    const QRect b(cells[1]->mapTo(grid, QPoint(0, 0)), cells[1]->size());
    EXPECT_EQ(b.left() - a.right() - 1, 14);
    EXPECT_EQ(a.top(), b.top());
    const QPoint gap(a.right() + 7, a.center().y());
    for (QPoint p : {title->mapTo(grid, title->rect().center()), panel->mapTo(grid, QPoint(3, 3)), gap}) {
        // childAt() gives null where only the grid itself lies, which would make the point part of
        // the backdrop.
        QWidget* under = grid->childAt(p);
        ASSERT_TRUE(under);
        // The click goes to the widget a real pointer would hit; sent to the grid itself, it would
        // not test whether a child lets the click through.
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(grid, p));
        EXPECT_TRUE(grid->isVisible()) << p.x() << "," << p.y();
    }
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(grid->isVisible());
}

// After a pick the picker stays on screen with its buttons disabled. An identical question must
// enable them again, or the player could not answer it.
TEST_F(WindowsTest, AKeptNamePickerTakesTheNextPick) {
    auto ask = [] { return choice_state("name_a_card", {}, "Alpha\nBeta\nGamma"); };
    open_board(ask());
    buttons("name_button")[1]->click();
    EXPECT_FALSE(buttons("name_button")[2]->isEnabled());
    // The server asks again with the same list: the picker stays and takes a pick.
    push(ask());
    ASSERT_TRUE(board()->name_picker()->isVisible());
    ASSERT_TRUE(buttons("name_button")[2]->isEnabled());
    buttons("name_button")[2]->click();
    EXPECT_EQ(sent(), (std::vector<std::pair<qint64, std::vector<qint64>>>{{com::GameAction::MAKE_CHOICE, {1}},
                                                                            {com::GameAction::MAKE_CHOICE, {2}}}));
}

// Takes the save button through a failure and a success. The first reply is marked available but
// holds no game; the second is a scripted replay of match 77, the match on the board.
TEST_F(WindowsTest, TheResultPanelFitsEachTextAndAFailedSaveMayBeTriedAgain) {
    auto gs = table_state();
    gs->match_id = 77;
    open_board(gs);
    conn_->send_frame(Net::MSG_GAME_OVER, com::GameOver().SerializeToBytes());
    ASSERT_TRUE(settle([&] { return board_widget("game_over_panel")->isVisible(); }));
    QPushButton* save = board_button("save_replay_button");
    // A replay that cannot be written: the button says so and may be pressed again.
    save->click();
    com::ReplayData empty;
    empty.available = true;
    conn_->send_frame(Net::MSG_REPLAY_DATA, empty.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return save->text() == "Save failed"; }));
    EXPECT_TRUE(save->isEnabled());
    save->click();
    conn_->send_frame(Net::MSG_REPLAY_DATA,
                      LocalPregame::scripted_replay(77, "carol", "Rook (bot)", 6, 0)->SerializeToBytes());
    ASSERT_TRUE(settle([&] { return save->text() == "Replay saved ✓"; }, 2000)) << save->text().toStdString();
    flush();
    EXPECT_EQ(frames_of(Net::MSG_GET_REPLAY), 2);
    // Every text is shown whole.
    board()->grab();
    EXPECT_GE(save->width(), save->sizeHint().width());
    auto* result = board()->findChild<QLabel*>(QStringLiteral("result_label"));
    EXPECT_GE(result->width(), result->minimumSizeHint().width());
}

TEST_F(WindowsTest, ANewGameAfterTheEndStartsWithoutTheResultPanel) {
    open_board(table_state());
    conn_->send_frame(Net::MSG_GAME_OVER, com::GameOver().SerializeToBytes());
    ASSERT_TRUE(settle([&] { return board_widget("game_over_panel")->isVisible(); }));
    auto next = table_state();
    next->match_id = 78;
    conn_->send_frame(Net::MSG_GAME_START, next->SerializeToBytes());
    // The new state may be in place before the board is drawn from it, so both are awaited; with
    // the match id alone the checks below could read the old game's widgets.
    ASSERT_TRUE(settle([&] { return board()->state()->match_id == 78 && !board()->render_pending(); }));
    EXPECT_FALSE(board_widget("game_over_panel")->isVisible());
    EXPECT_EQ(board_button("save_replay_button")->text(), "Save replay");
    EXPECT_TRUE(board_button("pass_button")->isVisible());
}

TEST_F(WindowsTest, TenThousandChoiceLabelsKeepConfirmInSightAndEachButtonReadable) {
    QStringList labels;
    std::vector<qint64> values;
    for (int i = 0; i < 10000; ++i) {
        labels << QStringLiteral("Label number %1 of a long list").arg(i);
        values.push_back(i);
    }
    // Each value equals its label's index, so the answer tells which button was pressed. Only
    // MAX_LABEL_BUTTONS labels get a button, so the last one answers with that number minus 1.
    open_board(choice_state("choose_mode", values, labels.join(QLatin1Char('\n')).toUtf8().constData(), 1, 1));
    board()->grab();
    const QRect window = board()->rect();
    QPushButton* confirm = board_button("confirm_button");
    ASSERT_TRUE(confirm && confirm->isVisible());
    EXPECT_TRUE(window.contains(QRect(confirm->mapTo(board(), QPoint(0, 0)), confirm->size())));
    const QRect bar(board_widget("action_bar")->mapTo(board(), QPoint(0, 0)), board_widget("action_bar")->size());
    EXPECT_TRUE(window.contains(bar));
    for (QPushButton* b : buttons("label_button"))
        EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString();
    // The labels scroll: the last one can be reached and chosen, then confirmed.
    QPushButton* last = buttons("label_button").back();
    last->click();
    // The click may rebuild the buttons, so wait until some are there again and don't use last any
    // more.
    ASSERT_TRUE(settle([&] { return !buttons("label_button").isEmpty(); }));
    board_button("confirm_button")->click();
    EXPECT_EQ(sent(), (std::vector<std::pair<qint64, std::vector<qint64>>>{
                          {com::GameAction::MAKE_CHOICE, {qint64(action_bar::MAX_LABEL_BUTTONS - 1)}}}));
}

} // namespace

#include <QApplication>
#include <QMenu>

namespace {

// Typing gam leaves Gamma and Gamut. Enter takes the first, Gamma, and answers 2, its index in the
// full list.
TEST_F(WindowsTest, TheNamePickerKeepsTheTypingAndEnterTakesTheMatch) {
    open_board(choice_state("name_a_card", {}, "Alpha\nBeta\nGamma\nGamut"));
    QWidget* picker = board()->name_picker();
    auto* search = board()->findChild<QLineEdit*>(QStringLiteral("name_search"));
    ASSERT_TRUE(picker->isVisible());
    // A press on the backdrop, then on the panel: the search field keeps the keys.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(QApplication::focusWidget(), search);
    QWidget* panel = picker->findChild<QWidget*>(QStringLiteral("name_picker_panel"));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(QApplication::focusWidget(), search);
    // The keys go to whatever has the focus, not straight to the field, so the typing fails if the
    // presses took the focus away.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("gam"));
    EXPECT_EQ(buttons("name_button").size(), 2);
    // Escape closes nothing (the picker has no Cancel); Enter takes the first match.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(picker->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // one answer per snapshot
    EXPECT_EQ(sent(), (std::vector<std::pair<qint64, std::vector<qint64>>>{{com::GameAction::MAKE_CHOICE, {2}}}));
}

// Enter on an unmoved order confirms it as it stands, read from the right: 12, 11. On a search,
// which has no confirm button, Enter takes the first card, 21.
TEST_F(WindowsTest, EnterConfirmsTheDeckWindowAndEscapeCancelsOrCloses) {
    open_board(choice_state("order_triggers", {11, 12}, "First\nSecond"));
    ASSERT_TRUE(board()->deck_prompt_window()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(board()->deck_prompt_window()->isVisible());
    push(choice_state("search", {21, 22}, "Alpha\nBeta"));
    ASSERT_TRUE(board()->deck_prompt_window()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(board()->deck_prompt_window()->isVisible());
    EXPECT_EQ(sent(), (std::vector<std::pair<qint64, std::vector<qint64>>>{{com::GameAction::MAKE_CHOICE, {12, 11}},
                                                                            {com::GameAction::MAKE_CHOICE, {21}}}));
    // The concession's Cancel and the zone grid's Close answer Escape; nothing is sent.
    auto pile = table_state();
    pile->you->add_graveyard()->instance_id = 300;
    push(pile);
    // The entry is picked by its position: index 2 must be the concession, so a change to the
    // menu's order has to be followed here.
    board()->game_menu()->actions()[2]->trigger();
    ASSERT_TRUE(board_widget("confirm_concede")->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(board_widget("confirm_concede")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), board());
    click_at(board()->nodes_in_zone(QStringLiteral("you:graveyard")).front()->pos());
    ASSERT_TRUE(board()->zone_grid()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(board()->zone_grid()->isVisible());
    EXPECT_EQ(sent().size(), 2u);
}

} // namespace

namespace {

// The text is 2500 letters, 5000 bytes in UTF-8. A limit of 2000 bytes would keep 1000 letters;
// counted in characters it keeps 2000, and the ellipsis makes 2001.
TEST_F(WindowsTest, AStackEntrysTextIsCutByCharactersWithItsMark) {
    auto gs = table_state();
    auto c = gs->add_stack();
    c->name = "Long";
    // Two bytes a character, and a direction override the panel leaves out.
    c->text = "\u202E";
    for (int i = 0; i < 2500; ++i)
        c->text += "é";
    open_board(gs);
    QString shown;
    for (QLabel* l : board()->stack_panel()->findChildren<QLabel*>())
        if (l->text().size() > 100)
            shown = l->text();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.contains(QChar(0x202E)));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(shown.size(), 2001);
    EXPECT_EQ(shown.count(QChar(0xE9)), 2000);
}

} // namespace
