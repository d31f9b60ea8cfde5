// The local server's scripted match played from the main menu to the result panel over TLS:
// the actions go through the session's senders and each step is read back from the table.
#include "board_fixture.h"

#include "support/local_match.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class ScriptedMatchTest : public BoardFixture {
public:
    QPushButton* shown(const char* name) {
        for (QPushButton* b : board()->findChildren<QPushButton*>(QLatin1String(name)))
            if (b->parent() && b->isVisibleTo(board()) && b->isEnabled())
                return b;
        return nullptr;
    }
    // Answers each question of the scripted opponent's tour with the board's own controls, and
    // gives the prompts in the order they came; `asking` sees each question before its answer.
    std::vector<std::string> answer_the_tour(const std::function<void(const std::string& prompt)>& asking = {}) {
        std::vector<std::string> asked;
        for (int guard = 0; guard < 20; ++guard) {
            if (!loop_.run_until([&] { return board()->state()->has_choice || board()->state()->opponent_requests_rollback; },
                                 5000, 50))
                break;
            const com::GameState* gs = board()->state();
            if (!gs->has_choice)
                break;
            const std::string prompt = gs->choice->prompt;
            asked.push_back(prompt);
            loop_.tick(0);
            if (asking)
                asking(prompt);
            if (prompt == "may") {
                shown("yes_button")->click();
            } else if (prompt == "mode") {
                shown("label_button")->click();
                loop_.tick(0);
                shown("confirm_button")->click();
            } else if (prompt == "target") {
                shown("confirm_button")->click();
            } else if (prompt == "name_a_card") {
                board()->findChild<QLineEdit*>(QStringLiteral("name_search"))->setText(QStringLiteral("tidal 11"));
                shown("name_button")->click();
            } else if (prompt == "search_multi") {
                shown("vision_select")->click();
                loop_.tick(0);
                shown("vision_confirm")->click();
            } else if (QPushButton* choose = shown("vision_choose")) {
                choose->click();
            } else if (QPushButton* confirm = shown("vision_confirm")) {
                confirm->click();
            } else {
                ADD_FAILURE() << "no answer for " << prompt;
                break;
            }
            if (!loop_.run_until([&] { return board()->state() != gs; }, 5000, 50))
                break;
        }
        return asked;
    }
};

qint64 hand_id(const com::GameState& gs, int i) { return gs.you->get_hand(i + 1)->instance_id; }

TEST_F(ScriptedMatchTest, FromTheQueueToTheResultPanel) {
    server().feature<LocalMatch>()->set_enabled(true);
    resume_to_main_menu();
    button("find_match_button")->click();
    ASSERT_TRUE(loop_.run_until([&] { return board() && board()->state(); }, 5000, 50));
    Session& session = app_->session();
    EXPECT_EQ(zone("you:hand"), 4u);
    EXPECT_EQ(zone("you:hero"), 1u);
    EXPECT_EQ(zone("you:weapon"), 1u);
    EXPECT_EQ(zone("you:equipment"), 1u);
    EXPECT_EQ(zone("opp0:hand"), 4u);
    EXPECT_EQ(zone("opp0:arsenal"), 1u);
    EXPECT_TRUE(board_text("turn_label").startsWith("Your turn · "));
    EXPECT_TRUE(board_button("pass_button")->isVisible());
    EXPECT_TRUE(board_text("opponent_label").startsWith("● Scripted Rival"));

    auto step = [&](const std::function<bool()>& send) {
        const com::GameState* before = board()->state();
        ASSERT_TRUE(send());
        ASSERT_TRUE(loop_.run_until([&] { return board()->state() != before; }, 5000, 50));
    };
    // A card that costs 1: paid by pitching another.
    const qint64 strike = hand_id(*board()->state(), 0);
    step([&] { return session.play_card(strike); });
    EXPECT_EQ(zone("you:paying"), 1u);
    EXPECT_EQ(zone("you:hand"), 3u);
    EXPECT_EQ(board_text("choice_label"), "Pay 1 — click hand cards to pitch (have 0)");
    EXPECT_TRUE(board_button("cancel_button"));
    EXPECT_FALSE(board_button("pass_button")->isVisible());
    step([&] { return session.pitch(hand_id(*board()->state(), 1)); });
    EXPECT_EQ(zone("chain:attack"), 1u);
    EXPECT_EQ(zone("you:pitch"), 1u);
    EXPECT_EQ(zone("you:hand"), 2u);

    // Passing resolves the chain and gives the turn away; the opponent attacks.
    step([&] { return session.pass_priority(); });
    EXPECT_EQ(zone("chain:attack"), 0u);
    EXPECT_TRUE(board_text("turn_label").startsWith("Scripted Rival's turn · "));
    EXPECT_FALSE(board_button("pass_button")->isVisible());
    EXPECT_TRUE(board_text("opponent_label").contains("♥15"));
    ASSERT_TRUE(loop_.run_until([&] { return board()->state()->awaiting_defense; }, 5000, 50));
    EXPECT_EQ(zone("chain:attack"), 1u);
    EXPECT_EQ(zone("opp0:hand"), 3u);
    EXPECT_TRUE(board_text("choice_label").startsWith("Defend"));
    EXPECT_EQ(board()->defense_addable().size(), 2u);

    step([&] { return session.declare_defenders({hand_id(*board()->state(), 0)}); });
    EXPECT_EQ(zone("chain:defender"), 1u);
    ASSERT_TRUE(loop_.run_until([&] { return board()->state()->opponent_proposed_draw; }, 5000, 50));
    EXPECT_EQ(zone("chain:attack"), 0u);
    EXPECT_EQ(zone("you:hand"), 3u);
    EXPECT_TRUE(board_widget("draw_prompt")->isVisible());
    EXPECT_TRUE(board_text("you_label").contains("♥17"));
    // The question holds the board until it is answered.
    board_widget("draw_prompt")->findChild<QPushButton*>(QStringLiteral("decline"))->click();

    // Passing the turn: the scripted opponent asks every kind of question, then a rollback.
    ASSERT_TRUE(session.pass_priority());
    const std::vector<std::string> asked = answer_the_tour();
    EXPECT_EQ(asked.size(), 13u);
    EXPECT_EQ(asked.back(), "name_a_card");
    ASSERT_TRUE(loop_.run_until([&] { return board_widget("rollback_prompt")->isVisible(); }, 5000, 50));
    board_widget("rollback_prompt")->findChild<QPushButton*>(QStringLiteral("decline"))->click();
    ASSERT_TRUE(loop_.run_until([&] { return board_widget("game_over_panel")->isVisible(); }, 5000, 50));
    EXPECT_EQ(board_text("result_label"), "Victory!");
    EXPECT_FALSE(board_widget("draw_prompt")->isVisible());
    // The server keeps a replay of the match: it is downloaded into the replay store.
    board_button("save_replay_button")->click();
    ASSERT_TRUE(loop_.run_until([&] { return board_button("save_replay_button")->text() != "Downloading…"; },
                                5000, 50));
    EXPECT_EQ(board_button("save_replay_button")->text(), "Replay saved ✓");
}

