// The self-updater: reads the published manifest, downloads this system's package straight
// into its target file while hashing it, checks its SHA-256, then installs it (replacing the
// executable and starting it on desktop systems, the system installer on Android). Progress
// and every outcome show on a full-screen overlay, which follows the updater's view.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace kestrune {

class AndroidInstaller;
class FrameLoop;
class Sha256Stream;

// How the updater reaches the system; tests replace them.
struct UpdaterOptions {
    // The running client's executable file (default: the program's own).
    std::function<QString()> executable_path;
    // Starts `program` as a new process with no arguments; false when it could not be
    // started (default: a detached process).
    std::function<bool(const QString& program)> launch;
    // Ends the client after a desktop install (default: the application quits).
    std::function<void()> quit;
    // The platform key: the operating system's name (default: os_name()).
    QString os_name;
    // The Android installer; not owned (default: this build's own).
    AndroidInstaller* android_installer = nullptr;
    // The version compared with the manifest's (default: Net::CLIENT_VERSION).
    QString client_version;
    // Whether the start-up check runs at the end of the first frame (the program's
    // behaviour; tests of the demanded update turn it off).
    bool check_at_startup = true;
};

// What the update overlay shows. The overlay is a widget of the entry screens; it follows
// Updater::view_changed and answers through Updater::retry and Updater::dismiss.
struct UpdateView {
    bool shown = false;
    QString status;
    int progress = 0; // percent
    bool retry_visible = false;
    bool continue_visible = false;
};

class Updater : public QObject {
    Q_OBJECT
public:
    enum class State { IDLE, MANIFEST, DOWNLOAD };

    // Time limits on the loop's clock. A request that runs out of time fails like any other
    // transfer. The manifest is small: its whole request is bounded. The package may be
    // large and the line slow, so its download ends when no byte has come for
    // PACKAGE_STALL_MS, and in any case after PACKAGE_TIMEOUT_MS.
    static constexpr qint64 MANIFEST_TIMEOUT_MS = 15'000;
    static constexpr qint64 PACKAGE_STALL_MS = 30'000;
    static constexpr qint64 PACKAGE_TIMEOUT_MS = 60LL * 60 * 1000;

    // Bounds on what the update server may send: a larger manifest or package is a failed
    // transfer, so a hostile server can neither fill memory nor the disk.
    static constexpr qint64 MAX_MANIFEST_BYTES = 1LL << 20;
    static constexpr qint64 MAX_PACKAGE_BYTES = 1LL << 30;

    using Options = UpdaterOptions;

    // Removes what an earlier update left behind and arranges the start-up check. `loop`
    // must outlive the updater.
    explicit Updater(FrameLoop& loop, Options options = {}, QObject* parent = nullptr);
    ~Updater() override;

    // The manifest of the start-up check, and of a demand that names none: a setting.
    static QString DEFAULT_MANIFEST();

    // The start-up check: silent unless the manifest names a newer version. Does nothing
    // unless the updater is idle.
    void check_at_startup();

    // The update demanded by the server, from `manifest_url` (the default manifest when
    // empty). Returns whether the demand was taken: false while other work is under way,
    // and for an address that is not HTTPS or not on the configured update host (then no
    // request is made and nothing is shown).
    bool start_update(const QString& manifest_url);

    // True when version `a` is older than version `b`, comparing dotted parts as numbers.
    static bool _version_less(const QString& a, const QString& b);

    State state() const { return _state; }
    bool startup_mode() const { return _startup_mode; }
    QString download_path() const { return _download_path; }
    // What the overlay shows now.
    const UpdateView& view() const { return _view; }

    // Retry: fetches the manifest again (does nothing while a transfer is under way).
    void retry();
    // Continue: closes the overlay after a failed start-up check.
    void dismiss();

signals:
    // The overlay's contents changed, or it was shown or hidden.
    void view_changed(const kestrune::UpdateView& view);

private:
    void _ensure_http();
    bool _start_get(const QString& url, bool into_file);
    void _request_manifest();
    void _on_ready_read();
    bool _consume(QNetworkReply* reply);
    void _on_request_completed(QNetworkReply* reply);
    void _on_manifest_reply(bool ok, const QByteArray& body);
    void _on_package_reply(bool ok);
    void _on_frame();
    void _abort_request();
    void _drop_download_file();
    QString _download_target() const;
    void _apply_update();
    void _apply_unix();
    void _apply_windows();
    void _apply_android();
    QString _android_install_intent(const QString& path);
    void _cleanup_old();
    void _set_status(const QString& text);
    void _fail(const QString& text);
    void _publish();
    void _show();
    void _hide();
    void _set_bar(int percent);
    void _check_failure();

    FrameLoop& _loop;
    Options _options;
    std::unique_ptr<AndroidInstaller> _own_installer;
    int _frame_cb = 0;

    State _state = State::IDLE;
    bool _startup_mode = false;
    QString _manifest_url;
    QString _bin_url;
    QString _expected_sha;
    qint64 _expected_size = 0;
    QString _download_path;

    QNetworkAccessManager* _http = nullptr;
    QPointer<QNetworkReply> _reply;
    qint64 _request_started_ms = 0;
    qint64 _last_data_ms = 0;
    bool _over_limit = false;
    QByteArray _body;
    std::unique_ptr<QSaveFile> _file;
    std::unique_ptr<Sha256Stream> _hash;
    qint64 _received = 0;
    bool _write_failed = false;

    UpdateView _view;
};

} // namespace kestrune
