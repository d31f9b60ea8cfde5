#include "app/application.h"

#include "app/match_flow.h"
#include "board/game_board.h"
#include "cards/card_images.h"
#include "entry/login_screen.h"
#include "entry/main_menu.h"
#include "entry/register_screen.h"
#include "entry/update_overlay.h"
#include "decks/decks_screen.h"
#include "match/first_player_screen.h"
#include "match/hero_choice_screen.h"
#include "match/replay_mode.h"
#include "match/replay_recorder.h"
#include "match/replays_screen.h"
#include "match/sideboard_screen.h"
#include "events/draft_screen.h"
#include "events/lobby_screen.h"
#include "events/open_packs_screen.h"
#include "events/tournament_screen.h"
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/system_info.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "social/social_ui.h"
#include "ui/dark_palette.h"
#include "ui/screen_names.h"
#include "ui/screens.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QWidget>

#include <utility>

namespace kestrune {

Application::Application(FrameLoop& loop, QWidget* host, Options options)
    : loop_(loop), host_(host), orientation_(options.orientation ? options.orientation : &desktop_orientation_) {
    const QString folder = options.data_dir.isEmpty() ? data_dir() : options.data_dir;
    // One dark look for every screen, before any is made: the screens' status colours are
    // chosen for its ground.
    apply_dark_look();
    screens_ = std::make_unique<Screens>(loop_, host_);
    // The singletons, in start-up order. Net forces the locale of every keyed text to
    // English. The session holds the key service, so it exists before it; none of them does
    // anything visible before the first frame.
    net_ = std::make_unique<Net>(loop_);
    e2e_ = std::make_unique<E2E>(loop_, folder);
    settings_ = std::make_unique<Settings>(folder);
    // Removes what an earlier update left; checks the manifest at the end of the first frame.
    updater_ = std::make_unique<Updater>(loop_, std::move(options.updater));
    session_ = std::make_unique<Session>(loop_, *net_, *e2e_);
    // An update demanded when a session authenticates goes to the updater.
    QObject::connect(session_.get(), &Session::update_required, updater_.get(),
                     [this](const QString& url) { updater_->start_update(url); });
    // The chats' key exchanges follow the session from its first list, whether the overlay's
    // panel is open or not.
    chat_ = std::make_unique<social::ChatServices>(loop_, *session_, *e2e_);
    // The social overlay before the update overlay: on the same layer, the later one lies above.
    social_ui_ = new SocialUI(loop_, *session_, *chat_, *settings_, *screens_);
    screens_->add_overlay(social_ui_, SocialUI::LAYER);
    // The board's Space key passes only while the overlay's panel is shut.
    social_panel_.is_open = [this] { return social_ui_ && social_ui_->is_panel_open(); };
    update_overlay_ = new UpdateOverlay(*updater_);
    screens_->add_overlay(update_overlay_, UpdateOverlay::LAYER);
    // Before any screen, so that it is the first to hear the session's routed events.
    match_flow_ = std::make_unique<MatchFlow>(loop_, *session_, *screens_);
    replay_recorder_ = std::make_unique<ReplayRecorder>(folder, [this] { return session_->username(); });
    register_screens();
}

Application::~Application() {
    // Screens and overlays go first: they hold references to the singletons.
    screens_.reset();
    delete update_overlay_.data();
    delete social_ui_.data();
}

void Application::register_screens() {
    screens_->register_screen(screen::LOGIN, [this]() -> QWidget* {
        auto* login = new Login(*screens_, *net_, *session_, *e2e_, updater_.get(), *orientation_);
        // Back from a registration that succeeded: the new account's name is filled in.
        if (!created_account_.isEmpty())
            login->fill_user_name(std::exchange(created_account_, QString()));
        return login;
    });
    screens_->register_screen(screen::REGISTER, [this]() -> QWidget* {
        auto* screen = new Register(*screens_, *net_, *e2e_);
        connect(screen, &Register::account_created, this, [this](const QString& name) { created_account_ = name; });
        return screen;
    });
    screens_->register_screen(screen::MAIN_MENU,
                              [this]() -> QWidget* { return new MainMenu(loop_, *screens_, *net_, *session_); });
    screens_->register_screen(screen::GAME, [this]() -> QWidget* {
        GameBoard::Deps deps{loop_, *screens_, *session_, *settings_, CardImages::shared(), social_panel_, os_name()};
        deps.save_replay = [this](const std::shared_ptr<com::ReplayData>& rd) {
            return replay_recorder_->save_download(rd);
        };
        // A replay chosen in the list: the board opens in replay mode and takes the path.
        if (!replay_recorder_->viewing_path.isEmpty()) {
            deps.replay_path = std::exchange(replay_recorder_->viewing_path, QString());
            deps.enter_replay = [this](GameBoard& board, const QString& path) {
                QPointer<GameBoard> shown(&board);
                auto mode = ReplayMode::enter(path, &board, loop_, *screens_, [shown](const ReplayViewer::Frame& f) {
                    if (shown)
                        shown->_show_replay_state(f.state);
                });
                if (mode)
                    mode.release()->setParent(&board); // lives as long as the board
            };
        }
        return new GameBoard(std::move(deps));
    });
    screens_->register_screen(screen::REPLAYS,
                              [this]() -> QWidget* { return new Replays(*screens_, *replay_recorder_); });
    screens_->register_screen(screen::FIRST_PLAYER,
                              [this]() -> QWidget* { return new FirstPlayer(loop_, *screens_, *session_, *match_flow_); });
    screens_->register_screen(screen::HERO_CHOICE, [this]() -> QWidget* {
        return new HeroChoice(loop_, *screens_, *session_, *match_flow_, *settings_, CardImages::shared());
    });
    screens_->register_screen(screen::DECKS, [this]() -> QWidget* {
        return new Decks(loop_, *screens_, *session_, *settings_, CardImages::shared());
    });
    screens_->register_screen(screen::SIDEBOARD, [this]() -> QWidget* {
        return new Sideboard(loop_, *screens_, *session_, *match_flow_, *settings_, CardImages::shared());
    });
    // The code the player left last outlives each lobby screen.
    auto lobby_memory = std::make_shared<LobbyMemory>();
    screens_->register_screen(screen::LOBBY, [this, lobby_memory]() -> QWidget* {
        return new Lobby(loop_, *screens_, *session_, *lobby_memory);
    });
    screens_->register_screen(screen::TOURNAMENT,
                              [this]() -> QWidget* { return new Tournament(loop_, *screens_, *session_, *match_flow_); });
    screens_->register_screen(screen::OPEN_PACKS, [this]() -> QWidget* {
        return new OpenPacks(loop_, *screens_, *session_, *settings_, CardImages::shared());
    });
    screens_->register_screen(screen::DRAFT, [this]() -> QWidget* {
        return new Draft(loop_, *screens_, *session_, *settings_, CardImages::shared());
    });
    // A name that is not registered here cannot be reached: the change is logged and the
    // current screen stays.
}

bool Application::install_translation() {
    static QTranslator* english = [] {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (!t->load(QString::fromLatin1(TRANSLATION))) {
            delete t;
            return static_cast<QTranslator*>(nullptr);
        }
        QCoreApplication::installTranslator(t);
        return t;
    }();
    return english != nullptr;
}

void Application::start() { screens_->change_to(screen::LOGIN); }

} // namespace kestrune
