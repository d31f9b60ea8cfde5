#include "match/replay_mode.h"

#include "board/board_widgets.h"
#include "board/game_board.h"
#include "platform/frame_loop.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/widget_text.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPushButton>

namespace kestrune {

namespace {

// Takes every pointer press, release and wheel turn over the table, so none reaches it; the
// pointer's moves go on to the table, where the card preview follows them.
class Shield : public QWidget {
public:
    Shield(QWidget* board, QWidget* table) : QWidget(board), table_(table) { setMouseTracking(true); }

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        e->accept();
        if (table_)
            forward_mouse(table_, *e);
    }
    void leaveEvent(QEvent* e) override {
        QWidget::leaveEvent(e);
        if (table_) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(table_, &leave);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

private:
    QPointer<QWidget> table_;
};

// The bar's strip at the bottom of the board: the table and the own line keep above it.
constexpr int BAR_STRIP = 84;
constexpr int POV_WIDTH = 300;

QPushButton* bar_button(const QString& text, const char* name, int font_px, QSize min, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    set_font_px(b, font_px);
    b->setMinimumSize(min);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

std::unique_ptr<ReplayMode> ReplayMode::enter(const QString& path, QWidget* board, FrameLoop& loop, Screens& screens,
                                              ShowFrame show) {
    ReplayViewer viewer = ReplayViewer::from_file(path);
    if (viewer.empty()) {
        qWarning().noquote() << "Replay unreadable: " + path;
        QPointer<QWidget> where(board);
        loop.defer([where, &screens] {
            if (where && screens.current() == where)
                screens.change_to(QLatin1String(screen::REPLAYS));
        });
        return nullptr;
    }
    return std::unique_ptr<ReplayMode>(new ReplayMode(std::move(viewer), board, screens, std::move(show)));
}

ReplayMode::ReplayMode(ReplayViewer viewer, QWidget* board, Screens& screens, ShowFrame show)
    : viewer_(std::move(viewer)), board_(board), screens_(screens), show_(std::move(show)) {
    // The shield takes every pointer press over the table; it is transparent.
    auto* view = qobject_cast<QAbstractScrollArea*>(board);
    shield_ = new Shield(board, view ? view->viewport() : nullptr);
    shield_->setObjectName(QStringLiteral("replay_shield"));
    shield_->setGeometry(board->rect());
    shield_->show();

    bar_ = new QWidget(board);
    bar_->setObjectName(QStringLiteral("replay_bar"));
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QSize transport(64, 52);
    auto* first = bar_button(QStringLiteral("⏮"), "replay_first", 26, transport, bar_);
    auto* prev = bar_button(QStringLiteral("◀"), "replay_prev", 26, transport, bar_);
    _replay_label = new QLabel(bar_);
    _replay_label->setObjectName(QStringLiteral("replay_step"));
    _replay_label->setTextFormat(Qt::PlainText);
    _replay_label->setAlignment(Qt::AlignVCenter);
    set_font_px(_replay_label, 24);
    // Light on the dark table, and as wide as its longest text, so the buttons never move.
    _replay_label->setStyleSheet(QStringLiteral("color: white;"));
    _replay_label->setAlignment(Qt::AlignCenter);
    {
        const qsizetype at = viewer_.index();
        viewer_.show(viewer_.step_count() - 1);
        const QString longest = viewer_.step_label();
        viewer_.show(at);
        _replay_label->setFixedWidth(_replay_label->fontMetrics().horizontalAdvance(longest) + 24);
    }
    auto* next = bar_button(QStringLiteral("▶"), "replay_next", 26, transport, bar_);
    auto* last = bar_button(QStringLiteral("⏭"), "replay_last", 26, transport, bar_);
    _replay_pov_btn = bar_button(QString(), "replay_pov", 24, QSize(0, 52), bar_);
    _replay_pov_btn->setFixedWidth(POV_WIDTH);
    auto* exit = bar_button(QStringLiteral("Exit replay"), "replay_exit", 24, QSize(0, 52), bar_);
    for (QWidget* w : std::initializer_list<QWidget*>{first, prev, _replay_label, next, last, _replay_pov_btn, exit})
        row->addWidget(w);
    connect(first, &QPushButton::clicked, this, [this] { _show_replay_frame(0); });
    connect(prev, &QPushButton::clicked, this, [this] { _show_replay_frame(viewer_.index() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { _show_replay_frame(viewer_.index() + 1); });
    connect(last, &QPushButton::clicked, this, [this] { _show_replay_frame(viewer_.step_count() - 1); });
    connect(_replay_pov_btn, &QPushButton::clicked, this, [this] {
        viewer_.cycle_pov();
        _refresh();
    });
    connect(exit, &QPushButton::clicked, this, [this] {
        if (board_ && screens_.current() == board_)
            screens_.change_to(QLatin1String(screen::REPLAYS));
    });
    bar_->show();
    if (auto* game = qobject_cast<GameBoard*>(board)) {
        game->set_bottom_reserve(BAR_STRIP);
        game->set_table_cover(shield_);
        QHash<qint64, QString> names;
        for (qsizetype seat = 0; seat < viewer_.seat_count(); ++seat) {
            const ReplayViewer::Frame f = viewer_.frame_at(0, seat);
            if (f.state && f.state->you)
                names.insert(f.state->you->seat, cut_utf8(f.state->you->username, 400));
        }
        game->set_seat_names(std::move(names));
    }
    board->installEventFilter(this);
    _show_replay_frame(0);
}

ReplayMode::~ReplayMode() {
    if (board_)
        board_->removeEventFilter(this);
    delete shield_.data();
    delete bar_.data();
}

void ReplayMode::_show_replay_frame(qsizetype i) {
    viewer_.show(i);
    _refresh();
}

void ReplayMode::_refresh() {
    if (show_)
        show_(viewer_.current());
    _replay_label->setText(viewer_.step_label());
    // A player's name on a button: cut to the button, `&` doubled so that it shows as written.
    const QString pov = _replay_pov_btn->fontMetrics().elidedText(viewer_.pov_label().left(400), Qt::ElideRight,
                                                                  POV_WIDTH - 24);
    _replay_pov_btn->setText(button_text(pov));
    _place_bar();
}

void ReplayMode::_place_bar() {
    if (!board_ || !bar_)
        return;
    shield_->setGeometry(board_->rect());
    const QSize hint = bar_->sizeHint();
    const int w = std::min(hint.width(), board_->width());
    bar_->setGeometry((board_->width() - w) / 2, board_->height() - BAR_STRIP + (BAR_STRIP - 60) / 2, w, 60);
    shield_->raise();
    bar_->raise();
}

bool ReplayMode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == board_) {
        if (event->type() == QEvent::Resize)
            _place_bar();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat())
                return false;
            const qsizetype before = viewer_.index();
            if (viewer_.handle_key(key->key())) {
                if (viewer_.index() != before || key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
                    _refresh();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrune
