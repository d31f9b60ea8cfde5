#include "entry/update_overlay.h"

#include "ui/form_widgets.h"
#include "ui/widget_text.h"

#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {
namespace {

// Black at 88 % opacity: the screen below stays faintly visible but clearly out of reach.
constexpr int DIM_ALPHA = 224;
constexpr int COLUMN_WIDTH = 480;

} // namespace

UpdateOverlay::UpdateOverlay(Updater& updater, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("update_overlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);

    title_ = new QLabel(qtTrId("UPDATE_TITLE"), this);
    title_->setObjectName(QStringLiteral("update_title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    set_title_font(title_, 2.0);

    // The status can carry text from outside (an installer's error, a path): never markup.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("update_status"));
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("update_bar"));
    bar_->setRange(0, 100);
    bar_->setValue(0);

    retry_ = new QPushButton(qtTrId("UPDATE_RETRY"), this);
    retry_->setObjectName(QStringLiteral("update_retry"));
    retry_->hide();
    dismiss_ = new QPushButton(qtTrId("UPDATE_CONTINUE"), this);
    dismiss_->setObjectName(QStringLiteral("update_continue"));
    dismiss_->hide();

    const QPalette::ColorRole roles[] = {QPalette::WindowText, QPalette::Text};
    for (QLabel* label : {title_, status_}) {
        QPalette pal = label->palette();
        for (auto role : roles)
            pal.setColor(role, Qt::white);
        label->setPalette(pal);
    }

    auto* column = new QWidget(this);
    column->setFixedWidth(COLUMN_WIDTH);
    auto* col = new QVBoxLayout(column);
    col->setSpacing(16);
    col->addWidget(title_);
    col->addWidget(status_);
    col->addWidget(bar_);
    col->addWidget(retry_);
    col->addWidget(dismiss_);

    place_centred(this, column);

    connect(retry_, &QPushButton::clicked, &updater, &Updater::retry);
    connect(dismiss_, &QPushButton::clicked, &updater, &Updater::dismiss);
    connect(&updater, &Updater::view_changed, this, &UpdateOverlay::apply);
    // A screen that opens beneath while the overlay shows (a resumed session, a change the
    // server asks for) focuses its first field: the keys come back here, so the screen stays
    // out of reach of the keyboard too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isVisible() && now != this && !isAncestorOf(now) && now->window() == window())
            setFocus(Qt::OtherFocusReason);
    });
    hide();
    apply(updater.view());
}

void UpdateOverlay::apply(const UpdateView& view) {
    status_->setText(view.status);
    bar_->setValue(std::clamp(view.progress, 0, 100));
    retry_->setVisible(view.retry_visible);
    dismiss_->setVisible(view.continue_visible);
    if (view.shown && isHidden()) {
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
    } else if (!view.shown && !isHidden()) {
        hide();
    }
}

void UpdateOverlay::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Dismissed (not merely hidden with its window): the keys go back to the screen
    // beneath, to its first empty field, instead of staying with this hidden layer.
    if (!event->spontaneous() && isHidden() && parentWidget())
        focus_first_field(parentWidget());
}

void UpdateOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, DIM_ALPHA));
}

// The dimming layer takes every pointer event and key, so the screen beneath stays out
// of reach while the overlay shows.
void UpdateOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void UpdateOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void UpdateOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void UpdateOverlay::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void UpdateOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }
void UpdateOverlay::keyPressEvent(QKeyEvent* event) { event->accept(); }

// Tab moves between the overlay's own buttons only, never to a field of the screen below.
bool UpdateOverlay::focusNextPrevChild(bool next) {
    QList<QWidget*> chain;
    for (QWidget* w : {static_cast<QWidget*>(retry_), static_cast<QWidget*>(dismiss_)})
        if (w->isVisible())
            chain << w;
    if (chain.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype n = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace kestrune
