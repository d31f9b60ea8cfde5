#include "social/options_tab.h"

#include "chat/social_texts.h"
#include "platform/awaitables.h"
#include "platform/text.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "social/social_widgets.h"
#include "ui/dark_palette.h"
#include "ui/form_widgets.h"
#include "ui/screenshot.h"
#include "ui/social_corner.h"
#include "ui/widget_text.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace kestrune::social {
namespace {

constexpr qint64 CLOSE_AFTER_SUCCESS_MS = 1200;

QString preview_text(int percent) { return QStringLiteral("Card preview size: %1%").arg(percent); }

} // namespace

OptionsTab::OptionsTab(FrameLoop& loop, Session& session, Settings& settings, QWidget* parent)
    : SocialTab("options", parent), _loop(loop), _session(session), _settings(settings) {}

// Dialogs are windows of their own: they go with the overlay.
OptionsTab::~OptionsTab() { delete _bug_dialog.data(); }

void OptionsTab::drop_dialog() {
    if (!_bug_dialog)
        return;
    _bug_dialog->hide();
    _bug_dialog->deleteLater();
    _bug_dialog = nullptr;
}

void OptionsTab::render() {
    QVBoxLayout* column = begin_scrolled_page();
    QWidget* parent = column->parentWidget();
    column->addWidget(header_line(QStringLiteral("Options"), parent));
    QLabel* not_saved = text_line(
        QStringLiteral("Your options could not be saved: they apply until you close the game."), 18, STATUS_FAILURE, parent);
    not_saved->setObjectName(QStringLiteral("options_not_saved"));
    not_saved->setVisible(_settings.save_failed());
    connect(&_settings, &Settings::changed, not_saved, [this, not_saved] { not_saved->setVisible(_settings.save_failed()); });
    column->addWidget(not_saved);

    auto* autopass = new QCheckBox(QStringLiteral("Auto-pass when I have no playable option"), parent);
    autopass->setObjectName(QStringLiteral("autopass_check"));
    set_font_px(autopass, 18);
    // A check box does not wrap its text: it must never widen the column beyond the panel.
    autopass->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    autopass->setStyleSheet(colour_style(PANEL_TEXT));
    autopass->setChecked(_settings.autopass());
    connect(autopass, &QCheckBox::toggled, &_settings, &Settings::set_autopass);
    column->addWidget(autopass);
    column->addWidget(muted_note(
        QStringLiteral("When on, the game passes priority for you whenever you have nothing to play."), parent));
    column->addWidget(separator(parent));

    const int percent = preview_percent(_settings.preview_scale());
    QLabel* label = text_line(preview_text(percent), 20, PANEL_TEXT, parent);
    label->setObjectName(QStringLiteral("preview_label"));
    column->addWidget(label);
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QStringLiteral("preview_slider"));
    slider->setMinimumSize(240, 40);
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    slider->setRange(preview_percent(Settings::PREVIEW_SCALE_MIN),
                     preview_percent(Settings::PREVIEW_SCALE_MAX));
    slider->setSingleStep(1);
    slider->setPageStep(5);
    slider->setValue(percent);
    // Every step of a drag is saved, so the preview follows the slider.
    connect(slider, &QSlider::valueChanged, this, [this, label](int value) {
        _settings.set_preview_scale(value / 100.0);
        label->setText(preview_text(value));
    });
    column->addWidget(slider);
    column->addWidget(separator(parent));

    auto* report = named_button(parent, QStringLiteral("Report a bug"), "report_bug_button", BUTTON_PX);
    connect(report, &QPushButton::clicked, this, &OptionsTab::_open_bug_report_dialog);
    column->addWidget(report, 0, Qt::AlignLeft);
    column->addWidget(
        muted_note(QStringLiteral("Sends a report (your description + a screenshot + logs) to the team."), parent));
    show_scrolled_page();
}

void OptionsTab::_open_bug_report_dialog() {
    if (!_session.is_session_open())
        return;
    // One report at a time: the open dialog comes forward (it is hidden only while it uploads).
    if (_bug_dialog) {
        if (!_bug_dialog->isHidden()) {
            _bug_dialog->raise();
            _bug_dialog->activateWindow();
        }
        return;
    }
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("bug_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Report a bug"));
    dialog->setMinimumWidth(480);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("Describe the bug:"), dialog));
    auto* text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("bug_description"));
    text->setPlaceholderText(QStringLiteral("What happened? What did you expect?"));
    text->setFixedSize(480, 160);
    text->setTabChangesFocus(true);
    layout->addWidget(text);
    auto* status = new QLabel(dialog);
    status->setObjectName(QStringLiteral("bug_status"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    layout->addWidget(status);
    auto* buttons = new QDialogButtonBox(dialog);
    // Send does not close the dialog: it stays for the outcome.
    QPushButton* send = buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::ActionRole);
    send->setObjectName(QStringLiteral("bug_send"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("bug_cancel"));
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QPointer<QDialog> guarded(dialog);
    connect(send, &QPushButton::clicked, this, [this, guarded] { _send_bug_report(guarded); });
    _bug_dialog = dialog;
    _place_bug_dialog(dialog);
    dialog->open();
    text->setFocus();
}

void OptionsTab::_place_bug_dialog(QDialog* dialog) const {
    const QWidget* main = window();
    if (!main || main == dialog)
        return;
    dialog->adjustSize();
    const QSize size = dialog->frameGeometry().size().expandedTo(dialog->sizeHint());
    const QPoint origin = main->mapToGlobal(QPoint(0, 0));
    QRect free(origin + QPoint(0, SOCIAL_CORNER_SIDE + 8), QSize(main->width(), main->height() - SOCIAL_CORNER_SIDE - 8));
    // While the panel shows, the free area ends where it begins, when the dialog fits there.
    if (isVisible()) {
        const int panel_left = mapTo(main, QPoint(0, 0)).x();
        if (panel_left >= size.width())
            free.setWidth(panel_left);
    }
    QPoint at(free.left() + (free.width() - size.width()) / 2, free.top());
    // Kept inside the window when it is smaller than the dialog's room.
    at.setX(std::clamp(at.x(), origin.x(), std::max(origin.x(), origin.x() + main->width() - size.width())));
    at.setY(std::clamp(at.y(), origin.y(), std::max(origin.y(), origin.y() + main->height() - size.height())));
    dialog->move(at);
}

QCoro::Task<> OptionsTab::_send_bug_report(QPointer<QDialog> dialog) {
    if (!dialog)
        co_return;
    auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("bug_description"));
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("bug_status"));
    auto* send = dialog->findChild<QPushButton*>(QStringLiteral("bug_send"));
    const QString description = trim_blanks(text->toPlainText());
    if (description.isEmpty()) {
        status->setText(QStringLiteral("Please enter a description."));
        co_return;
    }

    // Neither the dialog nor the overlay may be in the report's screenshot.
    QPointer<OptionsTab> self(this);
    FrameLoop& loop = _loop;
    Session& session = _session;
    send->setEnabled(false);
    dialog->hide();
    emit uploading_changed(true);
    co_await next_frame(loop);
    // The screenshot is taken once the next frame has been drawn. As soon as it is, the
    // overlay and the dialog come back and show that the report goes; Send waits for the
    // outcome.
    ScreenCapture capture = [self, dialog, picture = main_window_capture()] {
        QByteArray png = picture();
        if (self)
            emit self->uploading_changed(false);
        if (dialog) {
            dialog->findChild<QLabel*>(QStringLiteral("bug_status"))->setText(QStringLiteral("Sending…"));
            if (self)
                self->_place_bug_dialog(dialog);
            dialog->show();
            dialog->raise();
        }
        return png;
    };
    QCoro::Task<BugReportOutcome> upload = session.submit_bug_report(description, std::move(capture));
    const BugReportOutcome outcome = co_await upload;
    if (!self)
        co_return;
    // Also when no picture was taken (the upload ended before it): shown again only while the
    // account's session is still open.
    emit uploading_changed(false);
    if (!dialog)
        co_return;
    _place_bug_dialog(dialog);
    dialog->show();
    dialog->raise();
    status = dialog->findChild<QLabel*>(QStringLiteral("bug_status"));
    send = dialog->findChild<QPushButton*>(QStringLiteral("bug_send"));
    send->setEnabled(true);
    if (!outcome.ok) {
        // The description stays, so Send can be pressed again.
        status->setText(bug_fail_msg(outcome.code.isEmpty() ? QStringLiteral("ERROR") : outcome.code));
        co_return;
    }
    status->setText(QStringLiteral("Thank you! Report sent."));
    // Frame by frame rather than on the dialog's `destroyed`: a wait resumed from inside the
    // dialog's destructor would look at a half-destroyed dialog.
    const qint64 close_at = loop.now_ms() + CLOSE_AFTER_SUCCESS_MS;
    while (dialog && loop.now_ms() < close_at)
        co_await next_frame(loop);
    if (dialog)
        dialog->close();
}

} // namespace kestrune::social
