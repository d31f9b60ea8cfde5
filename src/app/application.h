// The application object: makes the global singletons in their start-up order, the
// registry of screens in the main window and the pre-game router, and opens the client on
// the login screen.
#pragma once

#include "platform/orientation.h"
#include "shell/updater.h"
#include "ui/panel_query.h"
#include "social/social_ui.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace kestrune {

class E2E;
class FrameLoop;
class MatchFlow;
class Net;
class ReplayRecorder;
class Screens;
class Session;
class Settings;
class UpdateOverlay;

class Application : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The per-user data folder (default: data_dir()).
        QString data_dir;
        Updater::Options updater;
        // The orientation request; not owned (default: the desktop's, which does nothing).
        Orientation* orientation = nullptr;
    };

    // `host` is the widget the screens fill (the main window's central widget). The loop and
    // the host must outlive the application object.
    Application(FrameLoop& loop, QWidget* host, Options options);
    ~Application() override;

    // The smallest size of the main window's content: every entry screen and the update
    // overlay fit it without overlapping or cutting anything.
    static constexpr int MIN_WIDTH = 800;
    static constexpr int MIN_HEIGHT = 600;

    // Opens the first screen, Login.
    void start();

    // The path of the compiled English table in the program's resources.
    static constexpr char TRANSLATION[] = ":/i18n/kestrune_en.qm";
    // Installs the English texts of every translation key for the whole program; false
    // when the table cannot be loaded. Once per process.
    static bool install_translation();

    FrameLoop& loop() { return loop_; }
    Screens& screens() { return *screens_; }
    Net& net() { return *net_; }
    E2E& e2e() { return *e2e_; }
    Settings& settings() { return *settings_; }
    Updater& updater() { return *updater_; }
    Session& session() { return *session_; }
    MatchFlow& match_flow() { return *match_flow_; }
    // Whether the social overlay's panel is open (answered by the overlay once it is wired).
    PanelQuery& social_panel() { return social_panel_; }
    SocialUI& social() { return *social_ui_; }
    // The encrypted chats' services, made with the session.
    social::ChatServices& chat() { return *chat_; }
    ReplayRecorder& replay_recorder() { return *replay_recorder_; }

private:
    void register_screens();

    FrameLoop& loop_;
    QWidget* host_;
    DesktopOrientation desktop_orientation_;
    Orientation* orientation_;
    std::unique_ptr<Screens> screens_;
    std::unique_ptr<Net> net_;
    std::unique_ptr<E2E> e2e_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<social::ChatServices> chat_;
    std::unique_ptr<MatchFlow> match_flow_;
    QPointer<SocialUI> social_ui_;
    std::unique_ptr<ReplayRecorder> replay_recorder_;
    QPointer<UpdateOverlay> update_overlay_;
    PanelQuery social_panel_;
    // The user name of the account last created on the registration screen, until the
    // login screen that follows has taken it.
    QString created_account_;
};

} // namespace kestrune
