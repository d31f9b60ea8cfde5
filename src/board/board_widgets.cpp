/*
 * Builds the shared parts of the board's windows. A BoardWindow covers the board, and place() fits
 * its panel between margins that avoid the social corner; open_window() places, shows, raises and
 * focuses it, and hiding gives the focus back. Its mouse and key handlers accept what they get, so
 * input stops there instead of reaching the board. WindowImage reports hover and presses through
 * callbacks, PassThrough does the reverse of a backdrop and forwards mouse events to its target,
 * and the free functions make labels, buttons and scroll areas in one style.
 */
#include "board/board_widgets.h"
#include "ui/plain_label.h"
#include "ui/widget_text.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace kestrune {

namespace {

// The window itself: its title, gaps and margins are part of it, never of the backdrop.
class WindowPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // A plain QFrame ignores mouse events, which then go on to its parent: BoardWindow would take
    // a press on the panel for one on the backdrop and emit backdrop_pressed.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
};

constexpr int EDGE = 12;

} // namespace

BoardWindow::BoardWindow(QWidget* board, QSize wished, const char* name, const char* panel_name)
    : QWidget(board), wished_(wished) {
    setObjectName(QLatin1String(name));
    // A press on the backdrop or the panel keeps the keys in the window (its field, if any).
    setFocusPolicy(Qt::ClickFocus);
    panel_ = new WindowPanel(this);
    panel_->setObjectName(QLatin1String(panel_name));
    panel_->setStyleSheet(QStringLiteral("QFrame#%1 { background: #27352c; border: 1px solid #6a7f70; }")
                              .arg(QLatin1String(panel_name)));
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(EDGE, EDGE, EDGE, EDGE);
    outer->addWidget(panel_, 0, 0, Qt::AlignCenter);
    hide();
}

void BoardWindow::place() {
    QWidget* board = parentWidget();
    if (!board)
        return;
    setGeometry(board->rect());
    // No wished size: as big as what the panel holds.
    QSize want = wished_;
    if (!want.isValid()) {
        // The last pass's setFixedSize set both limits; they are lifted before the contents are
        // measured again.
        panel_->setMinimumSize(0, 0);
        panel_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // What changed inside since the last pass counts now, not after the next event.
        for (QWidget* w : panel_->findChildren<QWidget*>())
            if (w->layout())
                w->layout()->invalidate();
        if (panel_->layout())
            panel_->layout()->invalidate();
        want = panel_->sizeHint();
    }
    want.setWidth(std::max(want.width(), least_width_));
    const int w = board->width();
    const int h = board->height();
    // The panel keeps out of the social corner: narrower than the space between the corners
    // (the whole height), or below the corner (the whole width).
    const int narrow_w = w - 2 * SOCIAL_CORNER;
    // If SOCIAL_CORNER were 100, a board 1280 wide would leave 1080 between the corners: a panel
    // of 1000 goes beside the corner, one of 1100 below it. A tall window stays beside and is cut
    // to 1080.
    const bool beside = want.width() <= narrow_w || tall_;
    auto* outer = static_cast<QGridLayout*>(layout());
    if (beside)
        outer->setContentsMargins(SOCIAL_CORNER, EDGE, SOCIAL_CORNER, EDGE);
    else
        outer->setContentsMargins(EDGE, SOCIAL_CORNER, EDGE, EDGE);
    const QMargins m = outer->contentsMargins();
    const int pw = std::max(1, std::min(want.width(), w - m.left() - m.right()));
    // Wrapped texts grow taller in a narrower panel: the column's own sum at this width.
    if (!wished_.isValid() && panel_->layout()) {
        // Adds up the layout as one column of items from top to bottom, so the panel's layout must
        // be vertical.
        QLayout* col = panel_->layout();
        const QMargins cm = col->contentsMargins();
        const int inner = std::max(1, pw - cm.left() - cm.right());
        int sum = cm.top() + cm.bottom();
        int n = 0;
        for (int i = 0; i < col->count(); ++i) {
            QLayoutItem* item = col->itemAt(i);
            if (QWidget* c = item->widget()) {
                // The widget's own answers: the item's may be kept from before it changed.
                if (c->isHidden())
                    continue;
                sum += c->hasHeightForWidth() ? std::max(c->heightForWidth(inner), c->minimumSizeHint().height())
                                              : std::max(c->sizeHint().height(), c->minimumHeight());
            } else if (!item->isEmpty()) {
                sum += item->sizeHint().height();
            } else {
                continue;
            }
            ++n;
        }
        // Gaps lie only between counted items: three shown items at spacing 12 add 24. Hidden
        // widgets and empty items add neither height nor gap.
        sum += std::max(0, n - 1) * std::max(0, col->spacing());
        want.setHeight(std::max(want.height(), sum));
    }
    panel_->setFixedSize(pw, std::max(1, std::min(want.height(), h - m.top() - m.bottom())));
}