TEST_F(ScriptedMatchTest, ThreeOpponentsAndTheOtherEndings) {
    struct Case {
        int opponents;
        bool accept_draw;
        const char* result;
    };
    for (const Case& c : {Case{3, false, "Defeat."}, Case{1, true, "Draw."}}) {
        restart();
        server().feature<LocalMatch>()->set_enabled(true);
        server().feature<LocalMatch>()->set_opponents(c.opponents);
        resume_to_main_menu();
        button("find_match_button")->click();
        ASSERT_TRUE(loop_.run_until([&] { return board() && board()->state(); }, 5000, 50));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(zone(QStringLiteral("opp%1:hero").arg(i).toLatin1().constData()), i < c.opponents ? 1u : 0u);
        if (c.accept_draw) {
            ASSERT_TRUE(app_->session().pass_priority());
            ASSERT_TRUE(loop_.run_until([&] { return board()->state()->awaiting_defense; }, 5000, 50));
            // No defenders, through the action bar.
            ASSERT_TRUE(loop_.run_until([&] { return board_button("confirm_defense_button"); }, 1000, 10));
            EXPECT_EQ(board_button("confirm_defense_button")->text(), "Confirm defense (0)");
            board_button("confirm_defense_button")->click();
            ASSERT_TRUE(loop_.run_until([&] { return board_widget("draw_prompt")->isVisible(); }, 5000, 50));
            board_widget("draw_prompt")->findChild<QPushButton*>(QStringLiteral("accept"))->click();
        } else {
            ASSERT_TRUE(app_->session().concede());
        }
        ASSERT_TRUE(loop_.run_until([&] { return board_widget("game_over_panel")->isVisible(); }, 5000, 50));
        EXPECT_EQ(board_text("result_label"), c.result);
    }
}

} // namespace

namespace {

TEST_F(ScriptedMatchTest, ThePreGameChainLeadsToTheBoard) {
    server().feature<LocalMatch>()->set_enabled(true);
    server().feature<LocalMatch>()->set_pregame(true);
    resume_to_main_menu();
    auto buttons = [&](const char* name) {
        QList<QPushButton*> out;
        if (QWidget* s = screen())
            for (auto* b : s->findChildren<QPushButton*>())
                if (b->objectName() == QLatin1String(name) && b->isVisibleTo(s))
                    out << b;
        return out;
    };
    button("find_match_button")->click();
    ASSERT_TRUE(loop_.run_until([&] { return screen_name() == "HeroChoice" && !buttons("pack_button").isEmpty(); },
                                5000, 50));
    buttons("pack_button")[0]->click();
    loop_.tick(0);
    ASSERT_FALSE(buttons("hero_button").isEmpty());
    buttons("hero_button")[0]->click();
    ASSERT_TRUE(loop_.run_until([&] { return screen_name() == "FirstPlayer" && !buttons("seat_button").isEmpty(); },
                                5000, 50));
    buttons("seat_button")[0]->click();
    ASSERT_TRUE(loop_.run_until([&] { return screen_name() == "Sideboard"; }, 5000, 50));
    for (int i = 0; i < 2 && screen_name() == "Sideboard"; ++i) {
        ASSERT_TRUE(loop_.run_until([&] { return button("confirm_button") && button("confirm_button")->isEnabled(); },
                                    5000, 50));
        button("confirm_button")->click();
        loop_.run_until([&] { return screen_name() == "Game"; }, 1000, 50);
    }
    ASSERT_TRUE(loop_.run_until([&] { return board() && board()->state(); }, 5000, 50));
    EXPECT_EQ(zone("you:hand"), 4u);
    EXPECT_EQ(zone("opp0:hero"), 1u);
}

} // namespace

#include "match/replay_recorder.h"
#include "support/layout_check.h"

namespace {

// KESTRUNE_SHOTS=<folder>: the scripted match played through with one and three opponents and
// a 32-character name, every window and question photographed at the three sizes, for a
// person to look at. Skipped otherwise.
TEST_F(ScriptedMatchTest, ATourInPictures) {
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SHOTS not set";
    for (int opponents : {1, 3}) {
        restart();
        server().feature<LocalMatch>()->set_enabled(true);
        server().feature<LocalMatch>()->set_opponents(opponents);
        resume_to_main_menu(true, QStringLiteral("Yolanda-Featherstonehaugh-Smythe"));
        button("find_match_button")->click();
        ASSERT_TRUE(loop_.run_until([&] { return board() && board()->state(); }, 5000, 50));
        int n = 0;
        auto shot = [&](const QString& what) {
            for (QSize size : layout_sizes()) {
                host_.resize(size);
                settle_layout(loop_);
                screen()->grab().save(QStringLiteral("%1/tour-%2-%3-%4-%5.png")
                                          .arg(shots)
                                          .arg(opponents)
                                          .arg(n, 2, 10, QLatin1Char('0'))
                                          .arg(what)
                                          .arg(size.width()));
            }
            ++n;
            host_.resize(1280, 720);
            settle_layout(loop_);
        };
        Session& session = app_->session();
        auto step = [&](const std::function<bool()>& send) {
            const com::GameState* before = board()->state();
            ASSERT_TRUE(send());
            ASSERT_TRUE(loop_.run_until([&] { return board()->state() != before; }, 5000, 50));
        };
        shot(QStringLiteral("table"));
        step([&] { return session.play_card(hand_id(*board()->state(), 0)); });
        shot(QStringLiteral("paying"));
        step([&] { return session.pitch(hand_id(*board()->state(), 1)); });
        shot(QStringLiteral("chain"));
        step([&] { return session.pass_priority(); });
        ASSERT_TRUE(loop_.run_until([&] { return board()->state()->awaiting_defense; }, 5000, 50));
        loop_.tick(0);
        shot(QStringLiteral("defend"));
        step([&] { return session.declare_defenders({hand_id(*board()->state(), 0)}); });
        ASSERT_TRUE(loop_.run_until([&] { return board_widget("draw_prompt")->isVisible(); }, 5000, 50));
        shot(QStringLiteral("draw"));
        board_widget("draw_prompt")->findChild<QPushButton*>(QStringLiteral("decline"))->click();
        board()->game_menu()->actions()[1]->trigger();
        shot(QStringLiteral("rollback-requested"));
        ASSERT_TRUE(session.pass_priority());
        answer_the_tour([&](const std::string& prompt) {
            shot(QString::fromStdString(prompt));
            if (prompt == "name_a_card") {
                board()->findChild<QLineEdit*>(QStringLiteral("name_search"))->setText(QStringLiteral("tidal 11"));
                shot(QStringLiteral("name_a_card-typed"));
            }
        });
        ASSERT_TRUE(loop_.run_until([&] { return board_widget("rollback_prompt")->isVisible(); }, 5000, 50));
        shot(QStringLiteral("rollback"));
        board_widget("rollback_prompt")->findChild<QPushButton*>(QStringLiteral("decline"))->click();
        ASSERT_TRUE(loop_.run_until([&] { return board_widget("game_over_panel")->isVisible(); }, 5000, 50));
        board_button("save_replay_button")->click();
        ASSERT_TRUE(loop_.run_until([&] { return board_button("save_replay_button")->text() != "Downloading…"; },
                                    5000, 50));
        shot(QStringLiteral("result"));
        // The saved replay, watched.
        auto& recorder = app_->replay_recorder();
        const QStringList files = QDir(recorder.account_dir()).entryList({QStringLiteral("*.krp")});
        ASSERT_FALSE(files.isEmpty());
        recorder.viewing_path = recorder.account_dir() + QLatin1Char('/') + files.front();
        ASSERT_EQ(app_->screens().change_to(QStringLiteral("Game")), Screens::OK);
        loop_.tick(0);
        ASSERT_TRUE(board() && board()->replay_mode());
        shot(QStringLiteral("replay"));
        QTest::keyClick(board(), Qt::Key_End);
        shot(QStringLiteral("replay-end"));
    }
}

} // namespace
