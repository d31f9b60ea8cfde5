// The Options tab (auto-pass and the card preview's size, saved on every change) and the
// bug-report dialog with its upload.
#pragma once

#include "social/social_tab.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QDialog;

namespace kestrune {
class FrameLoop;
class Session;
class Settings;
}

namespace kestrune::social {

class OptionsTab : public SocialTab {
    Q_OBJECT
public:
    OptionsTab(FrameLoop& loop, Session& session, Settings& settings, QWidget* parent = nullptr);
    ~OptionsTab() override;

    void render() override;
    // Frees the bug-report dialog (a change of account).
    void drop_dialog();

signals:
    // The overlay leaves the screen while a report's screenshot is taken, and comes back.
    void uploading_changed(bool uploading);

private:
    void _open_bug_report_dialog();
    // Puts the dialog in the window's free area: below the social corner, beside the panel
    // while this tab shows, at the top, so that the screen's own status line stays in sight.
    void _place_bug_dialog(QDialog* dialog) const;
    QCoro::Task<> _send_bug_report(QPointer<QDialog> dialog);

    FrameLoop& _loop;
    Session& _session;
    Settings& _settings;
    QPointer<QDialog> _bug_dialog;
};

} // namespace kestrune::social