void BoardWindow::open_window() {
    // Placed before it is shown, so the first paint already has the board's present size.
    place();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void BoardWindow::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    // A held key acts once, since repeats are dropped, and the keypad's Enter reaches take_key as
    // Key_Return, so overrides test for two keys.
    if (!e->isAutoRepeat() && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape))
        take_key(k == Qt::Key_Enter ? Qt::Key_Return : k);
    e->accept();
}

void BoardWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // The keys go back to the board, not to whatever control comes next.
    QWidget* focus = QApplication::focusWidget();
    // Focus is moved only when it was in this window or nowhere; a control elsewhere that holds it
    // keeps it.
    if (parentWidget() && (!focus || focus == this || isAncestorOf(focus)))
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

// Painted here rather than by a style sheet, which the window's controls would inherit.
void BoardWindow::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 178)); }

void BoardWindow::mousePressEvent(QMouseEvent* e) {
    e->accept();
    emit backdrop_pressed();
}

void BoardWindow::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
// The second press of a double click arrives as this event, so a double click emits
// backdrop_pressed once.
void BoardWindow::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

WindowImage::WindowImage(QWidget* parent, QImage tex, QSize size, Hover hover, std::function<void()> press)
    : QLabel(parent), tex_(std::move(tex)), hover_(std::move(hover)), press_(std::move(press)) {
    setFixedSize(size);
    setAlignment(Qt::AlignCenter);
    setPixmap(QPixmap::fromImage(tex_.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void WindowImage::set_framed(bool on) {
    framed_ = on;
    update();
}

void WindowImage::enterEvent(QEnterEvent*) {
    if (hover_)
        hover_(tex_, true);
}

void WindowImage::leaveEvent(QEvent*) {
    if (hover_)
        hover_(tex_, false);
}

void WindowImage::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::LeftButton && press_)
        press_();
}

void WindowImage::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    if (!framed_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgbF(0.3f, 1.0f, 0.3f), 5));
    p.setBrush(Qt::NoBrush);
    // Half the 5 px pen lies on each side of the line, so an inset of 2.5 keeps the frame whole:
    // on a 170 px wide image it covers 0 to 5 and 165 to 170.
    p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
}

PassThrough::PassThrough(QWidget* target, QObject* parent) : QObject(parent), target_(target) {}

void PassThrough::watch(QWidget* w) {
    w->installEventFilter(this);
    // Without tracking, moves would arrive only while a button is held and the target would miss
    // plain hovering.
    w->setMouseTracking(true);
}

bool PassThrough::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // target_ turns null when the target is destroyed; the events then take their usual way.
        if (target_) {
            forward_mouse(target_, *static_cast<QMouseEvent*>(event));
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void forward_mouse(QWidget* target, const QMouseEvent& event) {
    const QPointF global = event.globalPosition();
    // mapFromGlobal is given whole pixels, so the fraction is added back: 100.6 rounds to 101 with
    // -0.4 left, and a target starting at 40 gets 61 - 0.4 = 60.6.
    const QPointF local = QPointF(target->mapFromGlobal(global.toPoint())) + (global - global.toPoint());
    // A second quick click counts as another press for the target, which never sees a double click
    // from here.
    const QEvent::Type type = event.type() == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : event.type();
    QMouseEvent copy(type, local, global, event.button(), event.buttons(), event.modifiers());
    QApplication::sendEvent(target, &copy);
}

QLabel* text_label(QWidget* parent, const QString& text, int px, const char* name) {
    auto* l = new QLabel(parent);
    // Set to plain before the text comes in: by default QLabel guesses, and a name with tags would
    // be drawn as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    set_font_px(l, px);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

QLabel* line_text_label(QWidget* parent, const QString& text, int px, const char* name, const QColor& colour) {
    QLabel* l = line_label(parent);
    l->setWordWrap(true);
    l->setText(text);
    set_font_px(l, px);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton* window_button(QWidget* parent, const QString& text, int px, const char* name) {
    auto* b = new QPushButton(button_text(text), parent);
    b->setObjectName(QLatin1String(name));
    // Space belongs to the board: a focused button would take it as a click.
    b->setFocusPolicy(Qt::NoFocus);
    set_font_px(b, px);
    return b;
}

QWidget* scroll_content(QWidget* parent, QBoxLayout* into, bool horizontal) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("window_content"));
    content->setStyleSheet(QStringLiteral("QWidget#window_content { background: transparent; }"));
    area->setWidget(content);
    into->addWidget(area, 1);
    return content;
}

void clear_children(QWidget* holder) {
    // Detaching takes the widget out of the holder's layout and child list at once, so the caller
    // can refill it right away; deleteLater leaves the object alive for a handler that is still
    // running in it.
    for (QWidget* w : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
}

} // namespace kestrune
